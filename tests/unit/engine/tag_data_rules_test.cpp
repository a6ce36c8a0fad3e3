// The tag data rules over map files written by the map file writer: the random maps of its generator
// give the same result as the rules walked as written (every earlier tag compared with every later one),
// and the edges of the tag data bound the paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/tag_data/tag_data_rules.hpp"
#include "map_files.hpp"
#include "tag_data_rules_reference.hpp"

namespace {

using namespace Vornelt::Engine;
using namespace VorneltTest;

TagDataView view_of(const std::vector<std::byte> &data) {
    return TagDataView(data.data(), ReferenceWalk::tag_data_address, static_cast<std::uint32_t>(data.size()));
}

TEST(TagDataRules, RandomMapsGiveTheResultOfTheWalkAsWritten) {
    std::size_t maps = 0, broken = 0;
    for(const auto &file : std::filesystem::directory_iterator(map_directory() / "random")) {
        const auto data = read_tag_data(file.path());
        const bool expected = ReferenceWalk(data).breaks_a_rule();
        EXPECT_EQ(tag_data_breaks_a_rule(view_of(data)), expected) << file.path().filename().string();
        maps++;
        broken += expected;
    }
    ASSERT_EQ(maps, 400U);
    // Both outcomes are common enough for the comparison to mean something.
    EXPECT_GT(broken, maps / 5);
    EXPECT_LT(broken, maps - maps / 5);
}

TEST(TagDataRules, RuleMapsGiveTheResultOfTheWalkAsWritten) {
    for(const auto &file : std::filesystem::directory_iterator(map_directory())) {
        if(file.path().filename().string().rfind("rules_", 0) == 0) {
            const auto data = read_tag_data(file.path());
            EXPECT_EQ(tag_data_breaks_a_rule(view_of(data)), ReferenceWalk(data).breaks_a_rule())
                << file.path().filename().string();
        }
    }
}

TEST(TagDataRules, APathMustEndBeforeTheEndOfTheTagData) {
    // The last path runs into the last bytes of the tag data; with one more byte, a zero, it ends there.
    auto data = read_tag_data(map_file("rules_path_to_the_end"));
    EXPECT_TRUE(tag_data_breaks_a_rule(view_of(data)));
    data.push_back(std::byte{0});
    EXPECT_FALSE(tag_data_breaks_a_rule(view_of(data)));
    data.pop_back();
    data.pop_back();
    data.push_back(std::byte{0});
    EXPECT_FALSE(tag_data_breaks_a_rule(view_of(data))) << "the path ends one byte earlier";
}

TEST(TagDataRules, TagDataTooShortForItsHeaderBreaksARule) {
    auto data = read_tag_data(map_file("rules_valid"));
    EXPECT_FALSE(tag_data_breaks_a_rule(view_of(data)));
    data.resize(0xF);
    EXPECT_TRUE(tag_data_breaks_a_rule(view_of(data)));
}

} // namespace
