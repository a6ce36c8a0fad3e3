#include "tags.hpp"

#include <cstring>

#include "maps.hpp"
#include "records.hpp"

extern "C" {
// The game's tag lookup (tag_code.S).
std::uint32_t game_find_tag_handle(std::uint32_t tag_class, const char *path);
}

namespace Standin {

namespace {

// The tag data header: the tag array's address at 0, the tag count at 0xC.
constexpr std::size_t header_tag_array = 0x0;
constexpr std::size_t header_tag_count = 0xC;
constexpr std::uintptr_t tag_data_end = tag_data_address + tag_data_region_size;

/// The entry of an index, when it is below the tag count and lies inside the tag data.
const GameTag *tag_at(std::uint32_t index) {
    const void *header = reinterpret_cast<const void *>(tag_data_address);
    if(index >= get<std::uint32_t>(header, header_tag_count)) {
        return nullptr;
    }
    const auto *entry = get<const GameTag *>(header, header_tag_array) + index;
    return inside_tag_data(entry, sizeof(GameTag)) ? entry : nullptr;
}

} // namespace

bool inside_tag_data(const void *address, std::size_t size) {
    auto start = reinterpret_cast<std::uintptr_t>(address);
    return start >= tag_data_address && start <= tag_data_end && size <= tag_data_end - start;
}

const GameTag *game_tag(std::uint32_t handle) {
    const GameTag *tag = handle != no_tag ? tag_at(handle & 0xFFFF) : nullptr;
    return tag != nullptr && tag->handle == handle ? tag : nullptr;
}

std::uint8_t *game_tag_data(std::uint32_t handle, std::uint32_t tag_class, std::size_t size) {
    const GameTag *tag = game_tag(handle);
    if(tag == nullptr || tag->primary_class != tag_class || !inside_tag_data(tag->data, size)) {
        return nullptr;
    }
    return reinterpret_cast<std::uint8_t *>(tag->data);
}

const char *game_tag_path(const GameTag &tag) {
    if(!inside_tag_data(tag.path, 1)) {
        return nullptr;
    }
    auto room = static_cast<std::size_t>(tag_data_end - reinterpret_cast<std::uintptr_t>(tag.path));
    return std::memchr(tag.path, 0, room) != nullptr ? tag.path : nullptr;
}

const char *game_tag_path(std::uint32_t handle, const char *none) {
    const GameTag *tag = game_tag(handle);
    const char *path = tag != nullptr ? game_tag_path(*tag) : nullptr;
    return path != nullptr ? path : none;
}

std::uint32_t game_tag_handle(std::uint32_t tag_class, const char *path) {
    return game_find_tag_handle(tag_class, path);
}

std::uint32_t game_first_tag_handle(std::uint32_t tag_class) {
    for(std::uint32_t index = 0; const GameTag *tag = tag_at(index); index++) {
        if(tag->primary_class == tag_class) {
            return tag->handle;
        }
    }
    return no_tag;
}

GameTagBlock game_tag_block(const std::uint8_t *structure, std::size_t offset, std::size_t element_size) {
    auto count = get<std::uint32_t>(structure, offset);
    auto *elements = get<std::uint8_t *>(structure, offset + 4);
    if(count == 0 || std::uint64_t{count} * element_size > tag_data_region_size ||
       !inside_tag_data(elements, count * element_size)) {
        return {0, nullptr};
    }
    return {count, elements};
}

std::uint32_t game_tag_dependency(const std::uint8_t *structure, std::size_t offset) {
    return get<std::uint32_t>(structure, offset + 0xC);
}

} // namespace Standin
