// The game's tag data region at its fixed address, for tests that are no stand-in game: the framework
// reads tag paths only inside it.
#pragma once

#include <windows.h>

#include <cstddef>

#include <vornelt/engine/tag.hpp>

namespace VorneltTest {

class TagDataRegion {
public:
    TagDataRegion()
        : region_(static_cast<char *>(VirtualAlloc(Vornelt::Engine::get_tag_data_address(),
                                                   Vornelt::Engine::tag_data_region_size, MEM_RESERVE | MEM_COMMIT,
                                                   PAGE_READWRITE))) {}
    ~TagDataRegion() {
        if(region_ != nullptr) {
            VirtualFree(region_, 0, MEM_RELEASE);
        }
    }
    TagDataRegion(const TagDataRegion &) = delete;
    TagDataRegion &operator=(const TagDataRegion &) = delete;

    char *at(std::size_t offset) const { return region_ + offset; }
    explicit operator bool() const { return region_ != nullptr; }

private:
    char *region_;
};

} // namespace VorneltTest
