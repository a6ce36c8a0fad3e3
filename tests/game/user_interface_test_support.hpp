// What the user interface game tests share: one start of the framework in a game that has loaded the
// map "ui_test" (widget definitions, a HUD bitmap and globals, sounds of every format), and its tags.
#pragma once

#include <gtest/gtest.h>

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

} // namespace VorneltTest
