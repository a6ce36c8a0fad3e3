// The map caches over map files that the map file writer lays out: a secondary map's tag data is
// checked before anything follows an address in it, and its tags are imported into a virtual tag data
// that holds a loaded map's tag array, with their handles, paths, trees and file offsets moved.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>

#include "engine/tag_definitions/tag_definitions.hpp"
#include "engine/tag_definitions/tag_walk_actions.hpp"
#include "features/tag_importing/map_cache.hpp"
#include "features/tag_importing/tag_data_importing_state.hpp"
#include "memory/reserved_pages.hpp"
#include "map_files.hpp"
#include "runtime_error_of.hpp"
#include "standin_runner.hpp"

namespace {

using namespace Vornelt;
using namespace Vornelt::Engine::TagDefinitions;
using Engine::ResourceHandle;
using Engine::Tag;
using Features::ImportBases;
using Features::MapCache;
using Features::SecondaryMapCache;
using Features::VirtualTagData;
using VorneltTest::map_file;

// The tests compare this value with two different things: the handle that a refused import returns
// or that a cleared reference holds, and the data word of a tag without data, which is then no
// address to read from.
constexpr std::uint32_t none = 0xFFFFFFFF;

/// The main logger's lines go to a file of the test.
class LogFile {
public:
    // The logger is an object shared with the framework, so constructing a LogFile redirects
    // everything it writes from then on. Build it before the import whose warnings a test looks
    // for. The fresh directory keeps lines of other tests out of the text.
    LogFile() : path_(VorneltTest::fresh_test_directory("log") / "vornelt.log") {
        logger.mute_ingame(true);
        logger.set_file_impl(get_vornelt_module(), path_, false);
    }
    // The file is read anew on each call, so the text includes whatever was logged up to that
    // moment. Carriage returns are dropped so that expected text can use plain line feeds whatever
    // line ending the file has.
    std::string text() const {
        std::string text = VorneltTest::read_text_file(path_);
        std::erase(text, '\r');
        return text;
    }
    // A line matches anywhere in the text, so an expectation may give just the middle or the
    // beginning of a message. A text that two maps could both log must therefore name its map.
    bool has(const std::string &line) const { return text().find(line) != std::string::npos; }

private:
    std::filesystem::path path_;
};

/// The tag array of the map that the game loaded, as its file holds it.
struct LoadedMap {
    // The object owns the bytes that tags() points into. It has to outlive every use of that
    // pointer, and tests may edit the buffer to make the loaded map claim something its file does
    // not.
    explicit LoadedMap(const std::string &name) : tag_data(VorneltTest::read_tag_data(map_file(name))) {}
    // The array is taken to start directly behind the 40-byte tag data header. The array address
    // stored in the header is not followed, as it means a place in the game's memory and not in
    // this vector.
    const Tag *tags() const { return reinterpret_cast<const Tag *>(tag_data.data() + 40); }
    // The count is read from byte 0xC of the buffer on each call, so it follows a test that writes
    // another count there. Copying the bytes out avoids reading the buffer through a pointer of
    // another type.
    std::uint32_t count() const {
        std::uint32_t count;
        std::memcpy(&count, tag_data.data() + 0xC, sizeof(count));
        return count;
    }
    std::vector<std::byte> tag_data;
};

// Path and class are both needed to pick an entry: in the armory a weapon and its model are both
// called weapons\gun\gun. The entry's path is still an address of the map, hence text_at. The
// result refers to the cache's own array, whose entry addresses load_tag expects.
Tag &entry_of(SecondaryMapCache &cache, std::string_view path, Engine::TagClassInt tag_class) {
    for(Tag &entry : cache.tags()) {
        if(entry.primary_class == tag_class && cache.text_at(entry.path) == path) {
            return entry;
        }
    }
    // A misspelled path in a test ends here with the path in the message, instead of handing
    // load_tag an entry that was never asked for.
    throw std::runtime_error("no tag " + std::string(path));
}

// Looks a copy up by its full handle, index and id together, so a handle with the right index but
// a wrong id finds nothing. The reference points into the virtual tag array and lives as long as
// that does.
const Tag &copy_of(const VirtualTagData &virtual_tag_data, ResourceHandle handle) {
    for(const Tag &tag : virtual_tag_data.tags) {
        if(tag.handle == handle) {
            return tag;
        }
    }
    throw std::runtime_error("no copy");
}

// Reads the tag's data as the structure S without checking the tag's class: the caller has to name
// the structure that belongs to it. The data must be a real address, so this must not be used on a
// tag whose data word is null or 0xFFFFFFFF.
template <typename S>
S &root(const Tag &tag) {
    return *reinterpret_cast<S *>(tag.data);
}

// A std::string must not be built from a null pointer. An entry without a path therefore gives a
// visible placeholder, and a comparison fails with a readable message instead of crashing.
std::string path_of(const Tag &tag) {
    return tag.path != nullptr ? tag.path : "(none)";
}

// The bases of a secondary map behind a loaded map of 1000 bytes with 100 bytes of model data and
// vertex data of 32 bytes.
constexpr ImportBases bases{1000, 100, 32};

// -- the check of a secondary map ------------------------------------------------------------------------

TEST(SecondaryMapCache, RefusesAMapThatIsNoSoundMapOfThisGame) {
    // The four bytes written to tiny.map make a file that exists but ends inside the header, which
    // has to be told apart from a missing file.
    const auto directory = VorneltTest::fresh_test_directory();
    std::ofstream(directory / "tiny.map", std::ios::binary) << "head";
    // The armory's tag data ends at this address; its broken copies have the same layout.
    const std::string last_word =
        fmt::format("0x{:08X}", 0x40440000 + SecondaryMapCache(map_file("armory")).tag_data_size() - 4);
    struct Case {
        std::filesystem::path file;
        std::vector<std::string> error; // the error's beginning, then texts that follow in it
    };
    // The cases go from the file through its header and tag array to what single tags point at.
    // Several sit right at an edge: 0x4043FFF8 is 8 bytes below the tag data's start at
    // 0x40440000, and the 16-byte blob at the last word has 4 bytes left before the end.
    const Case cases[] = {
        {directory / "missing.map", {"Map file does not exist"}},
        {directory / "tiny.map", {"Map file is shorter than a map header"}},
        {map_file("armory_compressed"), {"Map file is compressed"}},
        {map_file("armory_retail"), {"Map file is not a Halo Custom Edition map"}},
        {map_file("armory_short"), {"Invalid tag data: 1048576 bytes at offset 2048 lie past the end of the file"}},
        {map_file("armory_far_tag_data"), {"Invalid tag data: ", " bytes at offset 2147483647 lie past the end"}},
        {map_file("armory_many_tags"), {"Invalid tag data: the tag array of 100000 tags lies outside the tag data"}},
        {map_file("armory_path_outside"),
         {"Invalid tag data: tag #2: its path at 0x41B40000 of 1 bytes lies outside the tag data"}},
        {map_file("armory_path_open"),
         {"Invalid tag data: tag #12: its path at " + last_word + " does not end inside"}},
        // 0x20000000 elements of 8 bytes: the size wraps to 0 in 32 bits.
        {map_file("armory_block_outside"),
         {"Invalid tag data: tag weapons\\gun\\gun: its block at ", " of 4294967296 bytes lies outside"}},
        {map_file("armory_blob_outside"),
         {"Invalid tag data: tag weapons\\gun\\bitmaps\\gun: its data blob at " + last_word +
          " of 16 bytes lies outside"}},
        {map_file("armory_dependency_path_outside"),
         {"Invalid tag data: tag weapons\\gun\\gun: its dependency path at 0x4043FFF8 of 1 bytes lies outside"}},
        {map_file("armory_root_outside"),
         {"Invalid tag data: tag weapons\\gun\\gun: its root structure at ", " of 232 bytes lies outside"}},
        {map_file("armory_overlap"),
         {"Invalid tag data: tag weapons\\gun\\chain_b: its root structure at 0x",
          " of 12 bytes overlaps other tag data"}},
        {map_file("armory_path_in_structure"),
         {"Invalid tag data: tag #12: its path at 0x", " overlaps a structure of the tag data"}},
    };
    // Messages hold addresses that depend on how the map was laid out, so a case gives the fixed
    // texts around them. The first must be the exact beginning, and the later ones must follow in
    // the given order.
    for(const Case &c : cases) {
        // Constructing the cache is all that the lambda does, so a broken map has to be refused by
        // the constructor itself, before any caller can reach its tags.
        const std::string error = VorneltTest::runtime_error_of([&] { SecondaryMapCache cache(c.file); });
        EXPECT_EQ(error.substr(0, c.error[0].size()), c.error[0]) << c.file;
        std::size_t at = c.error[0].size();
        for(std::size_t part = 1; part < c.error.size(); part++) {
            // The search goes on from the last match, which is what enforces the order. Once a
            // text is missing, the position is npos, and a search from there finds nothing either,
            // so the remaining texts of the case fail too.
            at = error.find(c.error[part], at);
            EXPECT_NE(at, std::string::npos) << error;
        }
    }
}

// The counterpart of the refusals: null data, a data word of 0xFFFFFFFF and classes that cannot be
// imported are no reason to refuse a map. They matter when a tag is imported, not when the map is
// opened.
TEST(SecondaryMapCache, TakesASoundMapWithTagsWithoutDataAndTagsItCannotImport) {
    SecondaryMapCache armory(map_file("armory"));
    EXPECT_EQ(armory.name, "armory");
    EXPECT_EQ(armory.tag_count(), 13u);
    EXPECT_EQ(armory.header.engine_type, Engine::CACHE_FILE_CUSTOM_EDITION);
    // Nothing is translated before a tag is imported.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(armory.tag_array[2].path) >> 16, 0x4044u);
    // text_at takes the path as the file holds it, an address from 0x40440000 on, so a lookup by
    // name works while the entries are still untranslated.
    EXPECT_EQ(armory.text_at(armory.tag_array[2].path), "weapons\\gun\\gun");
    // Support is decided from the class alone, through a static function that needs no map. The
    // scenario in the armory therefore does not keep the map from being opened.
    EXPECT_FALSE(SecondaryMapCache::tag_class_is_supported(Engine::TAG_CLASS_SCENARIO));
    EXPECT_FALSE(SecondaryMapCache::tag_class_is_supported(Engine::TAG_CLASS_GLOBALS));
    EXPECT_TRUE(SecondaryMapCache::tag_class_is_supported(Engine::TAG_CLASS_WEAPON));
}

// Translation maps an address as the file holds it to the same offset in the cache's buffer. Code
// that walks a tag may meet both kinds of address, so one that already lies in the buffer has to
// come back unchanged, and null has to stay null.
TEST(MapCache, TranslatesAddressesOfItsTagDataBothWays) {
    SecondaryMapCache armory(map_file("armory"));
    const auto *path = reinterpret_cast<const std::byte *>(armory.tag_array[2].path);
    std::byte *translated = armory.translate_address(path);
    EXPECT_TRUE(armory.holds(translated));
    EXPECT_EQ(armory.translate_address(translated), translated) << "a translation translates to itself";
    EXPECT_EQ(armory.translate_address(nullptr), nullptr);
    // This is the first address behind the tag data. Four bytes from end - 4 finish exactly there
    // and are accepted, while five would need one byte more and are refused, so the size counts as
    // well as the start.
    const auto end = reinterpret_cast<const std::byte *>(std::uintptr_t{0x40440000} + armory.tag_data_size());
    EXPECT_EQ(armory.translate_address(end - 4, 4), armory.tag_data.get() + armory.tag_data_size() - 4);
    EXPECT_EQ(VorneltTest::runtime_error_of([&] { armory.translate_address(end - 4, 5); }),
              fmt::format("5 bytes at 0x{:08X} do not lie in the tag data of map armory",
                          reinterpret_cast<std::uintptr_t>(end - 4)));
    // An address a page below the translated path belongs to neither range. The call gives no size
    // and the message speaks of one byte. Only its first nine characters are compared, because the
    // buffer's address differs from run to run.
    EXPECT_EQ(VorneltTest::runtime_error_of([&] { armory.translate_address(translated - 0x1000); }).substr(0, 9),
              "1 bytes a");
}

// The cache combines two sources: the name and file size come from the map file, and the tag data
// from the memory passed in. The comparison over the whole length shows that the content is
// carried over byte for byte.
TEST(MapCache, OfTheLoadedMapCopiesTheGamesTagDataAndRefusesWhatDoesNotFit) {
    LoadedMap base("importing_base");
    auto cache = MapCache::of_loaded_map(map_file("importing_base"), base.tag_data.data());
    EXPECT_EQ(cache->name, "importing_base");
    EXPECT_EQ(cache->tag_count(), 8u);
    EXPECT_EQ(cache->file_size, std::filesystem::file_size(map_file("importing_base")));
    EXPECT_EQ(0, std::memcmp(cache->tag_data.get(), base.tag_data.data(), base.tag_data.size()));
    // The null tag data pointer is harmless in this call because the missing file has to be
    // noticed before the pointer is read.
    EXPECT_EQ(VorneltTest::runtime_error_of(
                  [&] { MapCache::of_loaded_map(map_file("importing_base").parent_path() / "gone.map", nullptr); }),
              "Map file does not exist");
    // The header says more than the tag data region holds: nothing is copied.
    EXPECT_EQ(VorneltTest::runtime_error_of([&] { MapCache::of_loaded_map(map_file("too_large"), nullptr); }),
              "The loaded map's 24117249 bytes of tag data do not fit the tag data region");
}

TEST(MapCache, RefusesATagArrayThatRunsPastTheTagDataByLessThanItsHeader) {
    // One tag more than the tag data holds after its 40-byte header, though not more than its whole size.
    LoadedMap base("importing_base");
    // With 32-byte entries and 1000 bytes of tag data, (1000 - 40) / 32 + 1 is 31. Those 31
    // entries take 992 bytes, which is less than 1000, but behind the header they would end at
    // 1032. A check against the whole size alone would let them through.
    const auto past = static_cast<std::uint32_t>((base.tag_data.size() - 40) / sizeof(Tag) + 1);
    // Confirms the premise of the test: the array must fit the whole size, or the refusal would
    // prove nothing about the header being counted.
    ASSERT_LE(past * sizeof(Tag), base.tag_data.size());
    const std::string error = fmt::format("Invalid tag data: the tag array of {} tags lies outside the tag data", past);
    // The count is changed in memory while the map file stays as it was, so the refusal shows that
    // the count is taken from the tag data passed in.
    std::memcpy(base.tag_data.data() + 0xC, &past, sizeof(past));
    EXPECT_EQ(VorneltTest::runtime_error_of(
                  [&] { MapCache::of_loaded_map(map_file("importing_base"), base.tag_data.data()); }),
              error);

    // A secondary map alike, by a copy of the armory with such a tag count.
    std::string file = VorneltTest::read_text_file(map_file("armory"));
    std::uint32_t offset;
    std::uint32_t size;
    // The file header holds the tag data's offset at 0x10 and its size at 0x14. The tag count is
    // then 0xC bytes behind that offset in the file, where the new value is written below.
    std::memcpy(&offset, file.data() + 0x10, sizeof(offset));
    std::memcpy(&size, file.data() + 0x14, sizeof(size));
    const auto armory_past = static_cast<std::uint32_t>((size - 40) / sizeof(Tag) + 1);
    std::memcpy(file.data() + offset + 0xC, &armory_past, sizeof(armory_past));
    // The altered map is written under a name of its own in a fresh directory, which leaves the
    // shared armory file intact for the other tests.
    const auto copy = VorneltTest::fresh_test_directory() / "armory_past.map";
    std::ofstream(copy, std::ios::binary) << file;
    EXPECT_EQ(VorneltTest::runtime_error_of([&] { SecondaryMapCache cache(copy); }),
              fmt::format("Invalid tag data: the tag array of {} tags lies outside the tag data", armory_past));
}

// The demo edition keeps the same header fields at other offsets. The cache has to read them by
// the edition it is told and offer them in its one common header, so that later code need not know
// which edition is running.
TEST(MapCache, OfTheLoadedMapReadsTheHeaderInTheLayoutOfTheRunningEdition) {
    const std::string file = VorneltTest::read_text_file(map_file("demo_bloodgulch"));
    Engine::MapHeaderDemo demo;
    std::memcpy(&demo, file.data(), sizeof(demo));
    // The offset and size read next decide which bytes are cut out of the file. If the demo
    // structure did not match the file, they would be arbitrary numbers, so the test stops here.
    ASSERT_EQ(demo.engine_type, Engine::CACHE_FILE_DEMO);
    const std::vector<std::byte> tag_data(reinterpret_cast<const std::byte *>(file.data()) + demo.tag_data_offset,
                                          reinterpret_cast<const std::byte *>(file.data()) + demo.tag_data_offset +
                                              demo.tag_data_size);
    // Without the third argument the header is read in the common layout, as the last check of
    // this test does. With it, the fields of the cache's header must equal those read through the
    // demo structure.
    auto cache = MapCache::of_loaded_map(map_file("demo_bloodgulch"), tag_data.data(), Engine::ENGINE_TYPE_DEMO);
    EXPECT_EQ(cache->tag_data_size(), demo.tag_data_size);
    EXPECT_EQ(cache->tag_count(), 3u);
    EXPECT_EQ(cache->header.engine_type, Engine::CACHE_FILE_DEMO);
    EXPECT_EQ(cache->header.tag_data_offset, demo.tag_data_offset);
    EXPECT_STREQ(cache->header.name, "demo_bloodgulch");
    EXPECT_EQ(cache->file_size, file.size());
    EXPECT_EQ(0, std::memcmp(cache->tag_data.get(), tag_data.data(), tag_data.size()));
    // Read in the common layout, the demo's header has no tag data.
    EXPECT_EQ(
        VorneltTest::runtime_error_of([&] { MapCache::of_loaded_map(map_file("demo_bloodgulch"), tag_data.data()); }),
        "Invalid tag data: 0 bytes cannot hold the tag data header");
}

// Imported offsets are shifted by what lies before a map, as if all files stood one behind
// another. The bases must therefore come from real sizes, and everything has to stay within 32
// bits, the width of the offsets in a tag.
TEST(ImportBases, EachSecondaryMapLiesBehindTheLoadedMapAndTheMapsBeforeItByTheirFilesRealSizes) {
    LoadedMap base("importing_base");
    Features::TagDataImportingState state;
    state.loaded_map_cache = MapCache::of_loaded_map(map_file("importing_base"), base.tag_data.data());
    // The first map's header claims a file of almost 4 GiB: its real size counts.
    std::vector<std::shared_ptr<SecondaryMapCache>> maps = {
        std::make_shared<SecondaryMapCache>(map_file("armory_huge_file")),
        std::make_shared<SecondaryMapCache>(map_file("depot"))};
    // The index 1 asks for the bases of the second map, the depot. Its file base is the loaded
    // map's file plus the first secondary map's, and its own size plays no part in that sum.
    const ImportBases second = Features::import_bases(state, maps, 1);
    EXPECT_EQ(second.file_base,
              std::filesystem::file_size(map_file("importing_base")) + std::filesystem::file_size(map_file("armory")));
    // The loaded map has 32 bytes of model data and the armory 16, so the second map's models
    // start at 48. The loaded map's vertex size is passed on unchanged, since triangle offsets are
    // corrected by it later.
    EXPECT_EQ(second.model_base, 32u + 16u);
    EXPECT_EQ(second.loaded_vertex_size, 32u);
    // A header that understates its file counts alike.
    maps[0] = std::make_shared<SecondaryMapCache>(map_file("armory_short_header"));
    // The expected base is the same as before although this header claims too little instead of
    // too much: the two files have the same real length.
    EXPECT_EQ(Features::import_bases(state, maps, 1).file_base, second.file_base);

    // A file that is really almost 4 GiB long (its end a hole of the file system).
    const auto huge = VorneltTest::fresh_test_directory() / "armory_huge.map";
    std::filesystem::copy_file(map_file("armory"), huge);
    // 0xFFFFF000 is 4096 bytes short of 4 GiB. The file fits by itself, but the loaded map's file
    // in front of it pushes its end past the limit, so the sum has to be checked and not just the
    // size of one file.
    std::filesystem::resize_file(huge, 0xFFFFF000);
    maps[0] = std::make_shared<SecondaryMapCache>(huge);
    EXPECT_EQ(VorneltTest::runtime_error_of([&] { Features::import_bases(state, maps, 0); }),
              "map armory_huge: its file offsets would pass 4 GiB");
    // The cache of the huge file is given up before the file is deleted, and the slot is filled
    // again with a plain armory for the last check.
    maps[0].reset();
    std::filesystem::remove(huge);
    // The loaded map's model data leaves no room below 4 GiB for the armory's 16 bytes.
    maps[0] = std::make_shared<SecondaryMapCache>(map_file("armory"));
    // 0xFFFFFFF8 leaves 8 bytes below 4 GiB, and the armory needs 16. The cache built earlier has
    // its own copy of the tag data, so it has to be built again for the changed header to count.
    reinterpret_cast<Engine::TagDataHeader *>(base.tag_data.data())->model_data_size = 0xFFFFFFF8;
    state.loaded_map_cache = MapCache::of_loaded_map(map_file("importing_base"), base.tag_data.data());
    EXPECT_EQ(VorneltTest::runtime_error_of([&] { Features::import_bases(state, maps, 0); }),
              "map armory: its model data offsets would pass 4 GiB");
}

// -- the virtual tag data --------------------------------------------------------------------------------

TEST(VirtualTagData, AppendsWithinItsBlockAndGivesHandlesAfterTheLoadedMapsLast) {
    LoadedMap base("importing_base");
    VirtualTagData data(base.tags(), base.count());
    EXPECT_EQ(data.tags.size(), 8u);
    // A handle holds the id in its upper half and the index in its lower half. The last loaded tag
    // is 0xE17B0007, so the next one is 0xE17C0008, and each further tag adds 0x10001.
    EXPECT_EQ(data.next_handle.handle, 0xE17C0008u) << "the last tag's index and id, each plus one";
    // The mark records the state before anything is appended. Rolling back to it has to undo tags,
    // data and the next handle together, or a failed import would leave gaps in the numbering.
    const VirtualTagData::Mark mark = data.mark();
    const std::byte bytes[3] = {std::byte{1}, std::byte{2}, std::byte{3}};
    std::byte *first = data.append(bytes, 3);
    EXPECT_EQ(first, data.data.get());
    // The text takes four bytes with its terminator. Behind the three bytes appended first this
    // makes 7, so the two pieces lie directly against each other.
    EXPECT_EQ(std::string(data.append_text("abc")), "abc");
    EXPECT_EQ(data.data_size, 7u);
    // The copy gets the next free handle in place of the one its source carries. Index and
    // position in the array agree that way, and the counter moves on by one.
    EXPECT_EQ(data.append_tag(base.tags()[2]).handle.handle, 0xE17C0008u);
    EXPECT_EQ(data.next_handle.handle, 0xE17D0009u);

    // A piece as large as the whole block cannot fit behind the 7 bytes in use. The source is
    // null, so the size has to be checked before any byte is copied.
    EXPECT_EQ(VorneltTest::runtime_error_of([&] { data.append(nullptr, VirtualTagData::data_capacity); }),
              "Tag data buffer overflow");
    EXPECT_EQ(data.data_size, 7u) << "nothing of a piece that does not fit is appended";

    data.roll_back(mark);
    EXPECT_EQ(data.tags.size(), 8u);
    EXPECT_EQ(data.data_size, 0u);
    EXPECT_EQ(data.data[0], std::byte{0}) << "the block is zero-filled again";
    EXPECT_EQ(data.next_handle.handle, 0xE17C0008u);

    // A map without tags: the first appended tag gets the first handle of its own.
    EXPECT_EQ(VirtualTagData(nullptr, 0).next_handle.handle, 0xE1740000u);
}

TEST(VirtualTagData, RefusesAnIndexThatWouldPassSixteenBits) {
    LoadedMap full("importing_base_full");
    VirtualTagData data(full.tags(), full.count());
    // The tags of this map end at index 0xFFFE. The array holds just 8 entries, so it is the index
    // of the next handle that causes the refusal and not the number of entries.
    EXPECT_EQ(data.next_handle.index(), 0xFFFF);
    EXPECT_EQ(VorneltTest::runtime_error_of([&] { data.append_tag(full.tags()[2]); }),
              "The tag array would pass 65535 tags");
    EXPECT_EQ(data.tags.size(), 8u);
}

/// The system's room for a tag array, with memory for no more than its first `limit` bytes.
class ScarceRoom final : public Memory::ReservedPages {
public:
    // Address room for the full capacity is reserved as usual, so the array gets its fixed place.
    // Just the memory behind it is rationed, which lets a test run out of memory at a chosen
    // entry.
    explicit ScarceRoom(std::size_t limit)
        : room_(Memory::reserve_pages(Features::TagArray::capacity * sizeof(Tag))), limit_(limit) {}
    std::byte *data() const noexcept override { return room_->data(); }
    // The size counts from the start of the room, not from the last commit. Beyond the limit the
    // real room is not even asked, and the failure is a false result, since the function must not
    // throw.
    bool commit(std::size_t size) noexcept override { return size <= limit_ && room_->commit(size); }

private:
    std::unique_ptr<Memory::ReservedPages> room_;
    std::size_t limit_;
};

TEST(VirtualTagData, ItsTagArrayStaysWhereItIsUpToTheMostTagsAMapCanHold) {
    LoadedMap base("importing_base");
    VirtualTagData data(base.tags(), base.count());
    // The pointer is kept across all the appends that follow. It stands for the references to
    // entries that an import holds while it adds more tags, which would dangle if the array moved
    // as it grew.
    Tag *const kept = &data.tags[2];
    // The loaded map's tags, then one copy after another up to the most a map can hold.
    while(data.tags.size() < Features::TagArray::capacity) {
        // The source index runs round the loaded map's 8 tags. The new entry has to lie directly
        // behind the previous one, at the array's start plus the new size less one, which shows at
        // each step that nothing has moved.
        Tag &appended = data.append_tag(base.tags()[data.tags.size() % base.count()]);
        ASSERT_EQ(&appended, kept - 2 + data.tags.size() - 1);
    }
    EXPECT_EQ(data.tags.data(), kept - 2);
    EXPECT_EQ(kept->handle, base.tags()[2].handle) << "a kept entry is where it was, as it was";
    // With 65535 entries the last index is 0xFFFE, and it still equals the entry's position.
    EXPECT_EQ(data.tags[0xFFFE].handle.index(), 0xFFFE);
    // This goes to the array itself, past append_tag and its handles. The array keeps the same
    // limit on its own and stays full but unchanged when it refuses.
    EXPECT_EQ(VorneltTest::runtime_error_of([&] { data.tags.append(base.tags(), 1); }),
              "The tag array would pass 65535 tags");
    EXPECT_EQ(data.tags.size(), Features::TagArray::capacity);
}

TEST(VirtualTagData, ATagArrayThatTheSystemHasNoMemoryForRefusesTheAppendCleanly) {
    LoadedMap base("importing_base");
    // One page holds 128 entries: the loaded map's 8 and 120 more.
    VirtualTagData data(base.tags(), base.count(), std::make_unique<ScarceRoom>(4096));
    // The entries are 32 bytes long, so 128 of them fill the 4096 bytes exactly. The last of these
    // appends still succeeds, and the one after it is the first to need another page.
    for(int appended = 0; appended < 120; appended++) {
        data.append_tag(base.tags()[2]);
    }
    // Saved before the failing append: a handle that was used up without an entry would put every
    // later tag at a position that does not match its index.
    const ResourceHandle next = data.next_handle;
    EXPECT_EQ(VorneltTest::runtime_error_of([&] { data.append_tag(base.tags()[2]); }),
              "No memory for another entry of the tag array");
    EXPECT_EQ(data.tags.size(), 128u);
    EXPECT_EQ(data.next_handle, next) << "the handle is not taken";
    EXPECT_EQ(data.tags[127].handle.index(), 127);
    // A loaded map whose own tags find no memory leaves no virtual tag data.
    EXPECT_EQ(VorneltTest::runtime_error_of(
                  [&] { VirtualTagData(base.tags(), base.count(), std::make_unique<ScarceRoom>(64)); }),
              "No memory for another entry of the tag array");
}

// -- importing -------------------------------------------------------------------------------------------

struct Import : ::testing::Test {
    // Members are built in the order they are declared: the log comes first so that it catches
    // whatever the others cause, and the loaded map comes before the virtual tag data that is
    // filled from it. The test framework builds a new fixture for each test, so a test starts with
    // 8 tags.
    LogFile log;
    LoadedMap base{"importing_base"};
    VirtualTagData virtual_tag_data{base.tags(), base.count()};
    SecondaryMapCache armory{map_file("armory")};

