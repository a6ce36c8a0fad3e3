// Tag class codes and their names, both ways.
#include <gtest/gtest.h>

#include <vornelt/engine/tag.hpp>

using namespace Vornelt::Engine;

namespace {

TagClassInt code(const char (&characters)[5]) {
    return static_cast<TagClassInt>(static_cast<std::uint32_t>(static_cast<unsigned char>(characters[0])) << 24 |
                                    static_cast<unsigned char>(characters[1]) << 16 |
                                    static_cast<unsigned char>(characters[2]) << 8 |
                                    static_cast<unsigned char>(characters[3]));
}

TEST(TagClasses, NamesAndCodesConvertBothWays) {
    const struct {
        TagClassInt code;
        const char *name;
    } cases[] = {
        {code("bipd"), "biped"},           {code("vehi"), "vehicle"},   {code("weap"), "weapon"},
        {code("DeLa"), "ui_widget_definition"}, {code("snd!"), "sound"}, {code("fog "), "fog"},
        {code("hmt "), "hud_message_text"}, {code("sky "), "sky"},      {code("str#"), "string_list"},
        {code("boom"), "spheroid"},        {code("matg"), "globals"},   {code("wphi"), "weapon_hud_interface"},
    };
    for(const auto &c : cases) {
        EXPECT_EQ(tag_class_from_string(c.name), c.code) << c.name;
        EXPECT_EQ(tag_class_to_string(c.code), c.name) << c.name;
    }
    EXPECT_EQ(tag_class_from_string("fog"), static_cast<TagClassInt>(0x666F6720));
    EXPECT_EQ(code("bipd"), static_cast<TagClassInt>(0x62697064));
}

TEST(TagClasses, UnknownNamesAndCodesHaveNone) {
    const auto none = static_cast<TagClassInt>(0xFFFFFFFF);
    for(const char *name : {"fog ", "Biped", "none", "", "bipd", "biped "}) {
        EXPECT_EQ(tag_class_from_string(name), none) << '"' << name << '"';
    }
    EXPECT_EQ(tag_class_to_string(none), "none");
    EXPECT_EQ(tag_class_to_string(static_cast<TagClassInt>(0)), "none");
    EXPECT_EQ(tag_class_to_string(code("Bipd")), "none");
}

} // namespace
