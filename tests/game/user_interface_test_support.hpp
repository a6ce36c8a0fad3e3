// What the user interface game tests share: one start of the framework in a game that has loaded the
// map "ui_test" (widget definitions, a HUD bitmap and globals, sounds of every format), and its tags.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include <vornelt/engine/tag.hpp>

#include "game_test_support.hpp"

namespace VorneltTest {

/// Starts the framework and loads "ui_test", once per process.
inline void start_game_with_user_interface_map() {
    static const bool started = [] {
        start_framework_in_game_with_maps({"ui_test"});
        return Standin::game_start_map("ui_test");
    }();
    ASSERT_TRUE(started);
}

/// The loaded tag of a class and path; fails the test when the map has none.
inline Vornelt::Engine::Tag &loaded_tag(Vornelt::Engine::TagClassInt tag_class, const std::string &path) {
    Vornelt::Engine::Tag *tag = Vornelt::Engine::get_tag(path, tag_class);
    if(tag == nullptr) {
        throw std::runtime_error("the map has no tag " + path);
    }
    return *tag;
}

/// A permutation of a pitch range of a loaded sound of "sound\\test\\", read by the offsets of the sound
/// tag: the pitch ranges at 0x98 (72 bytes each), their permutations at 0x3C (124 bytes each).
inline std::byte *permutation_of(const std::string &sound, std::uint32_t pitch_range, std::uint32_t index) {
    auto *root = static_cast<std::byte *>(loaded_tag(Vornelt::Engine::TAG_CLASS_SOUND, "sound\\test\\" + sound).data);
    std::byte *ranges;
    std::memcpy(&ranges, root + 0x9C, sizeof(ranges));
    std::byte *permutations;
    std::memcpy(&permutations, ranges + 72 * pitch_range + 0x40, sizeof(permutations));
    return permutations + 124 * index;
}

} // namespace VorneltTest
