// The tag data of the maps that the build writes, read into a buffer as the tag importing reads another
// map's tag data (tag_reference.hpp declares MapTagData).
#include <cstring>
#include <stdexcept>

#include "map_files.hpp"
#include "tag_reference.hpp"

namespace VorneltTest {

namespace {

constexpr std::uint32_t game_tag_data_address = 0x40440000;

std::uint32_t address(const void *place) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(place));
}

} // namespace

MapTagData::MapTagData(const std::string &map_name) : bytes_(read_tag_data(map_file(map_name))) {}

std::uint32_t MapTagData::tag_count() const {
    return reinterpret_cast<const Vornelt::Engine::TagDataHeader *>(bytes_.data())->tag_count;
}

// Returns a copy of the entry whose data and path point into bytes_, so they are usable only while
// this object lives. The stored entry keeps its game addresses, which lets the same index be
// looked up again.
Vornelt::Engine::Tag MapTagData::entry(std::uint32_t index) const {
    const auto *header = reinterpret_cast<const Vornelt::Engine::TagDataHeader *>(bytes_.data());
    auto *self = const_cast<MapTagData *>(this);
    auto tag = reinterpret_cast<const Vornelt::Engine::Tag *>(self->place(address(header->tag_array)))[index];
    tag.data = self->place(address(tag.data));
    tag.path = reinterpret_cast<char *>(self->place(address(tag.path)));
    return tag;
}

// Compares the text of the paths; the first match wins.
Vornelt::Engine::Tag MapTagData::entry(const std::string &path) const {
    for(std::uint32_t index = 0; index < tag_count(); ++index) {
        if(auto tag = entry(index); path == tag.path) {
            return tag;
        }
    }
    throw std::runtime_error("no tag " + path);
}

// Turns a game address into a place in the buffer: 0x40440010 gives byte 16. The address must lie
// within the tag data.
std::byte *MapTagData::place(std::uint32_t address) {
    return bytes_.data() + (address - game_tag_data_address);
}

void MapTagData::rebase_all() {
    for(std::uint32_t index = 0; index < tag_count(); ++index) {
        // The entry is a temporary copy, but its data pointer leads into bytes_.
        entry(index).rebase_data_offsets(base(), std::nullopt);
    }
}

// Overwrites in place, so pointers into the buffer stay valid; `bytes` must not be longer than the
// buffer.
void MapTagData::restore(const std::vector<std::byte> &bytes) {
    std::memcpy(bytes_.data(), bytes.data(), bytes.size());
}

} // namespace VorneltTest
