// The names of the tag classes, each way over every class of the game, and the texts and codes that
// name no class.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include <vornelt/engine/tag.hpp>

#include "tag_class_rows.hpp"

namespace {

using namespace Vornelt::Engine;
using VorneltTest::tag_class_rows;

// Checks the look-ups between tag class codes and names in both directions, over the rows of
// tag_class_rows and then over inputs that belong to no class. code_of packs four characters into
// a number with the first in the top byte, so "bipd" gives 0x62697064. It reads four characters
// without checking the length, so a shorter code must come padded.
std::uint32_t code_of(std::string_view text) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

TEST(TagClasses, EveryClassConvertsBothWaysAndBack) {
    std::set<std::uint32_t> codes;
    for(const auto &row : tag_class_rows) {
        const std::uint32_t code = code_of(row.code);
        codes.insert(code);
        EXPECT_EQ(tag_class_to_string(static_cast<TagClassInt>(code)), row.name) << row.code;
        EXPECT_EQ(tag_class_from_string(std::string(row.name)), code) << row.name;
        EXPECT_EQ(tag_class_to_string(tag_class_from_string(std::string(row.name))), row.name);
        EXPECT_EQ(tag_class_from_string(tag_class_to_string(static_cast<TagClassInt>(code))), code) << row.code;
    }
    // A set drops duplicates, so this counts distinct codes: a row repeated in the table would not
    // help reach 83.
    EXPECT_EQ(codes.size(), 83U);
}

TEST(TagClasses, CodesAreBigEndianCharacters) {
    EXPECT_EQ(TAG_CLASS_BIPED, 0x62697064U);
    EXPECT_EQ(TAG_CLASS_UI_WIDGET_DEFINITION, code_of("DeLa"));
    EXPECT_EQ(TAG_CLASS_STRING_LIST, code_of("str#"));
    EXPECT_EQ(tag_class_code("bitm"), 0x6269746DU);
}

TEST(TagClasses, TextsAndCodesOfNoClass) {
    struct Case {
        const char *text;
        std::uint32_t code;
    };
    // Names match whole and by letter case. "fog" is a name, although its code ends in a space;
    // "fog " is none, and "bipd" is a code, not a name. Failure gives 0xFFFFFFFF.
    for(const Case &c :
        {Case{"fog", 0x666F6720}, Case{"fog ", 0xFFFFFFFF}, Case{"Biped", 0xFFFFFFFF}, Case{"biped ", 0xFFFFFFFF},
         Case{"none", 0xFFFFFFFF}, Case{"", 0xFFFFFFFF}, Case{"bipd", 0xFFFFFFFF}}) {
        EXPECT_EQ(tag_class_from_string(c.text), c.code) << '"' << c.text << '"';
    }
    // "bipe" lies one above the code of biped, so a look-up that settled for the nearest entry
    // would fail here.
    for(std::uint32_t code : {0xFFFFFFFFU, 0U, 0x62697065U /* "bipe" */, 0x42495044U /* "BIPD" */}) {
        EXPECT_EQ(tag_class_to_string(static_cast<TagClassInt>(code)), "none") << std::hex << code;
    }
}

} // namespace
