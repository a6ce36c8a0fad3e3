/*
 * Checks how version texts are read, written and ordered. Tables of texts go through
 * version::from_string: an accepted one must give the expected fields, a refused one must throw
 * std::invalid_argument with one fixed message. Values written by to_string must read back as
 * equal, and an ascending list of texts fixes the order of precedence. The last test ties the
 * versions in a default PluginMetadata to the default version, 0.1.0.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include <vornelt/plugin_metadata.hpp>
#include <vornelt/semver.hpp>

namespace {

using semver::prerelease;
using semver::version;

struct ReadCase {
    const char *text;
    version expected;
};

// The limit is on the value, not on the count of digits: leading zeros are dropped, so a long run
// of zeros before a 1 reads as 1, and 65535 is the largest number in any field. Prerelease words
// are read in any case.
TEST(Semver, ReadsVersionTexts) {
    const ReadCase cases[] = {
        {"1.2.3", {1, 2, 3, prerelease::none, std::nullopt}},
        {"1.0.0-rc", {1, 0, 0, prerelease::rc, std::nullopt}},
        {"1.0.0-RC.2", {1, 0, 0, prerelease::rc, 2}},
        {"2.0.0-Alpha.0", {2, 0, 0, prerelease::alpha, 0}},
        {"1.9.9-beta.3", {1, 9, 9, prerelease::beta, 3}},
        {"1.1.0-rc.1", {1, 1, 0, prerelease::rc, 1}},
        {"0.0.0", {0, 0, 0, prerelease::none, std::nullopt}},
        {"01.002.0003-bEtA.0004", {1, 2, 3, prerelease::beta, 4}},
        {"65535.65535.65535-alpha.65535", {65535, 65535, 65535, prerelease::alpha, 65535}},
        {"00000000000000000001.0.0", {1, 0, 0, prerelease::none, std::nullopt}},
    };
    for(const ReadCase &c : cases) {
        try {
            const version read = version::from_string(c.text);
            EXPECT_EQ(read, c.expected) << c.text << " read as " << read.to_string();
            // Checked apart from the equality above, so that a missing prerelease number and a
            // number 0 are told apart here in any case.
            EXPECT_EQ(read.prerelease_number.has_value(), c.expected.prerelease_number.has_value()) << c.text;
        }
        catch(const std::invalid_argument &error) {
            ADD_FAILURE() << c.text << ": " << error.what();
        }
    }
}

// Each of the four numbers is tried at 65536, one above its range, and the first also at values
// too wide for 32 and 64 bits, which must be refused rather than wrap around to something small.
TEST(Semver, RefusesMalformedTexts) {
    const char *const cases[] = {
        "1.0",
        "1.0.0.0",
        "1.0.0-",
        "1.0.0-gamma",
        "1.0.0-al",
        "1.0.0-alpha1",
        "1.0.0-rc.",
        "1.0.0-rc.1a",
        " 1.0.0",
        "1.0.0 ",
        "70000.0.0",
        "12345678901.0.0",
        "65536.0.0",
        "1.65536.0",
        "1.0.65536",
        "1.0.0-rc.65536",
        "",
        "1..0",
        "-1.0.0",
        "+1.0.0",
        "1.0.0.rc",
        "1.0.0-rc.1.2",
        "1.0.0--rc",
        "1.0.0-rc-1",
        "1.0.0-.1",
        "1.0.0-ALPHAS",
        "a.b.c",
        "1.0.x",
        "1.0.0-rc.+1",
        "99999999999999999999.0.0",
    };
    for(const char *text : cases) {
        try {
            const version read = version::from_string(text);
            ADD_FAILURE() << '"' << text << "\" read as " << read.to_string();
        }
        catch(const std::invalid_argument &error) {
            EXPECT_STREQ(error.what(), "semver::version::from_string invalid version.") << text;
        }
    }
}

// The first 10 characters are "1.2.3-rc.4"; with 9 the view ends at "rc." and is malformed,
// although the digit follows in memory. Reading past the view's end would therefore show up in
// either line.
TEST(Semver, ReadsOnlyTheGivenCharacters) {
    const std::string text = "1.2.3-rc.4 and more";
    EXPECT_EQ(version::from_string(std::string_view(text).substr(0, 10)), (version{1, 2, 3, prerelease::rc, 4}));
    EXPECT_THROW(version::from_string(std::string_view(text).substr(0, 9)), std::invalid_argument);
    EXPECT_THROW(version::from_string(std::string_view()), std::invalid_argument);
}

TEST(Semver, DefaultsToZeroPointOneAndWritesItsText) {
    EXPECT_EQ(version{}, (version{0, 1, 0, prerelease::none, std::nullopt}));
    const struct {
        version value;
        const char *text;
    } cases[] = {
        {version{}, "0.1.0"},
        {{1, 1, 0, prerelease::rc, 1}, "1.1.0-rc.1"},
        {{2, 0, 0, prerelease::alpha, 0}, "2.0.0-alpha.0"},
        {{1, 0, 0, prerelease::beta, std::nullopt}, "1.0.0-beta"},
        {{65535, 65535, 65535, prerelease::none, std::nullopt}, "65535.65535.65535"},
    };
    for(const auto &c : cases) {
        EXPECT_EQ(c.value.to_string(), c.text);
        EXPECT_EQ(version::from_string(c.value.to_string()), c.value) << c.text;
    }
}

// A prerelease ranks below its release, one without a number below the same one with .0, and
// numbers compare as numbers, so alpha.10 follows alpha.1 and 10.0.0 follows 2.0.0.
TEST(Semver, OrdersByPrecedence) {
    // Each text ranks strictly below the next.
    const char *const ascending[] = {
        "0.1.0",          "0.1.1",      "0.2.0",        "1.0.0-alpha", "1.0.0-alpha.0", "1.0.0-alpha.1",
        "1.0.0-alpha.10", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-rc",    "1.0.0-rc.1",    "1.0.0",
        "1.0.1-alpha",    "1.0.1",      "1.10.0",       "2.0.0",       "10.0.0",
    };
    // Stops one short of the end because each step also reads the next entry.
    for(std::size_t i = 0; i + 1 < std::size(ascending); i++) {
        const version lower = version::from_string(ascending[i]);
        const version higher = version::from_string(ascending[i + 1]);
        EXPECT_LT(lower, higher) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_NE(lower, higher);
        EXPECT_FALSE(higher < lower);
    }
    EXPECT_EQ(version::from_string("1.0.0-RC.01"), version::from_string("1.0.0-rc.1"));
}

TEST(PluginMetadata, DefaultsToAnIncompatibleTargetApi) {
    const Vornelt::PluginMetadata metadata;
    EXPECT_TRUE(metadata.name.empty());
    EXPECT_TRUE(metadata.author.empty());
    EXPECT_EQ(metadata.version, version{});
    EXPECT_EQ(metadata.target_api.to_string(), "0.1.0");
    EXPECT_FALSE(metadata.reloadable);
}

} // namespace