    // Without the fatal flag a tag that cannot be imported gives the handle 0xFFFFFFFF, and with
    // it the same tag throws. Tests of both outcomes go through this one helper.
    ResourceHandle load(std::string_view path, Engine::TagClassInt tag_class, bool fatal = false) {
        return armory.load_tag(virtual_tag_data, bases, &entry_of(armory, path, tag_class), fatal);
    }
};

TEST_F(Import, ATagWithWhatItDependsOnGetsHandlesAfterTheLoadedMapsTags) {
    const ResourceHandle gun = load("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
    // The loaded map's 8 tags plus the weapon and the three tags it leads to. The test stops here
    // on another count, because the entries from 8 to 11 are read next, and the log is shown as
    // the likely reason.
    ASSERT_EQ(virtual_tag_data.tags.size(), 12u) << log.text();
    // The weapon first, then what its walk meets: its model, then its predicted bitmap and sound.
    const std::vector<std::pair<std::uint32_t, std::string>> expected = {{0xE17C0008, "weapons\\gun\\gun"},
                                                                         {0xE17D0009, "weapons\\gun\\gun"},
                                                                         {0xE17E000A, "weapons\\gun\\bitmaps\\gun"},
                                                                         {0xE17F000B, "sound\\gun\\fire"}};
    // The expected list is also the order of the walk, so this checks position, handle and path
    // together. An import that found the right tags in another order would give them other
    // handles.
    for(std::size_t index = 0; index < expected.size(); index++) {
        const Tag &copy = virtual_tag_data.tags[8 + index];
        EXPECT_EQ(copy.handle.handle, expected[index].first);
        EXPECT_EQ(path_of(copy), expected[index].second);
        EXPECT_TRUE(virtual_tag_data.holds(copy.path)) << "the path is copied";
        EXPECT_TRUE(virtual_tag_data.holds(copy.data, 1)) << "the data is copied";
    }
    EXPECT_EQ(gun.handle, 0xE17C0008u);

    // Every reference now names the imported tags; the dependency's path is the secondary map's text.
    const Weapon &weapon = root<Weapon>(copy_of(virtual_tag_data, gun));
    // Handles in the armory's file mean entries of the armory's own array. They have to be
    // replaced by those given out here, or the game would look up some tag of the loaded map.
    EXPECT_EQ(weapon.model.tag_handle.handle, 0xE17D0009u);
    EXPECT_TRUE(armory.holds(weapon.model.path));
    EXPECT_STREQ(weapon.model.path, "weapons\\gun\\gun");
    ASSERT_EQ(weapon.predicted_resources.count, 2u);
    EXPECT_TRUE(virtual_tag_data.holds(weapon.predicted_resources.elements, 16));
    EXPECT_EQ(weapon.predicted_resources.elements[0].tag.handle, 0xE17E000Au);
    EXPECT_EQ(weapon.predicted_resources.elements[1].tag.handle, 0xE17F000Bu);
    // A plain number in the structure has to come through the import as it was: only handles,
    // addresses and offsets are changed.
    EXPECT_EQ(weapon.bounding_radius, 0.5F);

    // File offsets move past the loaded map and the maps before this one; the model's past their model data.
    const Bitmap &bitmap = root<Bitmap>(copy_of(virtual_tag_data, {0xE17E000A}));
    const Tag &bitmap_entry = entry_of(armory, "weapons\\gun\\bitmaps\\gun", Engine::TAG_CLASS_BITMAP);
    // A bitmap's data elements name the bitmap they belong to. That reference leads back to the
    // tag being imported, so it takes the tag's new handle and does not cause another import.
    EXPECT_EQ(bitmap.bitmap_data.elements[0].bitmap_tag_handle.handle, 0xE17E000Au) << "its own handle";
    // Taking the base off again gives the offset in the armory's own file, which the checks below
    // compare with the sizes of that file.
    const std::uint32_t pixels = bitmap.bitmap_data.elements[0].pixel_data_offset - bases.file_base;
    EXPECT_EQ(bitmap.processed_pixel_data.file_offset, pixels + bases.file_base);
    EXPECT_EQ(bitmap.processed_pixel_data.pointer, nullptr);
    EXPECT_GT(pixels, armory.tag_data_size()) << "the pixels lie behind the tag data of the file";
    EXPECT_NE(bitmap_entry.data, nullptr);

    const Sound &sound = root<Sound>(copy_of(virtual_tag_data, {0xE17F000B}));
    ASSERT_EQ(sound.pitch_ranges.count, 1u);
    const auto &permutations = sound.pitch_ranges.elements[0].permutations;
    ASSERT_EQ(permutations.count, 2u);
    EXPECT_EQ(permutations.elements[0].sound_tag_handle_0.handle, 0xE17F000Bu);
    EXPECT_EQ(permutations.elements[0].samples.size, 12u);
    EXPECT_EQ(permutations.elements[1].samples.size, 8u);
    // Both offsets get the same base, so the distance between the two permutations is not affected
    // by the move.
    EXPECT_EQ(permutations.elements[1].samples.file_offset - permutations.elements[0].samples.file_offset, 16u);
    EXPECT_GT(permutations.elements[0].samples.file_offset, bases.file_base + pixels);

    const Gbxmodel &model = root<Gbxmodel>(copy_of(virtual_tag_data, {0xE17D0009}));
    const GBXModelGeometryPart &part = model.geometries.elements[0].parts.elements[0];
    // The model base, plus this map's vertex data size (4) less the loaded map's (32).
    EXPECT_EQ(part.triangle_offset, 4u + 100 + 4 - 32);
    // The shift is 100 + 4 - 32 = 72, which takes 12 to 84 here and 4 to 76 above. Vertices move
    // by the full 100, because their offsets count from the start of the model data and not from
    // the end of the vertices.
    EXPECT_EQ(part.triangle_offset_2, 12u + 100 + 4 - 32);
    EXPECT_EQ(part.vertex_offset, 0u + 100);

    // A tag is imported once.
    const std::uint32_t data_size = virtual_tag_data.data_size;
    // Asking again returns the handle given the first time. The sound was never asked for
    // directly, just reached through the weapon, and still counts as imported. The unchanged size
    // shows that no second copy was made.
    EXPECT_EQ(load("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON).handle, 0xE17C0008u);
    EXPECT_EQ(load("sound\\gun\\fire", Engine::TAG_CLASS_SOUND).handle, 0xE17F000Bu);
    EXPECT_EQ(virtual_tag_data.tags.size(), 12u);
    EXPECT_EQ(virtual_tag_data.data_size, data_size);
    EXPECT_EQ(armory.imported_tags.size(), 4u);
}

TEST_F(Import, ACycleOfDependenciesEndsAndTagsWithoutDataKeepTheirDataWord) {
    // The two collections refer to each other. A tag therefore needs its handle before its
    // references are followed, so that the second can name the first without importing it again.
    const ResourceHandle chain_a = load("weapons\\gun\\chain_a", Engine::TAG_CLASS_TAG_COLLECTION);
    ASSERT_EQ(virtual_tag_data.tags.size(), 10u);
    const ResourceHandle chain_b = virtual_tag_data.tags[9].handle;
    EXPECT_EQ(root<TagCollection>(copy_of(virtual_tag_data, chain_a)).tags.elements[0].reference.tag_handle, chain_b);
    EXPECT_EQ(root<TagCollection>(copy_of(virtual_tag_data, chain_b)).tags.elements[0].reference.tag_handle, chain_a);

    // The data word is a marker and not an address here, so it has to be copied as it stands.
    // Translating it would be refused as lying outside the tag data.
    const Tag &no_data =
        copy_of(virtual_tag_data, load("weapons\\gun\\no_data", Engine::TAG_CLASS_UNICODE_STRING_LIST));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(no_data.data), none);
    const Tag &zero = copy_of(virtual_tag_data, load("weapons\\gun\\zero_root", Engine::TAG_CLASS_UNICODE_STRING_LIST));
    EXPECT_EQ(zero.data, nullptr);
}

TEST_F(Import, ASoundOfTheResourceFilesKeepsItsDataAndGetsItsPromotionSoundImported) {
    const ResourceHandle resource = load("sound\\gun\\resource", Engine::TAG_CLASS_SOUND);
    const Tag &copy = copy_of(virtual_tag_data, resource);
    // Because the data is not copied, this entry depends on the armory's buffer, and the map cache
    // has to stay alive as long as the virtual tag data is used.
    EXPECT_TRUE(armory.holds(copy.data)) << "its data stays in the secondary map's tag data";
    ASSERT_EQ(virtual_tag_data.tags.size(), 10u);
    EXPECT_EQ(path_of(virtual_tag_data.tags[9]), "sound\\gun\\fire");
    // The reference lies in the armory's own tag data, so the new handle is written there in
    // place. The promotion sound itself is an ordinary import with a copy and a handle of its own.
    EXPECT_EQ(root<Sound>(copy).promotion_sound.tag_handle, virtual_tag_data.tags[9].handle);
}

TEST_F(Import, TagsOfClassesThatCannotBeImported) {
    EXPECT_EQ(load("levels\\test\\armory\\armory", Engine::TAG_CLASS_SCENARIO).handle, none);
    EXPECT_EQ(
        VorneltTest::runtime_error_of([&] { load("levels\\test\\armory\\armory", Engine::TAG_CLASS_SCENARIO, true); }),
        "Unsupported tag class scnr");
    // The class is accepted at first and fails while the tag is being copied. That failure is
    // logged with tag, class and map, unlike the scenario's, which is known from its class before
    // any work starts.
    EXPECT_EQ(load("effects\\gun\\boom", Engine::TAG_CLASS_SPHEROID).handle, none);
    EXPECT_TRUE(
        log.has("Tag effects\\gun\\boom of class spheroid cannot be copied: it is not imported from map armory"))
        << log.text();
    // The second attempt fails as the first did, so a failed import is not remembered as done.
    // With the fatal flag the reason arrives as an exception.
    EXPECT_EQ(VorneltTest::runtime_error_of([&] { load("effects\\gun\\boom", Engine::TAG_CLASS_SPHEROID, true); }),
              "Tag effects\\gun\\boom of class spheroid cannot be copied");
    // Four attempts have failed by now and the array has its first size again: a tag that fails
    // after it was begun is taken back.
    EXPECT_EQ(virtual_tag_data.tags.size(), 8u);
}

TEST_F(Import, TheRequestedTagsOfAMapByPathAndClass) {
    // The class none matches a tag by its path alone, while another class has to match as well.
    // Two of these five requests succeed: the third has the wrong class, the fourth a class that
    // cannot be imported, and the fifth another letter case.
    armory.requested_tags = {{"sound\\gun\\fire", Engine::TAG_CLASS_NONE},
                             {"weapons\\gun\\strings", Engine::TAG_CLASS_STRING_LIST},
                             {"weapons\\gun\\strings", Engine::TAG_CLASS_WEAPON},
                             {"levels\\test\\armory\\armory", Engine::TAG_CLASS_SCENARIO},
                             {"Sound\\gun\\fire", Engine::TAG_CLASS_NONE}};
    armory.load_tag_data(virtual_tag_data, bases);
    ASSERT_EQ(virtual_tag_data.tags.size(), 10u);
    EXPECT_EQ(path_of(virtual_tag_data.tags[8]), "sound\\gun\\fire");
    EXPECT_EQ(path_of(virtual_tag_data.tags[9]), "weapons\\gun\\strings");
    const StringList &strings = root<StringList>(virtual_tag_data.tags[9]);
    // The text is read through the pointer in the copied list, so this also shows that nested
    // blocks and their data can be followed after the import.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(strings.strings.elements[0].string.pointer)), "good");
    EXPECT_TRUE(log.has("Tag weapons\\gun\\strings of class weapon not found in map armory")) << log.text();
    // The scenario does exist in the armory. A request for a class that cannot be imported is
    // reported in the same words as a tag that is missing, and the requests after it are still
    // handled.
    EXPECT_TRUE(log.has("Tag levels\\test\\armory\\armory of class scenario not found in map armory"));
    EXPECT_TRUE(log.has("Tag Sound\\gun\\fire of class none not found in map armory")) << "paths are compared exactly";
}

TEST_F(Import, EveryTagOfAMapButThoseItCannotImport) {
    armory.import_all = true;
    armory.load_tag_data(virtual_tag_data, bases);
    // 13 tags less the scenario, its structure BSP and the spheroid.
    EXPECT_EQ(virtual_tag_data.tags.size(), 8u + 10u);
    // The spheroid was tried and failed, and it has no entry here. A tag in this table is one that
    // really has a copy in the virtual tag data.
    EXPECT_EQ(armory.imported_tags.size(), 10u);
    const std::string text = log.text();
    EXPECT_EQ(text.find("scenario"), std::string::npos) << "unsupported tags are skipped silently\n" << text;
    // The spheroid is reported even though nobody asked for it by name, and its failure does not
    // stop the import of the rest of the map.
    EXPECT_NE(text.find("effects\\gun\\boom of class spheroid cannot be copied"), std::string::npos) << text;
}

TEST(ImportOfPaths, TwoTagsThatShareAPathShareItsCopy) {
    LoadedMap base("importing_base");
    VirtualTagData virtual_tag_data(base.tags(), base.count());
    SecondaryMapCache map(map_file("armory_shared_path"));
    map.import_all = true;
    map.load_tag_data(virtual_tag_data, bases);
    // Looking up with at() throws if either tag was not imported, so the comparison below cannot
    // run on a missing entry.
    const Tag &first = copy_of(virtual_tag_data, map.imported_tags.at(10).loaded);
    const Tag &second = copy_of(virtual_tag_data, map.imported_tags.at(11).loaded);
    // These are character pointers, so the addresses are compared and not the texts. Two separate
    // copies of the same path would fail here.
    EXPECT_EQ(first.path, second.path);
    EXPECT_EQ(path_of(first), "weapons\\gun\\no_data");
}

TEST(ImportOrder, ATagsDependenciesAreImportedDepthFirstInTheOrderItsTreeRefersToThem) {
    LoadedMap base("importing_base");
    VirtualTagData virtual_tag_data(base.tags(), base.count());
    SecondaryMapCache branches(map_file("branches"));
    const ResourceHandle weapon = branches.load_tag(
        virtual_tag_data, bases, &entry_of(branches, "weapons\\branch\\branch", Engine::TAG_CLASS_WEAPON), true);
    // The weapon's model comes first in its tree, and with it everything the model leads to, before the
    // sound that the weapon predicts.
    const std::vector<std::pair<std::string, Engine::TagClassInt>> expected = {
        {"weapons\\branch\\branch", Engine::TAG_CLASS_WEAPON},
        {"weapons\\branch\\branch", Engine::TAG_CLASS_GBXMODEL},
        {"shaders\\branch\\skin", Engine::TAG_CLASS_SHADER_MODEL},
        {"bitmaps\\branch\\skin", Engine::TAG_CLASS_BITMAP},
        {"sound\\branch\\shot", Engine::TAG_CLASS_SOUND}};
    // The entries are read by position below, so the count has to be right first: the loaded map's
    // 8 and the five tags of the branch.
    ASSERT_EQ(virtual_tag_data.tags.size(), 8u + expected.size());
    for(std::size_t index = 0; index < expected.size(); index++) {
        const Tag &tag = virtual_tag_data.tags[8 + index];
        EXPECT_EQ(path_of(tag), expected[index].first) << index;
        EXPECT_EQ(tag.primary_class, expected[index].second) << index;
        // For the fifth tag this is 0xE17C0008 + 4 * 0x10001 = 0xE180000C: index 12 in the lower
        // half, and an id that has grown by the same 4.
        EXPECT_EQ(tag.handle.handle, 0xE17C0008u + 0x10001u * index) << index;
    }
    EXPECT_EQ(weapon, virtual_tag_data.tags[8].handle);
    const Weapon &gun = root<Weapon>(virtual_tag_data.tags[8]);
    // The remaining checks follow the references link by link: the weapon to its model at 9 and
    // its sound at 12, the model to its shader at 10, and the shader to its bitmap at 11. Correct
    // order alone would not show that the handles were rewritten.
    EXPECT_EQ(gun.model.tag_handle, virtual_tag_data.tags[9].handle);
    EXPECT_EQ(gun.predicted_resources.elements[0].tag, virtual_tag_data.tags[12].handle);
    const Gbxmodel &model = root<Gbxmodel>(virtual_tag_data.tags[9]);
    ASSERT_EQ(model.shaders.count, 1u);
    EXPECT_EQ(model.shaders.elements[0].shader.tag_handle, virtual_tag_data.tags[10].handle);
    EXPECT_EQ(root<ShaderModel>(virtual_tag_data.tags[10]).base_map.tag_handle, virtual_tag_data.tags[11].handle);
}

TEST(ImportOfReferences, AHandleThatTheMapDoesNotHoldNamesNoTagWithAWarning) {
    LogFile log;
    LoadedMap base("importing_base");
    VirtualTagData virtual_tag_data(base.tags(), base.count());
    SecondaryMapCache armory(map_file("armory_dangling"));
    // The model's handle has the index of the loaded map's pistol model, which the game would take it for.
    const ResourceHandle gun = armory.load_tag(virtual_tag_data, bases,
                                               &entry_of(armory, "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON), false);
    const Weapon &weapon = root<Weapon>(copy_of(virtual_tag_data, gun));
    // Leaving the old handle would be worse than clearing it. The number in the log, 305397763, is
    // 0x12340003, so its index 3 would lead the game to an entry of the loaded map.
    EXPECT_EQ(weapon.model.tag_handle.handle, none);
    EXPECT_STREQ(weapon.model.path, "weapons\\gun\\gun") << "only the handle changes";
    EXPECT_TRUE(log.has("WARN [Vornelt] Tag weapons\\gun\\gun of map armory_dangling refers to tag 305397763, which "
                        "the map does not hold: the reference now names no tag"))
        << log.text();
    // The rest of the tree is imported as ever: its bitmap and its sound, no model.
    ASSERT_EQ(virtual_tag_data.tags.size(), 8u + 3u);
    // The bitmap and the sound directly follow the weapon at 8, so the reference without a tag has
    // used up neither an entry nor a handle.
    EXPECT_EQ(weapon.predicted_resources.elements[0].tag, virtual_tag_data.tags[9].handle);
    EXPECT_EQ(weapon.predicted_resources.elements[1].tag, virtual_tag_data.tags[10].handle);

    // A sound of the resource files whose promotion sound the map does not hold.
    const ResourceHandle resource = armory.load_tag(
        virtual_tag_data, bases, &entry_of(armory, "sound\\gun\\resource", Engine::TAG_CLASS_SOUND), false);
    // The promotion sound takes another way through the import, since this tag's data is not
    // copied. The missing handle, 0x12340005 in hexadecimal, has to be cleared there too.
    EXPECT_EQ(root<Sound>(copy_of(virtual_tag_data, resource)).promotion_sound.tag_handle.handle, none);
    EXPECT_TRUE(log.has("Tag sound\\gun\\resource of map armory_dangling refers to tag 305397765"));
}

TEST(ImportOfFileOffsets, DataPastTheEndOfItsOwnFileReadsAsTheEndOfThatFile) {
    LogFile log;
    LoadedMap base("importing_base");
    VirtualTagData virtual_tag_data(base.tags(), base.count());
    SecondaryMapCache far_data(map_file("far_data"));
    // Offsets in tags are 32 bits wide, and the expected values below are computed in the same
    // width.
    const auto size = static_cast<std::uint32_t>(std::filesystem::file_size(map_file("far_data")));
    EXPECT_EQ(far_data.file_size, size);
    // The fatal flag is set for both tags, yet they have to import: data past the end of the file
    // is worth a warning but is no failure of the tag.
    const ResourceHandle bitmap = far_data.load_tag(
        virtual_tag_data, bases, &entry_of(far_data, "bitmaps\\far\\far", Engine::TAG_CLASS_BITMAP), true);
    const ResourceHandle sound = far_data.load_tag(
        virtual_tag_data, bases, &entry_of(far_data, "sound\\far\\far", Engine::TAG_CLASS_SOUND), true);
    // Not the offset of the next map's bytes: the end of this map's file, where a read gets nothing.
    EXPECT_EQ(root<Bitmap>(copy_of(virtual_tag_data, bitmap)).bitmap_data.elements[0].pixel_data_offset,
              bases.file_base + size);
    const auto &permutation =
        root<Sound>(copy_of(virtual_tag_data, sound)).pitch_ranges.elements[0].permutations.elements[0];
    // The sound's data was 4 bytes past the end. Moved plainly it would be at 1000 + size + 4,
    // inside whatever file is placed next, so it is held at 1000 + size like the bitmap's.
    EXPECT_EQ(permutation.samples.file_offset, bases.file_base + size);
    EXPECT_TRUE(log.has(fmt::format("WARN [Vornelt] Tag bitmaps\\far\\far of map far_data: its data at offset {} lies "
                                    "past the end of the file ({} bytes) and reads as zeros",
                                    size + 8, size)))
        << log.text();
    EXPECT_TRUE(log.has(fmt::format("Tag sound\\far\\far of map far_data: its data at offset {} lies", size + 4)));
}

TEST(ImportOfModelOffsets, APartWhoseDataLiesPastItsMapsModelDataIsLeftEmpty) {
    // Holds just the numbers of a part that the import may change, so that written and expected
    // values can be compared field by field.
    struct Part {
        std::uint32_t vertex_offset, triangle_offset, triangle_offset_2, vertex_count, triangle_count;
    };
    // Behind the loaded map's 100 bytes of model data (32 of them vertices): the map's triangles lie at
    // its own vertex data size from there, which the game reaches from the loaded map's.
    const auto moved = [](std::uint32_t vertex_size, Part part) {
        // With 8 bytes of vertices, part 0 goes from vertices at 8 and triangles at 2 and 8 to
        // 108, 78 and 84. The additions come before the subtraction of 32, so the unsigned sum
        // does not drop below zero on the way.
        return Part{part.vertex_offset + 100, part.triangle_offset + 100 + vertex_size - 32,
                    part.triangle_offset_2 + 100 + vertex_size - 32, part.vertex_count, part.triangle_count};
    };
    struct Case {
        const char *map;
        std::uint32_t vertex_size;
        std::vector<bool> emptied; // by part
    };
    const Case cases[] = {
        // The model's part 0 ends its vertices and its second triangles at their ends; the others start
        // past them.
        {"far_model", 8, {false, true, true, true}},
        {"far_model_vertices", 32, {true, true, true, true}},
    };
    // The first map has 16 bytes of model data, 8 of them vertices, which leaves 8 for triangles.
    // An offset of 8 is at the end and allowed, while 9 and 4096 are past it. The second map
    // claims 32 bytes of vertices out of 16, so no part of it can be right.
    const Part written[] = {{8, 2, 8, 2, 1}, {9, 0, 0, 2, 1}, {0, 9, 0, 2, 1}, {0, 0, 4096, 2, 1}};
    LogFile log;
    for(const Case &c : cases) {
        SCOPED_TRACE(c.map);
        LoadedMap base("importing_base");
        VirtualTagData virtual_tag_data(base.tags(), base.count());
        SecondaryMapCache far_model(map_file(c.map));
        const ResourceHandle model = far_model.load_tag(
            virtual_tag_data, bases, &entry_of(far_model, "weapons\\far\\far", Engine::TAG_CLASS_GBXMODEL), true);
        const auto &parts = root<Gbxmodel>(copy_of(virtual_tag_data, model)).geometries.elements[0].parts;
        ASSERT_EQ(parts.count, 4u);
        for(std::uint32_t index = 0; index < 4; index++) {
            SCOPED_TRACE(index);
            const GBXModelGeometryPart &part = parts.elements[index];
            // An emptied part has zeros for its offsets and counts, but the offsets are moved all
            // the same. With 8 bytes of vertices it ends up with vertices at 100, triangles at 76
            // and nothing to draw.
            const Part expected = moved(c.vertex_size, c.emptied[index] ? Part{0, 0, 0, 0, 0} : written[index]);
            EXPECT_EQ(part.vertex_offset, expected.vertex_offset);
            EXPECT_EQ(part.triangle_offset, expected.triangle_offset);
            EXPECT_EQ(part.triangle_offset_2, expected.triangle_offset_2);
            EXPECT_EQ(part.vertex_count, expected.vertex_count);
            EXPECT_EQ(part.triangle_count, expected.triangle_count);
            const Part &was = written[index];
            const std::string warning =
                fmt::format("WARN [Vornelt] Tag weapons\\far\\far of map {}: part {} of its geometry 0 has its "
                            "vertices at offset {} and its triangles at offsets {} and {}, past the map's model data "
                            "({} bytes of vertices, 16 in all): the part is left empty",
                            c.map, index, was.vertex_offset, was.triangle_offset, was.triangle_offset_2, c.vertex_size);
            // The comparison works in both directions: an emptied part must be reported and a kept
            // one must not. The log is shared by both cases, and the map's name in the message
            // keeps them apart.
            EXPECT_EQ(log.has(warning), c.emptied[index]) << log.text();
        }
    }
}

// One call per dependency would need 20000 nested calls for this map. Pending tags have to be kept
// outside the call stack, and the last reference has to find the first tag already imported.
TEST(ImportOfChains, ALongCycleOfDependenciesIsImportedWithoutGrowingTheStack) {
    LoadedMap base("importing_base");
    VirtualTagData virtual_tag_data(base.tags(), base.count());
    SecondaryMapCache chain(map_file("chain_20000"));
    // The first entry of the array is used directly, which also fixes the expected order: the tags
    // are numbered from 8 in the order in which the chain leads to them.
    const ResourceHandle first = chain.load_tag(virtual_tag_data, bases, &chain.tag_array[0], true);
    ASSERT_EQ(virtual_tag_data.tags.size(), 8u + 20000u);
    // Each refers to the next one, the last to the first.
    for(std::size_t index = 8; index < virtual_tag_data.tags.size(); index++) {
        const auto &reference = root<TagCollection>(virtual_tag_data.tags[index]).tags.elements[0].reference;
        // For the last tag, at position 20007, the next would be 20008, which is the size of the
        // array. It wraps to 8, the chain's first tag, and not to 0, where the loaded map's tags
        // begin.
        const std::size_t next = index + 1 < virtual_tag_data.tags.size() ? index + 1 : 8;
        ASSERT_EQ(reference.tag_handle, virtual_tag_data.tags[next].handle) << index;
    }
    EXPECT_EQ(first, virtual_tag_data.tags[8].handle);
}

} // namespace
