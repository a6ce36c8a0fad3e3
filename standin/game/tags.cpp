#include "tags.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../transcript.hpp"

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

namespace {

/// How many bytes from `start` on, up to `wanted`, the game can read: up to the end of the tag data
/// region from inside it, elsewhere up to the first page that is not committed and readable.
std::size_t readable_bytes(std::uintptr_t start, std::size_t wanted) {
    if(start >= tag_data_address && start <= tag_data_end) {
        return std::min<std::size_t>(wanted, tag_data_end - start);
    }
    std::size_t readable = 0;
    while(readable < wanted && start != 0) {
        MEMORY_BASIC_INFORMATION page;
        if(VirtualQuery(reinterpret_cast<const void *>(start + readable), &page, sizeof(page)) == 0 ||
           page.State != MEM_COMMIT || (page.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
            break;
        }
        readable = reinterpret_cast<std::uintptr_t>(page.BaseAddress) + page.RegionSize - start;
    }
    return std::min(readable, wanted);
}

} // namespace

bool inside_tag_data(const void *address, std::size_t size) {
    auto start = reinterpret_cast<std::uintptr_t>(address);
    return size <= ~std::uintptr_t{0} - start && readable_bytes(start, size) == size;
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
    // A path is read up to its end, no further than the memory that holds it.
    const auto start = reinterpret_cast<std::uintptr_t>(tag.path);
    const std::size_t room = readable_bytes(start, tag_data_region_size);
    return room != 0 && std::memchr(tag.path, 0, room) != nullptr ? tag.path : nullptr;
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

namespace {

// Where a bitmap tag keeps its bitmaps (48 bytes each: the pixel data's file offset at 0x18, its size
// at 0x1C) and a sound tag its pitch ranges (72 bytes each, their permutations at 0x3C: 124 bytes each,
// the samples' size at 0x40 and file offset at 0x48).
constexpr std::size_t bitmap_bitmaps = 0x60, bitmap_size = 48, bitmap_pixel_offset = 0x18, bitmap_pixel_size = 0x1C;
constexpr std::size_t sound_pitch_ranges = 0x98, pitch_range_size = 72, pitch_range_permutations = 0x3C;
constexpr std::size_t permutation_size = 124, permutation_samples_size = 0x40, permutation_samples_offset = 0x48;

void record_read(const char *path, const std::string &what, std::uint32_t offset, std::uint32_t size) {
    std::vector<std::uint8_t> bytes(size);
    if(!game_read_loaded_map(bytes.data(), offset, size)) {
        transcript_printf("tag data read %s %s: %u bytes at %u could not be read", path, what.c_str(), size, offset);
        return;
    }
    std::string hex;
    char digits[3];
    for(std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof(digits), "%02X", byte);
        hex += digits;
    }
    transcript_printf("tag data read %s %s: %u bytes at %u: %s", path, what.c_str(), size, offset, hex.c_str());
}

} // namespace

bool game_read_tag_data(const char *path) {
    for(std::uint32_t index = 0; const GameTag *tag = tag_at(index); index++) {
        const char *tag_path = game_tag_path(*tag);
        if(tag_path == nullptr || std::strcmp(tag_path, path) != 0) {
            continue;
        }
        if(tag->primary_class == tag_class("bitm") && inside_tag_data(tag->data, bitmap_bitmaps + 12)) {
            const GameTagBlock bitmaps =
                game_tag_block(reinterpret_cast<std::uint8_t *>(tag->data), bitmap_bitmaps, bitmap_size);
            for(std::uint32_t bitmap = 0; bitmap < bitmaps.count; bitmap++) {
                const std::uint8_t *data = bitmaps.element(bitmap, bitmap_size);
                record_read(path, "bitmap " + std::to_string(bitmap), get<std::uint32_t>(data, bitmap_pixel_offset),
                            get<std::uint32_t>(data, bitmap_pixel_size));
            }
            return true;
        }
        if(tag->primary_class == tag_class("snd!") && inside_tag_data(tag->data, sound_pitch_ranges + 12)) {
            const GameTagBlock ranges =
                game_tag_block(reinterpret_cast<std::uint8_t *>(tag->data), sound_pitch_ranges, pitch_range_size);
            for(std::uint32_t range = 0; range < ranges.count; range++) {
                const GameTagBlock permutations =
                    game_tag_block(ranges.element(range, pitch_range_size), pitch_range_permutations, permutation_size);
                for(std::uint32_t permutation = 0; permutation < permutations.count; permutation++) {
                    const std::uint8_t *data = permutations.element(permutation, permutation_size);
                    record_read(path, "samples " + std::to_string(range) + "." + std::to_string(permutation),
                                get<std::uint32_t>(data, permutation_samples_offset),
                                get<std::uint32_t>(data, permutation_samples_size));
                }
            }
            return true;
        }
    }
    return false;
}

} // namespace Standin
