// The search of byte patterns: the code section of a module, Horspool's scan, the plain scan and the
// search of many patterns at once, all against a naive reference; patterns as text; signatures in
// this executable's own code.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <vornelt/memory/code_finder.hpp>
#include <vornelt/memory/code_write.hpp>
#include <vornelt/memory/signature.hpp>

#include "memory/pattern_set_search.hpp"
#include "memory/pattern_text.hpp"
#include "memory/signature_registry.hpp"
#include "signature_test_support.hpp"
#include "synthetic_pe_image.hpp"

using namespace Vornelt::Memory;
using namespace VorneltTest;

namespace {

using Pattern = std::vector<std::int16_t>;
using Offsets = std::vector<std::uint32_t>;

/// Every start position where the pattern matches, tried one by one.
Offsets naive_matches(const Pattern &pattern, std::span<const std::byte> bytes) {
    Offsets offsets;
    // Adding the pattern's size to the start, rather than subtracting it from the byte count,
    // avoids an unsigned wrap when the pattern is longer than the bytes. An empty pattern matches
    // nowhere, which is the result the real searches are held to.
    for(std::size_t start = 0; !pattern.empty() && start + pattern.size() <= bytes.size(); ++start) {
        bool match = true;
        for(std::size_t index = 0; index < pattern.size() && match; ++index) {
            const std::int16_t cell = pattern[index];
            // Only -1 is a wildcard. Bytes widen to 0 to 255, so a cell such as 256 or -2 can
            // equal none of them.
            match = cell == -1 || cell == static_cast<std::int16_t>(bytes[start + index]);
        }
        if(match) {
            // The scan moves on by one position after a match, so overlapping matches are all
            // listed, in ascending order; the comparisons below depend on both.
            offsets.push_back(static_cast<std::uint32_t>(start));
        }
    }
    return offsets;
}

/// The matches of the code finder in the image's code section, as offsets into it.
Offsets code_finder_matches(const SyntheticPeImage &image, const Pattern &pattern) {
    CodeFinder finder(image.base(), pattern.data(), static_cast<std::uint32_t>(pattern.size()));
    Offsets offsets;
    for(std::uint32_t address : finder.find()) {
        // find() gives absolute 32-bit addresses, and subtracting the start of section 0 makes
        // them comparable with naive_matches. This holds only for images whose first section is
        // the code section, as in the tests that use this helper.
        offsets.push_back(address - static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(image.section(0))));
    }
    return offsets;
}

// Runs one search for the whole set. The tests compare entry i of the result with pattern i, so a
// pattern without matches must still yield its own empty list.
std::vector<Offsets> set_search_matches(const std::vector<Pattern> &patterns, std::span<const std::byte> bytes) {
    std::vector<PatternCells> views(patterns.begin(), patterns.end());
    return PatternSetSearch(views).find_all(bytes);
}

std::string text_of(const Pattern &pattern) {
    std::string text;
    for(std::int16_t cell : pattern) {
        text += cell == -1 ? "?? " : fmt::format("{:02X} ", static_cast<std::uint16_t>(cell));
    }
    return text;
}

/// Code-like bytes without the values 0x8B and 0xAA, so that the tests place each of those themselves.
std::vector<std::byte> random_bytes(std::size_t count, unsigned seed) {
    // std::mt19937 gives the same sequence for the same seed on every run, so the match counts
    // that the tests expect stay fixed.
    std::mt19937 random(seed);
    std::vector<std::byte> bytes(count);
    for(std::byte &byte : bytes) {
        auto value = static_cast<std::uint8_t>(random() % 7 == 0 ? 0x00 : random() % 256);
        if(value == 0x8B || value == 0xAA) {
            // The replacement is neither of the two reserved values, so a match on 8B or AA can
            // come only from bytes that a test has put there.
            value = 0x8C;
        }
        byte = std::byte{value};
    }
    return bytes;
}

// Writes to section 0 without a bounds check; the caller keeps the offset plus the number of bytes
// within the mapped size.
void put(SyntheticPeImage &image, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
    std::size_t index = offset;
    for(std::uint8_t byte : bytes) {
        image.section(0)[index++] = std::byte{byte};
    }
}

} // namespace

