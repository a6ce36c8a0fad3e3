#include "tags.hpp"

#include <cstring>
#include <string.h>

#include "maps.hpp"

namespace Standin {

namespace {

// The tag data header: the tag array's address at 0, the tag count at 0xC. A tag entry: primary class
// at 0, handle at 0xC, path at 0x10, root structure at 0x14; 32 bytes each.
constexpr std::size_t header_tag_array = 0x0;
constexpr std::size_t header_tag_count = 0xC;
constexpr std::size_t tag_entry_size = 32;
constexpr std::size_t tag_primary_class = 0x0;
constexpr std::size_t tag_handle = 0xC;
constexpr std::size_t tag_path = 0x10;
constexpr std::size_t tag_root = 0x14;

std::uint32_t word_at(const std::uint8_t *data, std::size_t offset) {
    std::uint32_t value;
    std::memcpy(&value, data + offset, sizeof(value));
    return value;
}

/// The tag data at an address, when `size` bytes from it lie inside the region.
std::uint8_t *inside_tag_data(std::uint64_t address, std::uint64_t size) {
    if(address < tag_data_address || address - tag_data_address > tag_data_region_size ||
       size > tag_data_region_size - (address - tag_data_address)) {
        return nullptr;
    }
    return reinterpret_cast<std::uint8_t *>(static_cast<std::uintptr_t>(address));
}

/// The entry of a tag of an index, or null.
const std::uint8_t *tag_entry(std::uint32_t index) {
    const auto *header = reinterpret_cast<const std::uint8_t *>(tag_data_address);
    if(index >= word_at(header, header_tag_count)) {
        return nullptr;
    }
    return inside_tag_data(word_at(header, header_tag_array) + std::uint64_t{index} * tag_entry_size, tag_entry_size);
}

/// A tag's path, when it starts and ends inside the tag data.
const char *path_of(const std::uint8_t *entry) {
    std::uint32_t address = word_at(entry, tag_path);
    const std::uint8_t *path = inside_tag_data(address, 1);
    if(path == nullptr || std::memchr(path, 0, tag_data_address + tag_data_region_size - address) == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<const char *>(path);
}

} // namespace

std::uint8_t *game_tag_data(std::uint32_t handle, std::uint32_t tag_class, std::size_t size) {
    const std::uint8_t *entry = handle != no_tag ? tag_entry(handle & 0xFFFF) : nullptr;
    if(entry == nullptr || word_at(entry, tag_primary_class) != tag_class) {
        return nullptr;
    }
    return inside_tag_data(word_at(entry, tag_root), size);
}

const char *game_tag_path(std::uint32_t handle) {
    const std::uint8_t *entry = handle != no_tag ? tag_entry(handle & 0xFFFF) : nullptr;
    const char *path = entry != nullptr ? path_of(entry) : nullptr;
    return path != nullptr ? path : "";
}

std::uint32_t game_tag_handle(std::uint32_t tag_class, const char *path) {
    for(std::uint32_t index = 0; const std::uint8_t *entry = tag_entry(index); index++) {
        const char *tag_path = path_of(entry);
        if(word_at(entry, tag_primary_class) == tag_class && tag_path != nullptr && _stricmp(tag_path, path) == 0) {
            return word_at(entry, tag_handle);
        }
    }
    return no_tag;
}

std::uint32_t game_first_tag_handle(std::uint32_t tag_class) {
    for(std::uint32_t index = 0; const std::uint8_t *entry = tag_entry(index); index++) {
        if(word_at(entry, tag_primary_class) == tag_class) {
            return word_at(entry, tag_handle);
        }
    }
    return no_tag;
}

GameTagBlock game_tag_block(const std::uint8_t *structure, std::size_t offset, std::size_t element_size) {
    std::uint32_t count = word_at(structure, offset);
    std::uint8_t *elements = inside_tag_data(word_at(structure, offset + 4), std::uint64_t{count} * element_size);
    return elements != nullptr && count != 0 ? GameTagBlock{count, elements} : GameTagBlock{0, nullptr};
}

std::uint32_t game_tag_dependency(const std::uint8_t *structure, std::size_t offset) {
    return word_at(structure, offset + 0xC);
}

} // namespace Standin
