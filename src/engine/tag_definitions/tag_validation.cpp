/*
 * Records which bytes of a tag data image are claimed and throws a TagDataError when a range
 * leaves the image or overlaps a claimed one. Absolute addresses become offsets into the image,
 * and a bit map holds one bit for each byte. Structures claim bytes that can be forgotten again,
 * while reserved ranges stay. Paths are only collected while trees are walked; check_paths() later
 * compares them with whatever is claimed at that moment, so the order of the calls matters.
 */
#include "engine/tag_definitions/tag_validation.hpp"

#include <cstring>

#include <fmt/format.h>

namespace Vornelt::Engine::TagDefinitions {

namespace {

/// The bits of a word from bit `first` up to and including bit `last`.
constexpr std::uint32_t bits(std::uint32_t first, std::uint32_t last) noexcept {
    // For example, bits(4, 7) is 0xFF without 0x0F, so 0xF0. Bit 31 has its own case because
    // shifting a 32-bit value by 32 is undefined.
    return (last == 31 ? ~std::uint32_t{0} : (std::uint32_t{1} << (last + 1)) - 1) & ~((std::uint32_t{1} << first) - 1);
}

} // namespace

// Claims the bytes from `begin` up to but not including `end`, or changes nothing when one of them
// is already taken. The range must not be empty, since set() works with end - 1.
bool TagDataCheck::ByteMap::take(std::uint32_t begin, std::uint32_t end, bool lasting) {
    if(any(begin, end)) {
        return false;
    }
    if(!lasting) {
        forgettable_.emplace_back(begin, end);
    }
    set(begin, end, true);
    return true;
}

// Clearing a range cannot release bytes of another, because take() never lets two ranges share a
// byte. Lasting ranges are not in the list and stay marked.
void TagDataCheck::ByteMap::forget() noexcept {
    for(const auto &[begin, end] : forgettable_) {
        set(begin, end, false);
    }
    forgettable_.clear();
}

void TagDataCheck::ByteMap::set(std::uint32_t begin, std::uint32_t end, bool marked) noexcept {
    const auto apply = [marked](std::uint32_t &word, std::uint32_t mask) {
        word = marked ? word | mask : word & ~mask;
    };
    // Bytes 30 to 69 (end 70) touch words 0 to 2: bits 30 and 31 of the first, all of the second,
    // bits 0 to 5 of the third.
    const std::uint32_t first = begin / 32, last = (end - 1) / 32;
    if(first == last) {
        apply(words_[first], bits(begin % 32, (end - 1) % 32));
        return;
    }
    apply(words_[first], bits(begin % 32, 31));
    for(std::uint32_t word = first + 1; word < last; word++) {
        words_[word] = marked ? ~std::uint32_t{0} : 0;
    }
    apply(words_[last], bits(0, (end - 1) % 32));
}

bool TagDataCheck::ByteMap::any(std::uint32_t begin, std::uint32_t end) const noexcept {
    // An empty range overlaps nothing, and returning here keeps end - 1 from wrapping at 0.
    if(begin >= end) {
        return false;
    }
    const std::uint32_t first = begin / 32, last = (end - 1) / 32;
    if(first == last) {
        return (words_[first] & bits(begin % 32, (end - 1) % 32)) != 0;
    }
    if((words_[first] & bits(begin % 32, 31)) != 0 || (words_[last] & bits(0, (end - 1) % 32)) != 0) {
        return true;
    }
    for(std::uint32_t word = first + 1; word < last; word++) {
        if(words_[word] != 0) {
            return true;
        }
    }
    return false;
}

// The map of path starts stays empty unless whole trees are checked; path() returns before using
// it otherwise.
TagDataCheck::TagDataCheck(std::byte *data, std::uint32_t size, std::uint32_t address, Reach reach)
    : data_(data), size_(size), address_(address), reach_(reach), structures_(size),
      path_starts_(reach == Reach::whole_trees ? size : 0) {}

// Subtracts instead of adding, so no sum can overflow. With 0x100 bytes at 0x1000, 16 bytes at
// 0x10F0 fit and 17 do not; an empty range just past the end fits.
bool TagDataCheck::inside(std::uint64_t address, std::uint64_t size) const noexcept {
    return address >= address_ && address - address_ <= size_ && size <= size_ - (address - address_);
}

// Always throws, so callers go on only with a range that passed. The error names the current tag,
// if there is one.
void TagDataCheck::fault(const std::string &message) const {
    throw TagDataError(message, tag_ == no_tag ? std::nullopt : std::optional(tag_));
}

std::byte *TagDataCheck::structure(std::uint64_t address, std::uint64_t size, const char *what) {
    return mark(address, size, what, false);
}

std::byte *TagDataCheck::mark(std::uint64_t address, std::uint64_t size, const char *what, bool lasting) {
    if(!inside(address, size)) {
        fault(fmt::format("its {} at 0x{:08X} of {} bytes lies outside the tag data", what, address, size));
    }
    const auto offset = static_cast<std::uint32_t>(address - address_);
    // An empty structure claims nothing, though its address must still lie inside the image.
    if(size != 0 && !structures_.take(offset, offset + static_cast<std::uint32_t>(size), lasting)) {
        fault(fmt::format("its {} at 0x{:08X} of {} bytes overlaps other tag data", what, address, size));
    }
    return place(address);
}

// Checks the bounds without claiming the bytes, so such ranges may overlap others.
std::byte *TagDataCheck::bytes(std::uint64_t address, std::uint64_t size, const char *what) {
    if(!inside(address, size)) {
        fault(fmt::format("its {} at 0x{:08X} of {} bytes lies outside the tag data", what, address, size));
    }
    return place(address);
}

void TagDataCheck::blob(std::uint64_t address, std::uint64_t size) {
    if(reach_ == Reach::whole_trees) {
        bytes(address, size, "data blob");
    }
}

void TagDataCheck::path(std::uint64_t address, const char *what) {
    if(reach_ != Reach::whole_trees) {
        return;
    }
    if(!inside(address, 1)) {
        fault(fmt::format("its {} at 0x{:08X} of 1 bytes lies outside the tag data", what, address));
    }
    // Paths are shared by every dependency on a tag: each is read once.
    const auto offset = static_cast<std::uint32_t>(address - address_);
    // Only the first byte is marked, so a path that starts in the middle of another is still read.
    // The mark is lasting.
    if(!path_starts_.take(offset, offset + 1, true)) {
        return;
    }
    const void *end = std::memchr(data_ + offset, 0, size_ - offset);
    if(end == nullptr) {
        fault(fmt::format("its {} at 0x{:08X} does not end inside the tag data", what, address));
    }
    const auto length = static_cast<std::uint32_t>(static_cast<const std::byte *>(end) - (data_ + offset));
    // The size includes the terminating zero. The current tag is stored because check_paths()
    // reports the error later.
    paths_.push_back({offset, length + 1, what, tag_});
}

void TagDataCheck::reserve(std::uint32_t offset, std::uint32_t size, const char *what) {
    const std::uint32_t tag = tag_;
    // A fault in a reserved range belongs to no tag, so the current one is set aside during the
    // claim.
    tag_ = no_tag;
    mark(std::uint64_t{address_} + offset, size, what, true);
    tag_ = tag;
}

// The walk gets a Validate that holds this check, so its claims and paths are recorded here.
bool TagDataCheck::tree(TagClassInt primary_class, std::uint32_t root) {
    return validate_class_tree(primary_class, root, Validate{*this});
}

// Paths are compared with structures only, not with each other, so several may share bytes.
void TagDataCheck::check_paths() const {
    for(const Path &path : paths_) {
        if(structures_.any(path.offset, path.offset + path.size)) {
            throw TagDataError(fmt::format("its {} at 0x{:08X} overlaps a structure of the tag data", path.what,
                                           std::uint64_t{address_} + path.offset),
                               path.tag == no_tag ? std::nullopt : std::optional(path.tag));
        }
    }
}

void Validate::throw_block_without_elements(std::uint32_t count) {
    throw TagDataError(fmt::format("it has a block of {} elements without an address", count));
}

} // namespace Vornelt::Engine::TagDefinitions