TEST(CodeSection, IsTheFirstExecutableSectionOfAModuleThatStartsWithMZ) {
    SyntheticPeImage image({{0x1000, 0x1000, SyntheticPeImage::data},
                            {0x1000, 0x1000, SyntheticPeImage::code},
                            {0x1000, 0x1000, SyntheticPeImage::code}});
    // The data section in front is skipped, and of the two code sections the first one, with
    // header index 1, is returned.
    EXPECT_EQ(static_cast<const void *>(CodeFinder::GetSection(image.base())), image.section_header(1));

    SyntheticPeImage no_code({{0x1000, 0x1000, SyntheticPeImage::data}});
    EXPECT_EQ(CodeFinder::GetSection(no_code.base()), nullptr);

    SyntheticPeImage no_signature({{0x1000, 0x1000, SyntheticPeImage::code}}, false);
    EXPECT_EQ(CodeFinder::GetSection(no_signature.base()), nullptr);
    const std::int16_t zero[] = {0x00, 0x00};
    // A module without a code section is answered with null, the same as a pattern that is not
    // found, and not with an exception.
    EXPECT_EQ(FindCode(no_signature.base(), zero, 2, 0), nullptr);
}

TEST(CodeSection, TheScanReadsNoMoreThanIsMapped) {
    // The raw data runs past the mapped pages, where nothing is committed: a scan that read there
    // would fault. A pattern that ends with the last mapped byte is found by every scan.
    SyntheticPeImage oversized({{0x1800, 0x3000, SyntheticPeImage::code}});
    // The virtual size 0x1800 is rounded up to whole pages of 0x1000, which gives 0x2000 mapped
    // bytes, while the raw size claims 0x3000.
    ASSERT_EQ(oversized.mapped_size(0), 0x2000U);
    put(oversized, 0x2000 - 4, {0xAA, 0x8B, 0x0D, 0xAA});
    // One pattern has no wildcard and the other has one, because CodeFinder uses a different scan
    // for each and both need the bound. The match starts at 0x1FFC and its last byte is at 0x1FFF.
    for(const Pattern &pattern : {Pattern{0xAA, 0x8B, 0x0D, 0xAA}, Pattern{0xAA, 0x8B, W, 0xAA}}) {
        EXPECT_EQ(code_finder_matches(oversized, pattern), Offsets{0x2000 - 4}) << text_of(pattern);
    }
    const std::span<const std::byte> mapped{oversized.section(0), 0x2000};
    // This search takes a span instead of a module, so here the caller sets the bound; the check
    // is that a match touching the end of the span is not lost.
    EXPECT_EQ(set_search_matches({{0xAA, 0x8B, 0x0D, 0xAA}}, mapped), std::vector<Offsets>{{0x2000 - 4}});

    // An ordinary image: the raw size is smaller than the mapped size, and bounds the scan.
    SyntheticPeImage ordinary({{0x1000, 0x800, SyntheticPeImage::code}});
    put(ordinary, 0x800 - 2, {0x8B, 0x0D});
    put(ordinary, 0x900, {0xAA, 0xAA});
    EXPECT_EQ(code_finder_matches(ordinary, {0x8B, 0x0D}), Offsets{0x800 - 2});
    // The bytes at 0x900 are mapped and would match, but they lie behind the raw size of 0x800.
    // The pair at 0x7FE, whose second byte is the last raw one, is still found above.
    EXPECT_EQ(code_finder_matches(ordinary, {0xAA, 0xAA}), Offsets{});
}

