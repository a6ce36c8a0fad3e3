// The tag data rules over map files written by the map file writer: the random maps of its generator
// give the same result as the rules walked as written (every earlier tag compared with every later one),
// and the edges of the tag data bound the paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/tag_data_rules.hpp"
#include "map_files.hpp"
#include "tag_class_rows.hpp"

namespace {

using namespace Vornelt::Engine;
using namespace VorneltTest;

constexpr std::uint32_t tag_data_address = 0x40440000;

std::uint32_t code_of(std::string_view text) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

/// The rules walked as they are written, reading only inside the tag data: tag by tag, each path
/// compared with the path of every earlier tag.
class ReferenceWalk {
public:
    explicit ReferenceWalk(const std::vector<std::byte> &data) : data_(data) {}

    bool breaks_a_rule() const {
        const std::uint64_t start = tag_data_address;
        if(!inside(start, 16)) {
            return true;
        }
        const std::uint32_t array = word(start), count = word(start + 0xC);
        const std::uint32_t scenario = word(start + 4) & 0xFFFF;
        auto entry = [&](std::uint32_t index) -> std::optional<std::uint64_t> {
            std::uint64_t at = std::uint64_t{array} + 32ULL * index;
            return inside(at, 32) ? std::optional(at) : std::nullopt;
        };
        if(scenario >= count || !entry(scenario) || word(*entry(scenario)) != code_of("scnr")) {
            return true;
        }
        for(std::uint32_t index = 0; index < count; index++) {
            auto tag = entry(index);
            if(!tag) {
                return true;
            }
            const std::uint32_t tag_class = word(*tag), root = word(*tag + 0x14);
            auto path = path_at(word(*tag + 0x10));
            if(!path || path->empty()) {
                return true;
            }
            if(tag_class == code_of("sbsp")) {
                if(!scenario_lists(word(*entry(scenario) + 0x14), index)) {
                    return true;
                }
            }
            else if(root == 0xFFFFFFFF) {
                continue;
            }
            else if(!may_have_root(tag_class)) {
                return true;
            }
            for(std::uint32_t earlier = 0; earlier < index; earlier++) {
                std::uint64_t other = *entry(earlier);
                if(word(other) == tag_class && (word(other + 0x14) != 0xFFFFFFFF || tag_class == code_of("sbsp")) &&
                   path_at(word(other + 0x10)) == path) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    bool inside(std::uint64_t address, std::uint64_t size) const {
        return address >= tag_data_address && address + size <= tag_data_address + data_.size();
    }

    std::uint32_t word(std::uint64_t address) const {
        std::uint32_t value;
        std::memcpy(&value, data_.data() + (address - tag_data_address), sizeof(value));
        return value;
    }

    std::optional<std::string> path_at(std::uint64_t address) const {
        std::string path;
        for(; inside(address, 1); address++) {
            char c = static_cast<char>(data_[address - tag_data_address]);
            if(c == '\0') {
                return path;
            }
            path += c;
        }
        return std::nullopt;
    }

    bool scenario_lists(std::uint64_t root, std::uint32_t index) const {
        if(!inside(root, 1) || !inside(root + 0x5A4, 8)) {
            return false;
        }
        const std::uint32_t count = word(root + 0x5A4), entries = word(root + 0x5A8);
        if(count == 0 || !inside(entries, 32ULL * count)) {
            return false;
        }
        for(std::uint32_t entry = 0; entry < count; entry++) {
            if((word(entries + 32ULL * entry + 0x1C) & 0xFFFF) == index) {
                return true;
            }
        }
        return false;
    }

    static bool may_have_root(std::uint32_t tag_class) {
        for(const char *abstract : {"sbsp", "item", "mode", "obje", "shdr", "unit"}) {
            if(tag_class == code_of(abstract)) {
                return false;
            }
        }
        return std::any_of(tag_class_rows.begin(), tag_class_rows.end(),
                           [tag_class](const TagClassRow &row) { return code_of(row.code) == tag_class; });
    }

    const std::vector<std::byte> &data_;
};

TagDataView view_of(const std::vector<std::byte> &data) {
    return TagDataView(data.data(), tag_data_address, static_cast<std::uint32_t>(data.size()));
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
