#include "engine/tag_definitions/tag_validation.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace Vornelt::Engine::TagDefinitions {

TagDataCheck::TagDataCheck(std::byte *data, std::uint32_t size) : data_(data), size_(size) {}

bool TagDataCheck::inside(std::uint64_t address, std::uint64_t size) const noexcept {
    return address >= tag_data_address && address - tag_data_address <= size_ &&
           size <= size_ - (address - tag_data_address);
}

void TagDataCheck::outside(std::uint64_t address, std::uint64_t size, const char *what) const {
    throw TagDataError(fmt::format("its {} at 0x{:08X} of {} bytes lies outside the tag data", what, address, size),
                       tag_ == no_tag ? std::nullopt : std::optional(tag_));
}

std::byte *TagDataCheck::structure(std::uint64_t address, std::uint64_t size, const char *what) {
    if(!inside(address, size)) {
        outside(address, size, what);
    }
    structure_bytes_ += size;
    if(structure_bytes_ > size_) {
        throw TagDataError(fmt::format("its {} at 0x{:08X} of {} bytes overlaps other tag data", what, address, size),
                           tag_ == no_tag ? std::nullopt : std::optional(tag_));
    }
    if(size != 0) {
        structures_.push_back({static_cast<std::uint32_t>(address - tag_data_address), static_cast<std::uint32_t>(size),
                               what, tag_});
    }
    return place(address);
}

std::byte *TagDataCheck::bytes(std::uint64_t address, std::uint64_t size, const char *what) {
    if(!inside(address, size)) {
        outside(address, size, what);
    }
    return place(address);
}

void TagDataCheck::path(std::uint64_t address, const char *what) {
    if(!inside(address, 1)) {
        outside(address, 1, what);
    }
    const std::uint64_t offset = address - tag_data_address;
    const void *end = std::memchr(data_ + offset, 0, static_cast<std::size_t>(size_ - offset));
    if(end == nullptr) {
        throw TagDataError(fmt::format("its {} at 0x{:08X} does not end inside the tag data", what, address),
                           tag_ == no_tag ? std::nullopt : std::optional(tag_));
    }
    const auto length = static_cast<std::uint32_t>(static_cast<const std::byte *>(end) - (data_ + offset));
    paths_.push_back({static_cast<std::uint32_t>(offset), length + 1, what, tag_});
}

void TagDataCheck::reserve(std::uint32_t offset, std::uint32_t size, const char *what) {
    const std::uint32_t tag = tag_;
    tag_ = no_tag;
    structure(std::uint64_t{tag_data_address} + offset, size, what);
    tag_ = tag;
}

bool TagDataCheck::tree(TagClassInt primary_class, std::uint32_t root) {
    return validate_class_tree(primary_class, root, Validate{*this});
}

void TagDataCheck::require_disjoint() {
    auto by_offset = [](const Piece &a, const Piece &b) { return a.offset < b.offset; };
    std::sort(structures_.begin(), structures_.end(), by_offset);
    auto fault = [](const Piece &piece, const Piece &other) {
        const Piece &owner = piece.tag != no_tag ? piece : other;
        const Piece &second = piece.tag != no_tag ? other : piece;
        return TagDataError(fmt::format("its {} at 0x{:08X} overlaps the {} at 0x{:08X}", owner.what,
                                        std::uint64_t{tag_data_address} + owner.offset, second.what,
                                        std::uint64_t{tag_data_address} + second.offset),
                            owner.tag == no_tag ? std::nullopt : std::optional(owner.tag));
    };
    for(std::size_t index = 1; index < structures_.size(); index++) {
        const Piece &before = structures_[index - 1];
        if(std::uint64_t{before.offset} + before.size > structures_[index].offset) {
            throw fault(structures_[index], before);
        }
    }
    // Paths are shared by every dependency on a tag: each distinct one is looked up once.
    std::sort(paths_.begin(), paths_.end(), by_offset);
    paths_.erase(std::unique(paths_.begin(), paths_.end(),
                             [](const Piece &a, const Piece &b) { return a.offset == b.offset; }),
                 paths_.end());
    for(const Piece &path : paths_) {
        // The structure that starts last at or before the path's end is the only one that may reach it.
        auto after = std::upper_bound(structures_.begin(), structures_.end(), path.offset + path.size - 1,
                                      [](std::uint32_t offset, const Piece &piece) { return offset < piece.offset; });
        if(after != structures_.begin()) {
            const Piece &structure = *(after - 1);
            if(std::uint64_t{structure.offset} + structure.size > path.offset) {
                throw fault(path, structure);
            }
        }
    }
}

void Validate::throw_block_without_elements(std::uint32_t count) {
    throw TagDataError(fmt::format("it has a block of {} elements without an address", count));
}

} // namespace Vornelt::Engine::TagDefinitions