TEST(PatternScans, AgreeWithTheNaiveReference) {
    constexpr std::uint32_t size = 0x3000;
    SyntheticPeImage image({{size, size, SyntheticPeImage::code}});
    const std::vector<std::byte> bytes = random_bytes(size, 7);
    image.put(0, 0, bytes.data(), size);
    put(image, 0x100, {0x8B, 0x0D});                   // the only 8B byte
    put(image, 0x200, {0xAA, 0xAA, 0xAA, 0xAA});       // overlapping matches
    put(image, 0x400, {0x11, 0x22, 0x33, 0x44, 0x55}); // twice
    put(image, 0x900, {0x11, 0x22, 0x33, 0x44, 0x55});
    put(image, size - 3, {0xAA, 0x05, 0xAA}); // at the very end
    const std::span<const std::byte> section{image.section(0), size};

    const struct {
        const char *name;
        Pattern pattern;
        std::size_t expected_matches;
    } cases[] = {
        {"8B 0D, without wildcards", {0x8B, 0x0D}, 1},
        {"8B ??, the same single match", {0x8B, W}, 1},
        {"overlapping matches", {0xAA, 0xAA}, 3},
        {"overlapping matches with a wildcard", {0xAA, W, 0xAA}, 3},
        {"twice", {0x11, 0x22, 0x33, 0x44, 0x55}, 2},
        {"twice, with wildcards", {0x11, W, W, 0x44, 0x55}, 2},
        {"at the section's end", {0xAA, 0x05, 0xAA}, 1},
        {"at the section's end, with a wildcard", {0xAA, W, 0xAA}, 3},
        {"no match", {0x8B, 0x0D, 0xAA}, 0},
        {"no match, with a wildcard", {0x8B, W, 0xAA, 0xAA}, 0},
        {"a single byte", {0x8B}, 1},
        {"single bytes between wildcards", {0x8B, W, W, W, 0xAA}, 0},
        {"longer than the section", Pattern(size + 1, 0x00), 0},
        {"no cells", {}, 0},
        {"wildcards only", {W, W, W}, size - 2},
    };
    std::vector<Pattern> patterns;
    for(const auto &entry : cases) {
        patterns.push_back(entry.pattern);
    }
    // All the patterns go into one search, including the empty one and the one longer than the
    // section, so this also shows that such patterns do not disturb the results of their
    // neighbours.
    const std::vector<Offsets> together = set_search_matches(patterns, section);
    for(std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].name);
        const Offsets expected = naive_matches(cases[index].pattern, section);
        // The reference is checked against a count worked out by hand before the searches are
        // checked against it; otherwise a mistake in naive_matches, or a chance match in the
        // random bytes, could go unnoticed.
        EXPECT_EQ(expected.size(), cases[index].expected_matches);
        EXPECT_EQ(code_finder_matches(image, cases[index].pattern), expected);
        EXPECT_EQ(together[index], expected);
    }

    // The match with each index, lowest first.
    const Pattern twice = {0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(FindCode(image.base(), twice.data(), 5, 0), image.section(0) + 0x400);
    EXPECT_EQ(FindCode(image.base(), twice.data(), 5, 1), image.section(0) + 0x900);
    // The index counts from 0, so with two matches the index 2 is the first one past the end and
    // gives null.
    EXPECT_EQ(FindCode(image.base(), twice.data(), 5, 2), nullptr);
}

TEST(PatternScans, ManyPatternsAtOnceFindWhatEachFindsAlone) {
    // Real code (this executable's), and patterns cut from it with wildcards of every shape: long
    // and short fixed runs, single fixed bytes, changed bytes that match nowhere, wildcards only.
    const auto *module = reinterpret_cast<const std::byte *>(GetModuleHandleA(nullptr));
    const IMAGE_SECTION_HEADER *header = CodeFinder::GetSection(module);
    ASSERT_NE(header, nullptr);
    // The size is capped at 0x20000 bytes because the naive reference tries every position for
    // each of the 400 patterns. SizeOfRawData is the lower bound when the code is smaller.
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(header->SizeOfRawData, 0x20000));
    SyntheticPeImage image({{size, size, SyntheticPeImage::code}});
    // VirtualAddress is relative to the module's base, so the sum is the section as loaded.
    // Copying it into an image of its own gives all three searches the same bytes.
    image.put(0, 0, module + header->VirtualAddress, size);
    const std::span<const std::byte> section{image.section(0), size};

    std::mt19937 random(11);
    // The first two patterns consist of wildcards only and match at every position where they fit,
    // so they have no fixed byte that a search could look for.
    std::vector<Pattern> patterns = {{W}, {W, W, W}};
    while(patterns.size() < 400) {
        const std::uint32_t length = 1 + random() % 24;
        // The start is at most size - length - 1, so the cut stays inside the section. Each call
        // of random() shifts all later ones: adding or reordering a call changes every pattern
        // after it.
        const std::uint32_t start = random() % (size - length);
        Pattern pattern;
        for(std::uint32_t index = 0; index < length; ++index) {
            pattern.push_back(static_cast<std::int16_t>(section[start + index]));
        }
        switch(random() % 5) {
        case 0:
            break;
        case 1: // 32-bit operands
            for(std::uint32_t operands = 1 + random() % 2; operands > 0 && length > 4; --operands) {
                // The start is at most length - 4, so the four cells fit. Two operands may
                // overlap, and in a row of five cells they can cover all of it, leaving another
                // pattern of wildcards only.
                std::fill_n(pattern.begin() + random() % (length - 3), 4, W);
            }
            break;
        case 2: // single fixed bytes
            // The even cells stay fixed, so a row of five keeps cells 0, 2 and 4 and has no two
            // fixed cells side by side.
            for(std::uint32_t index = 1; index < length; index += 2) {
                pattern[index] = W;
            }
            break;
        case 3:
            for(std::int16_t &cell : pattern) {
                cell = random() % 3 == 0 ? W : cell;
            }
            break;
        default: // most likely found nowhere
            // The new value can equal the old one, or the changed row can occur elsewhere, so no
            // absence is assumed here: the naive reference decides what is expected.
            pattern[random() % length] = static_cast<std::int16_t>(random() % 256);
            break;
        }
        patterns.push_back(std::move(pattern));
    }

    const std::vector<Offsets> together = set_search_matches(patterns, section);
    std::size_t found = 0;
    for(std::size_t index = 0; index < patterns.size(); ++index) {
        const Offsets expected = naive_matches(patterns[index], section);
        ASSERT_EQ(together[index], expected) << text_of(patterns[index]);
        ASSERT_EQ(code_finder_matches(image, patterns[index]), expected) << text_of(patterns[index]);
        found += expected.empty() ? 0 : 1;
    }
    // Keeps the comparison from passing on mostly empty results. Four of the five shapes still
    // match where they were cut, which is about 318 of the 398 random patterns, and the two
    // wildcard patterns match as well.
    EXPECT_GT(found, 300U);
}

