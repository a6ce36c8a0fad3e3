// The validity of map headers in both layouts.
#include <gtest/gtest.h>

#include <cstring>

#include <vornelt/engine/map.hpp>

namespace {

using namespace Vornelt::Engine;

// Fills map headers with pairs of marks and checks the verdict of is_valid(). The cases swap the
// marks, leave one out or take the other layout's pair, so a check that looked at one field alone
// would fail. Read from the top byte down, a constant spells its mark: 0x68656164 is "head".
constexpr std::uint32_t head = 0x68656164, foot = 0x666F6F74, demo_head = 0x45686564, demo_foot = 0x47666F74;

TEST(MapHeaders, CommonLayoutNeedsBothMarksInPlace) {
    struct Case {
        std::uint32_t at_0, at_7fc;
        bool valid;
    };
    for(const Case &c : {Case{head, foot, true}, Case{foot, head, false}, Case{head, 0, false}, Case{0, foot, false},
                         Case{demo_head, demo_foot, false}}) {
        MapHeader header{};
        header.head = c.at_0;
        header.foot = c.at_7fc;
        EXPECT_EQ(header.is_valid(), c.valid) << std::hex << c.at_0 << " " << c.at_7fc;
    }
    // The marks as a map file holds them: the bytes d, a, e, h at its start.
    MapHeader from_bytes{};
    std::memcpy(&from_bytes, "daeh", 4);
    // On a little-endian machine these bytes read as foot. Writing at 0x7FC by hand also pins the
    // field's offset, which setting header.foot would not.
    std::memcpy(reinterpret_cast<char *>(&from_bytes) + 0x7FC, "toof", 4);
    EXPECT_TRUE(from_bytes.is_valid());
}

TEST(MapHeaders, DemoLayoutTakesItsMarksFromTheEngine) {
    struct Case {
        std::uint32_t engine, at_2c0, at_5f0;
        bool valid;
    };
    // Only CACHE_FILE_DEMO asks for the demo marks; the compressed demo type, like the others
    // here, keeps the common pair.
    for(const Case &c :
        {Case{CACHE_FILE_DEMO, demo_head, demo_foot, true}, Case{CACHE_FILE_DEMO, head, foot, false},
         Case{CACHE_FILE_RETAIL, head, foot, true}, Case{CACHE_FILE_RETAIL, demo_head, demo_foot, false},
         Case{CACHE_FILE_DEMO, demo_foot, demo_head, false}, Case{CACHE_FILE_CUSTOM_EDITION, head, foot, true},
         Case{CACHE_FILE_DEMO_COMPRESSED, head, foot, true}}) {
        MapHeaderDemo header{};
        header.engine_type = static_cast<CacheFileEngine>(c.engine);
        header.head = c.at_2c0;
        header.foot = c.at_5f0;
        EXPECT_EQ(header.is_valid(), c.valid) << std::hex << c.engine << " " << c.at_2c0 << " " << c.at_5f0;
    }
}

} // namespace