TEST(PatternScans, EveryPlanFindsWhatEachPatternFindsAlone) {
    // Sets of patterns cut from bytes in which every gram is rare, each set of one shape, so that the
    // search reads the bytes at strides from 1 to 8 and anchors on each kind of gram. Matches at the first
    // and the last bytes are among them; repeated pieces give patterns several matches.
    constexpr std::uint32_t size = 0x40000;
    std::vector<std::byte> bytes = random_bytes(size, 17);
    for(std::uint32_t copy = 0; copy < 64; ++copy) {
        // The sources lie below 0x4000 and the targets start at 0x20000, so no copy overwrites a
        // later source. The last target ends at 0x3F840, inside the 0x40000 bytes, and leaves the
        // final bytes as generated.
        std::copy_n(bytes.begin() + copy * 0x100, 0x40, bytes.begin() + size / 2 + copy * 0x800);
    }
    const std::span<const std::byte> section{bytes};
    const auto cut = [&](std::uint32_t start, std::uint32_t length) {
        Pattern pattern;
        for(std::uint32_t index = 0; index < length; ++index) {
            pattern.push_back(static_cast<std::int16_t>(section[start + index]));
        }
        return pattern;
    };
    struct Shape {
        const char *name;
        std::uint32_t shortest;
        std::uint32_t longest;
        // A plain function pointer is enough because the lambdas below capture nothing; the
        // generator is passed in, so all shapes draw from one sequence.
        void (*wildcards)(Pattern &, std::mt19937 &);
    };
    const Shape shapes[] = {
        {"fixed runs of 12 to 24", 12, 24, [](Pattern &, std::mt19937 &) {}},
        {"rows with a 32-bit operand", 10, 16,
         [](Pattern &pattern, std::mt19937 &random) {
             // The operand starts between cell 1 and cell size - 5, so the first and the last cell
             // always stay fixed. In a row of 10 it covers at most cells 5 to 8.
             std::fill_n(pattern.begin() + 1 + random() % (pattern.size() - 5), 4, W);
         }},
        {"rows with two 32-bit operands", 14, 20,
         [](Pattern &pattern, std::mt19937 &) {
             std::fill_n(pattern.begin() + 1, 4, W);
             // With cells 1 to 4 and 8 to 11 as wildcards, cell 0, cells 5 to 7 and those from 12
             // on stay fixed; the shortest row of 14 still ends in a fixed pair.
             std::fill_n(pattern.begin() + 8, 4, W);
         }},
        {"every other cell a wildcard", 6, 12,
         [](Pattern &pattern, std::mt19937 &random) {
             for(std::uint32_t index = random() % 2; index < pattern.size(); index += 2) {
                 pattern[index] = W;
             }
             // On a wildcard this joins its neighbours into a run of three fixed cells; on a fixed
             // cell it replaces the byte, and the row may then match nowhere.
             pattern[random() % pattern.size()] = 0x90;
         }},
        {"pairs among wildcards", 8, 16,
         [](Pattern &pattern, std::mt19937 &) {
             for(std::uint32_t index = 2; index < pattern.size(); index += 4) {
                 pattern[index] = W;
                 // Fixed pairs remain at cells 0 and 1, 4 and 5, and so on. In a row of 11 the
                 // last index is 10 and has no right neighbour, so the same cell is written again
                 // instead of one past the end.
                 pattern[index + 1 < pattern.size() ? index + 1 : index] = W;
             }
         }},
    };
    std::mt19937 random(23);
    std::vector<std::uint32_t> strides;
    for(const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        // These two stay without wildcards and at fixed places, the first and the last bytes of
        // the section, so that the checks after the loop know where their matches must be.
        std::vector<Pattern> patterns = {cut(0, shape.shortest), cut(size - shape.shortest, shape.shortest)};
        while(patterns.size() < 120) {
            const std::uint32_t length = shape.shortest + random() % (shape.longest - shape.shortest + 1);
            Pattern pattern = cut(random() % (size - length), length);
            shape.wildcards(pattern, random);
            patterns.push_back(std::move(pattern));
        }
        std::vector<PatternCells> views(patterns.begin(), patterns.end());
        const PatternSetSearch search(views);
        // The stride is taken from the plan for the same bytes that find_all then searches, one
        // value for each shape.
        strides.push_back(search.plan(section).stride);
        const std::vector<Offsets> together = search.find_all(section);
        for(std::size_t index = 0; index < patterns.size(); ++index) {
            ASSERT_EQ(together[index], naive_matches(patterns[index], section)) << text_of(patterns[index]);
        }
        // Offsets are listed lowest first, so the match at the very start must come first. Pattern
        // 0 also lies in a repeated piece and matches again at 0x20000.
        EXPECT_EQ(together[0].front(), 0U);
        EXPECT_EQ(together[1].back(), size - shape.shortest);
    }
    // These two checks guard the coverage of the test, not the results: if every shape led to the
    // same stride, the comparisons above would still pass while trying only one way of reading.
    EXPECT_GT(*std::max_element(strides.begin(), strides.end()), 2U) << "a wide stride was tried";
    EXPECT_EQ(*std::min_element(strides.begin(), strides.end()), 1U) << "and every position read";
}

TEST_F(SignatureTest, EachInvalidCellShowsABoxAndMatchesNoByte) {
    // 256 is just above the largest byte value, so this one cell is invalid while its neighbours
    // are ordinary; one box is expected for it.
    const std::int16_t one_invalid[] = {0xB8, 256, 0xDE};
    EXPECT_EQ(FindCode(GetModuleHandleA(nullptr), one_invalid, 3, 0), nullptr);
    EXPECT_EQ(new_boxes(), invalid_signature_boxes(1));

    // Without wildcards (Horspool's scan) and with them (the plain scan).
    for(const Pattern &pattern : {Pattern{0xB8, 0x11, -2, 0x7FFF}, Pattern{0xB8, W, -2, 0x7FFF}}) {
        // The transcript keeps growing, so its length is noted before the finder is made, and only
        // the text added after that is compared. Both -2 and 0x7FFF are invalid, hence two boxes;
        // the wildcard cell causes none.
        const std::size_t seen = read_text_file(transcript_path_).size();
        CodeFinder finder(GetModuleHandleA(nullptr), pattern.data(), 4);
        EXPECT_TRUE(finder.find().empty());
        EXPECT_EQ(read_text_file(transcript_path_).substr(seen), invalid_signature_boxes(2)) << text_of(pattern);
    }
}

TEST(PatternText, GivesCellsOrFailsAsStoiDoes) {
    EXPECT_EQ(parse_pattern_text("8B0D??"), (Pattern{0x8B, 0x0D, -1}));
    EXPECT_EQ(parse_pattern_text("ff00"), (Pattern{0xFF, 0x00}));
    EXPECT_EQ(parse_pattern_text("7G-1"), (Pattern{0x07, -1})); // trailing characters are ignored
    EXPECT_EQ(parse_pattern_text(""), Pattern{});

    try {
        parse_pattern_text("8B0");
        ADD_FAILURE() << "an odd length was accepted";
    }
    catch(const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Invalid signature 8B0");
    }
    // The three texts have even lengths, so they pass the length check and fail in the conversion,
    // with a different exception type. "8BG1" shows that a good first pair does not help, and "?1"
    // that a single question mark is no wildcard.
    for(const char *text : {"ZZ", "8BG1", "?1"}) {
        try {
            parse_pattern_text(text);
            ADD_FAILURE() << text << " was accepted";
        }
        catch(const std::invalid_argument &error) {
            EXPECT_STREQ(error.what(), "stoi") << text;
        }
    }
}

TEST(Signature, IsFoundInTheGameExecutableWithItsOffsetAndSavedBytes) {
    // The count is taken before the first search, so that the comparison at the end covers all the
    // searches in this test, the failing ones included.
    const std::size_t registered = signature_registry().signatures.size();
    const Signature whole = find_signature("code", code_pattern, 17, 0);
    EXPECT_EQ(whole.name(), "code");
    EXPECT_EQ(whole.data(), fixture_signature_code);
    EXPECT_EQ(whole.saved_bytes(), std::vector<std::byte>(fixture_signature_code, fixture_signature_code + 17));

    const Signature inside = find_signature("inside", code_pattern_with_wildcards, 9, 5);
    EXPECT_EQ(inside.data(), fixture_signature_code + 5);
    // The saved bytes run from the offset to the end of the pattern: with 9 cells and offset 5
    // these are the 4 bytes at 5 to 8.
    EXPECT_EQ(inside.saved_bytes(), std::vector<std::byte>(fixture_signature_code + 5, fixture_signature_code + 9));

    const Signature past = find_signature("past", code_pattern, 17, 17);
    EXPECT_EQ(past.data(), fixture_signature_code + 17);
    EXPECT_TRUE(past.saved_bytes().empty());
    // An offset equal to the pattern's length is still allowed and saves nothing, as above; one
    // more, 18 for 17 cells, is refused.
    EXPECT_THROW(find_signature("beyond", code_pattern, 17, 18), std::length_error);

    const Signature from_text = find_signature("text", std::string("B9??B1E50C90C3"), 1);
    EXPECT_EQ(from_text.data(), fixture_signature_twice + 1);

    // An empty text is a valid pattern without cells, so it fails as a signature that was not
    // found, just like the absent one, and not as a malformed text.
    for(const auto &search : {std::function<void()>([] { find_signature("missing", absent_pattern, 12, 0); }),
                              std::function<void()>([] { find_signature("empty", std::string(), 0); })}) {
        try {
            search();
            ADD_FAILURE() << "found";
        }
        catch(const std::runtime_error &error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("Could not find signature ")) << error.what();
        }
    }
    EXPECT_THROW(find_signature(nullptr, code_pattern, 17, 0), std::invalid_argument);
    // A plugin's signatures stay its own.
    EXPECT_EQ(signature_registry().signatures.size(), registered);
}

TEST(Signature, RestoreWritesTheSavedBytesBackUnderTheProtectionRule) {
    // The signature has to be found before the code is changed, because the search needs the
    // original bytes and saves them then: 5 bytes, from offset 2 to the end of the 7 cells.
    const Signature signature = find_signature("twice", twice_pattern, 7, 2);
    // All 7 bytes are kept for the comparison, so a restore that wrote to the two bytes in front
    // of the offset would be noticed too.
    const std::vector<std::byte> original(fixture_signature_twice, fixture_signature_twice + 7);
    MEMORY_BASIC_INFORMATION before{};
    VirtualQuery(fixture_signature_twice, &before, sizeof(before));
    const std::uint16_t nops[] = {0x90, 0x90, 0x90, 0x90, 0x90};
    write_code(fixture_signature_twice + 2, nops, 5);
    // Makes sure that the write took effect; without it, a restore that does nothing would pass
    // the next comparison.
    ASSERT_NE(std::vector<std::byte>(fixture_signature_twice, fixture_signature_twice + 7), original);

    signature.restore();
    EXPECT_EQ(std::vector<std::byte>(fixture_signature_twice, fixture_signature_twice + 7), original);
    MEMORY_BASIC_INFORMATION after{};
    VirtualQuery(fixture_signature_twice, &after, sizeof(after));
    EXPECT_EQ(after.Protect, before.Protect);
    // Equality alone would also hold if the page had been writable and executable from the start,
    // so this rules that case out.
    EXPECT_NE(after.Protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
}
