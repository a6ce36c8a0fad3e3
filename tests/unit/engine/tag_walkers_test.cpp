// The tag data value types and the three tag walkers (rebasing, dependency resolution and deep copy)
// over tags that the map file writer lays out from the tag definitions: every class against walks that
// read the layouts from the definition file while they walk, and one tag for each rule of the walks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <vornelt/engine/tag.hpp>

#include "engine/tag_definitions/tag_definitions.hpp"
#include "tag_reference.hpp"

namespace {

using namespace Vornelt::Engine;
using namespace Vornelt::Engine::TagDefinitions;
using VorneltTest::MapTagData;
using VorneltTest::TagReference;

// The base that the addresses in a map file are written for. Code below expects a moved address to
// be the old one plus the buffer's address minus this value, so 0x40442010 lies 0x2010 bytes into
// the tag data wherever the buffer is.
constexpr std::uint32_t game_address = 0x40440000;
// All 32 bits set: the handle that the dependency walk passes over without a call. The tests also
// use it as a class code that no walker knows.
constexpr std::uint32_t none = 0xFFFFFFFF;

// Narrows a pointer to the 32-bit word a map file stores. The structure sizes asserted below leave
// 4 bytes for each pointer, so nothing is cut off in a build where they hold.
std::uint32_t word_of(const void *address) {
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(address));
}
template <typename T>
T *pointer_to(std::uint32_t address) {
    return reinterpret_cast<T *>(std::uintptr_t(address));
}
// Gives a view into the map's own buffer, not a copy. A test can take it before a walk and see
// through it what the walk wrote. S has to match the tag's class, as nothing here checks it.
template <typename S>
S &root_of(const Tag &tag) {
    return *reinterpret_cast<S *>(tag.data);
}
// A remap that fails the test as soon as a walk calls it. The return type is spelled out because a
// lambda that only throws would be deduced as void, which does not convert to this function type.
std::function<unsigned int(unsigned int)> no_remap_expected() {
    return [](unsigned int) -> unsigned int { throw std::logic_error("remapped"); };
}

/// A copy function that appends each piece to one arena and records the calls.
struct Arena {
    // The buffer gets its full size here and never grows, so places already handed out stay valid
    // while later pieces are added. There is no bounds check: the capacity has to cover all pieces
    // and their padding.
    explicit Arena(std::size_t capacity = 1 << 16) : bytes(capacity) {}
    std::vector<std::byte> bytes;
    std::size_t used = 0;
    struct Call {
        std::uint32_t source;
        unsigned int size;
        // Lets whole call lists be compared with EXPECT_EQ, which makes the order of the calls
        // part of the check as well as their sources and sizes.
        bool operator==(const Call &) const = default;
    };
    std::vector<Call> calls;

    // The returned function holds a pointer to this arena, so the arena must outlive it and stay
    // where it is.
    std::function<std::byte *(std::byte *, unsigned int)> function() {
        return [this](std::byte *source, unsigned int size) {
            calls.push_back({word_of(source), size});
            std::byte *place = bytes.data() + used;
            std::memcpy(place, source, size);
            // Rounds the end up to a multiple of 4 so the next piece starts aligned: a piece of 5
            // bytes at 648 ends at 653, and the next starts at 656. A piece of size 0 moves
            // nothing, so the piece after it gets the same address.
            used = (used + size + 3) & ~std::size_t{3};
            return place;
        };
    }
    std::vector<std::byte> contents() const { return {bytes.begin(), bytes.begin() + used}; }
    // Keeps the buffer itself, so a second copy lands at the same addresses as the first and the
    // pointers inside both copies compare equal. Zeroing the bytes makes the padding between
    // pieces equal too.
    void clear() {
        std::fill(bytes.begin(), bytes.end(), std::byte{0});
        used = 0;
        calls.clear();
    }
};

/// The tag data of the map of walk rules, read and rebased to its buffer (the tag importing's order).
struct WalkMap : MapTagData {
    // The resolution and copy walks follow the block addresses directly, so these must point into
    // the buffer before either walk starts.
    WalkMap() : MapTagData("tag_walks") { rebase_all(); }
};

// -- value types ----------------------------------------------------------------------------------------

TEST(TagDataValueTypes, ReadTheGamesBytesAtTheirOffsets) {
    // A block, a dependency and a data blob as a map file holds them, little-endian.
    alignas(4) const std::uint8_t block[12] = {3, 0, 0, 0, 0x10, 0x20, 0x44, 0x40, 0xAA, 0xBB, 0xCC, 0xDD};
    // The last word is the handle 0x12340005: its low half is the index 5 and its high half the id
    // 0x1234.
    alignas(4) const std::uint8_t dependency[16] = {0x6D, 0x74, 0x69, 0x62, 0x00, 0x01, 0x44, 0x40,
                                                    9,    0,    0,    0,    0x05, 0x00, 0x34, 0x12};
    alignas(4) const std::uint8_t data[20] = {0x40, 0,    0,    0,    1,    0,    0,    0,    0x00, 0x80,
                                              0x01, 0x00, 0x30, 0x00, 0x45, 0x40, 0xEE, 0xEE, 0xEE, 0xEE};
    // The copies below fill each value from exactly this many bytes, so a change of size in one of
    // these types must stop the build here.
    static_assert(sizeof(TagReflexive<BitmapData>) == 12 && sizeof(TagDependency) == 16 &&
                  sizeof(TagDataOffset) == 20 && sizeof(TagString) == 32);

    TagReflexive<BitmapData> reflexive;
    // Copying the bytes in avoids reading the byte array through a pointer to another type, which
    // the language does not allow.
    std::memcpy(&reflexive, block, 12);
    EXPECT_EQ(reflexive.count, 3u);
    EXPECT_EQ(word_of(reflexive.elements), 0x40442010u);

    TagDependency reference;
    std::memcpy(&reference, dependency, 16);
    EXPECT_EQ(reference.tag_class, TAG_CLASS_BITMAP); // "bitm": its bytes come m, t, i, b
    EXPECT_EQ(word_of(reference.path), 0x40440100u);
    EXPECT_EQ(reference.path_size, 9u);
    EXPECT_EQ(reference.tag_handle.index(), 5u);
    EXPECT_EQ(reference.tag_handle.id(), 0x1234u);

    TagDataOffset blob;
    std::memcpy(&blob, data, 20);
    EXPECT_EQ(blob.size, 0x40u);
    EXPECT_EQ(blob.external, 1u);
    EXPECT_EQ(blob.file_offset, 0x18000u);
    EXPECT_EQ(word_of(blob.pointer), 0x40450030u);
}

TEST(TagDataValueTypes, TagStructuresHoldThemWhereTheGameDoes) {
    // The writer lays the bitmap out by Lua keys from the definition file; the structure reads it back.
    MapTagData map("tag_walks");
    // This map is not rebased, so the addresses in the tag are still the game's. Each one has to
    // go through place() before it can be read.
    const auto entry = map.entry("walks\\bitmap");
    const auto &bitmap = root_of<Bitmap>(entry);
    EXPECT_EQ(bitmap.compressed_color_plate_data.size, 8u);
    EXPECT_EQ(bitmap.compressed_color_plate_data.file_offset, 0x1000u);
    EXPECT_EQ(*map.place(word_of(bitmap.compressed_color_plate_data.pointer)), std::byte{0x01});
    EXPECT_EQ(bitmap.processed_pixel_data.size, 16u);
    EXPECT_EQ(bitmap.bitmap_group_sequence.count, 2u);
    const auto *sequences =
        reinterpret_cast<BitmapGroupSequence *>(map.place(word_of(bitmap.bitmap_group_sequence.elements)));
    // Reading the second element also checks the element size: with a wrong stride the name would
    // start in the wrong place.
    EXPECT_STREQ(sequences[1].name.string, "second");
    EXPECT_EQ(sequences[0].sprites.count, 3u);
    const auto *data = reinterpret_cast<BitmapData *>(map.place(word_of(bitmap.bitmap_data.elements)));
    EXPECT_EQ(data[2].width, 64u);
    EXPECT_EQ(data[2].bitmap_tag_handle.handle, none);
    // The first bitmap data refers back to its own tag, while the third has no handle. The
    // resolution tests below count on both.
    EXPECT_EQ(data[0].bitmap_tag_handle, entry.handle);
}

// -- every class against the reference walk ----------------------------------------------------------

bool holds_blocks_or_blobs(const TagReference &definitions, const std::string &structure) {
    // Looking at the direct members is enough: one block with elements or one blob in the root
    // already makes the copy walk call its function a second time.
    for(const auto &member : definitions.structure(structure).members) {
        if(member.kind == "block" || member.kind == "TagDataOffset") {
            return true;
        }
    }
    return false;
}

TEST(TagWalkers, EveryClassWalksAsItsLayoutsDescribe) {
    // Six random tags of every class, each with blocks that have elements at every level of its tree.
    const auto &definitions = TagReference::definitions();
    MapTagData map("every_class_6");
    // Six tags for each of 82 classes, 492 in all. A map of another size would make the per-class
    // results at the end meaningless.
    ASSERT_EQ(map.tag_count(), 6u * 82);
    struct Work {
        bool moved = false, resolved = false, copied = false;
    };
    // Keyed by class code and gathered with |= over the six tags, so it is enough that one tag of
    // a class gave a walker something to do.
    std::map<std::uint32_t, Work> work;
    // XOR with a constant that is not 0 changes every offset, so a blob that one walk remaps and
    // the other misses shows up in the bytes.
    const auto remap = [](unsigned int offset) { return offset ^ 0x00ABCDEFu; };
    // Adds 1 to both halves of a handle: 0x12340005 becomes 0x12350006. If a walk wrongly passed
    // none, it would wrap to 0x00010000 and show up as well.
    const auto resolve = [](std::uint32_t handle) { return handle + 0x00010001; };
    for(std::uint32_t index = 0; index < map.tag_count(); ++index) {
        Tag tag = map.entry(index);
        const auto code = static_cast<std::uint32_t>(tag.primary_class);
        SCOPED_TRACE(tag.path);
        // Each writing walk is run twice from one snapshot, first by the tag and then by the
        // reference. Both work in the same buffer, so even the moved addresses must come out equal
        // byte for byte.
        const auto read = map.bytes();
        std::vector<unsigned int> remapped, reference_remapped;
        // The comma operator records the offset first and then returns its replacement, so the
        // list keeps the order in which the blobs were visited.
        tag.rebase_data_offsets(map.base(),
                                [&](unsigned int offset) { return remapped.push_back(offset), remap(offset); });
        const auto rebased = map.bytes();
        // Puts back the addresses from before the walk. Without this the reference would start
        // from addresses that were already moved and move them again.
        map.restore(read);
        VorneltTest::reference_rebase(definitions, code, tag.data, map.base(), [&](unsigned int offset) {
            return reference_remapped.push_back(offset), remap(offset);
        });
        ASSERT_EQ(rebased, map.bytes());
        ASSERT_EQ(remapped, reference_remapped);
        work[code].moved |= rebased != read;

        std::vector<std::uint32_t> resolved, reference_resolved;
        // Runs on the rebased bytes, because this walk follows the block pointers as they stand
        // and does not translate them.
        tag.resolve_dependencies([&](ResourceHandle handle) {
            resolved.push_back(handle.handle);
            return ResourceHandle{resolve(handle.handle)};
        });
        const auto after_resolution = map.bytes();
        // Goes back to the rebased state rather than the one first read, so the reference walk can
        // also follow pointers into the buffer.
        map.restore(rebased);
        VorneltTest::reference_resolve(definitions, code, tag.data, [&](std::uint32_t handle) {
            return reference_resolved.push_back(handle), resolve(handle);
        });
        ASSERT_EQ(after_resolution, map.bytes());
        ASSERT_EQ(resolved, reference_resolved);
        work[code].resolved |= !resolved.empty();

        // As much room as the tag data of the whole map, of which the copied tag is one part.
        Arena arena(map.bytes().size());
        std::byte *copy = tag.copy_data(arena.function());
        const auto copied = arena.contents();
        // The calls and contents are saved by value before clear(), since the reference copy then
        // overwrites the same arena.
        const auto calls = arena.calls;
        arena.clear();
        // The returned root must be the same address too, which works only because the cleared
        // arena hands out its places from the start again.
        ASSERT_EQ(copy, VorneltTest::reference_copy(definitions, code, tag.data, arena.function()));
        ASSERT_EQ(copied, arena.contents());
        ASSERT_EQ(calls, arena.calls);
        ASSERT_EQ(after_resolution, map.bytes()) << "the source tree is never written";
        // The root is the first call for every class with a copy walk, so a second call means that
        // a block or blob was copied.
        work[code].copied |= calls.size() > 1;
    }
    // The loop below reads with operator[], which would quietly add an entry of three false values
    // for a class that had no tag. This check rules that out first.
    ASSERT_EQ(work.size(), 82u);
    for(const auto &c : definitions.classes()) {
        // Each walker had work in the trees of a class exactly when the class has the walker.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(work[c.value].moved, c.rebase);
        EXPECT_EQ(work[c.value].resolved, c.resolve);
        EXPECT_EQ(work[c.value].copied, holds_blocks_or_blobs(definitions, c.root));
    }
}

TEST(TagWalkers, ClassesWithoutAddressesAreCopiedWhole) {
    const auto &definitions = TagReference::definitions();
    MapTagData map("every_class_6");
    int tags = 0;
    for(std::uint32_t index = 0; index < map.tag_count(); ++index) {
        const Tag tag = map.entry(index);
        const auto *c = definitions.find_class(static_cast<std::uint32_t>(tag.primary_class));
        // A class without a rebase walk has no addresses to move, so its copy should need nothing
        // beyond the root.
        if(c->rebase) {
            continue;
        }
        SCOPED_TRACE(c->code);
        ++tags;
        Arena arena;
        EXPECT_EQ(tag.copy_data(arena.function()), arena.bytes.data());
        ASSERT_EQ(arena.calls.size(), 1u);
        EXPECT_EQ(arena.calls[0].size, definitions.structure(c->root).size);
        // Equal bytes show that the copy walk wrote no new pointer into the root after copying it.
        EXPECT_EQ(std::memcmp(arena.bytes.data(), tag.data, arena.calls[0].size), 0);
    }
    EXPECT_EQ(tags, 5 * 6); // cdmg, pphy, shdr, snde and wind
}

// -- rebasing ----------------------------------------------------------------------------------------

TEST(TagRebasing, MovesEveryAddressByTheDistanceToTheBuffer) {
    MapTagData map("tag_walks");
    const auto entry = map.entry("walks\\bitmap");
    auto &bitmap = root_of<Bitmap>(entry);
    // The addresses are saved as numbers before the walk, because the walk overwrites them in
    // place.
    const std::uint32_t sequences = word_of(bitmap.bitmap_group_sequence.elements);
    const std::uint32_t pixels = word_of(bitmap.processed_pixel_data.pointer);
    // The entry is const, so the walk runs on a temporary Tag. That copy shares the data pointer,
    // and the changes therefore show through bitmap.
    Tag(entry).rebase_data_offsets(map.base(), std::nullopt);
    // Unsigned arithmetic: if the buffer lies below the game's address, the difference wraps, and
    // adding it wraps back to the right place.
    const std::uint32_t difference = word_of(map.base()) - game_address;
    EXPECT_EQ(word_of(bitmap.bitmap_group_sequence.elements), sequences + difference);
    EXPECT_EQ(word_of(bitmap.processed_pixel_data.pointer), pixels + difference);
    // The elements are reached through the moved address, and their own blocks move too.
    EXPECT_EQ(bitmap.bitmap_group_sequence.elements[0].sprites.elements[2].bitmap_index, 3u);
    EXPECT_EQ(bitmap.bitmap_group_sequence.elements[1].sprites.elements[0].bitmap_index, 4u);
    EXPECT_EQ(bitmap.bitmap_data.elements[1].width, 32u);
    EXPECT_EQ(static_cast<std::byte *>(bitmap.processed_pixel_data.pointer)[15], std::byte{0x20});
    EXPECT_EQ(bitmap.compressed_color_plate_data.file_offset, 0x1000u) << "no remap, no new offsets";
}

TEST(TagRebasing, HandlesABitmapsBlobsBeforeItsBlocks) {
    // The blobs at +0x1C and +0x30 come first (each remapped, then moved), then the blocks.
    MapTagData map("tag_walks");
    const auto entry = map.entry("walks\\bitmap");
    auto &bitmap = root_of<Bitmap>(entry);
    const auto *sequences = bitmap.bitmap_group_sequence.elements;
    const auto *color_plate = bitmap.compressed_color_plate_data.pointer;
    std::vector<std::string> seen;
    // The remap looks at the tree in the middle of the walk, so each entry tells what had already
    // been moved when it was called. This needs a buffer at another address than the game's, or
    // nothing would ever look moved.
    Tag(entry).rebase_data_offsets(map.base(), [&](unsigned int offset) {
        seen.push_back(std::to_string(offset) +
                       (bitmap.compressed_color_plate_data.pointer == color_plate ? ", first blob unmoved"
                                                                                  : ", first blob moved") +
                       (bitmap.bitmap_group_sequence.elements == sequences ? ", blocks unmoved" : ", blocks moved"));
        return offset + 1;
    });
    // The offsets are 0x1000 and 0x2000 in decimal. Each blob's remap runs before its own pointer
    // moves, so the first blob is unmoved in the first call and moved by the second.
    EXPECT_EQ(seen, (std::vector<std::string>{"4096, first blob unmoved, blocks unmoved",
                                              "8192, first blob moved, blocks unmoved"}));
    EXPECT_EQ(bitmap.compressed_color_plate_data.file_offset, 0x1001u);
    EXPECT_EQ(bitmap.processed_pixel_data.file_offset, 0x2001u);
}

TEST(TagRebasing, FileOffsetsAndPointersOfBlobs) {
    struct Case {
        const char *blob;
        std::uint32_t offset;
        bool in_memory;
    };
    // The blobs of "walks\blobs" in order, with a remap that adds 1.
    const Case cases[] = {
        {"not external: remapped", 0x501, true},
        {"external (1): keeps its offset, the pointer still moves", 0x500, true},
        {"external 2 counts as not external", 0x501, true},
        {"a file offset of 0 is never remapped", 0, true},
        {"no bytes in memory: the pointer stays 0, the offset is remapped", 0x501, false},
        {"size 0 and offset 0", 0, true},
    };
    MapTagData map("tag_walks");
    const auto entry = map.entry("walks\\blobs");
    auto &strings = root_of<StringList>(entry);
    // The walk has not run yet, so the elements are reached through place(). After it, the same
    // elements are reached directly through the moved address.
    const auto *elements = reinterpret_cast<StringListString *>(map.place(word_of(strings.strings.elements)));
    std::vector<std::uint32_t> pointers;
    for(std::uint32_t i = 0; i < strings.strings.count; ++i) {
        pointers.push_back(word_of(elements[i].string.pointer));
    }
    std::vector<unsigned int> remapped;
    Tag(entry).rebase_data_offsets(map.base(),
                                   [&](unsigned int offset) { return remapped.push_back(offset), offset + 1; });
    // Three calls for six blobs: those of cases 0, 2 and 4. The remap is given the offset as
    // stored, before it is replaced by 0x501.
    EXPECT_EQ(remapped, (std::vector<unsigned int>{0x500, 0x500, 0x500}));
    ASSERT_EQ(strings.strings.count, std::size(cases));
    for(std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].blob);
        const auto &blob = strings.strings.elements[i].string;
        EXPECT_EQ(blob.file_offset, cases[i].offset);
        // The blob without bytes needs its own expectation: moving its 0 like the others would
        // turn a null pointer into the bare difference.
        EXPECT_EQ(word_of(blob.pointer), cases[i].in_memory ? pointers[i] + word_of(map.base()) - game_address : 0);
    }
}

TEST(TagRebasing, AtTheGamesAddressNoAddressChangesButOffsetsAreStillRemapped) {
    MapTagData map("tag_walks");
    const auto entry = map.entry("walks\\meter");
    auto &meter = root_of<Meter>(entry);
    const auto before = meter;
    // The difference is 0 here, so whatever changes can only come from the remap, which doubles
    // the blob's offset.
    Tag(entry).rebase_data_offsets(pointer_to<std::byte>(game_address), [](unsigned int offset) { return offset * 2; });
    EXPECT_EQ(meter.stencil_bitmaps.path, before.stencil_bitmaps.path);
    EXPECT_EQ(meter.encoded_stencil.pointer, before.encoded_stencil.pointer);
    EXPECT_EQ(meter.encoded_stencil.file_offset, 0x80u);
}

TEST(TagRebasing, ZeroAddressesAndEmptyBlocksStayAndOtherClassesAreLeftAlone) {
    MapTagData map("tag_walks");
    const auto entry = map.entry("walks\\zeros");
    auto &weapon = root_of<Weapon>(entry);
    const auto graph = word_of(weapon.animation_graph.path);
    Tag(entry).rebase_data_offsets(map.base(), std::nullopt);
    // A null path stays null. Adding the difference would turn it into an address that looks
    // valid.
    EXPECT_EQ(weapon.model.path, nullptr);
    EXPECT_EQ(word_of(weapon.magazines.elements), 0x01234567u) << "a count of 0: the word is never read";
    EXPECT_EQ(weapon.triggers.count, 3u);
    EXPECT_EQ(weapon.triggers.elements, nullptr) << "a count without elements address: skipped";
    EXPECT_EQ(word_of(weapon.animation_graph.path), graph + word_of(map.base()) - game_address);
    // The path is readable at its moved address, and path_size counts its characters without a
    // terminator: 11 for this one.
    EXPECT_EQ(std::string(weapon.animation_graph.path, weapon.animation_graph.path_size), "walks\\blobs");

    // Classes whose data holds no address, and codes that no walker knows, change nothing.
    for(const char *path : {"walks\\shader", "walks\\wind"}) {
        const auto before = map.bytes();
        map.entry(path).rebase_data_offsets(map.base(), no_remap_expected());
        EXPECT_EQ(map.bytes(), before) << path;
    }
    for(const auto code : {VorneltTest::class_value("boom"), VorneltTest::class_value("zzzz"), none, 0u}) {
        Tag other = map.entry("walks\\bitmap");
        // Changes the class only in the local Tag. The data is still a bitmap that has not been
        // rebased, with blobs that would call the remap and throw if the walker went by anything
        // but the class code.
        other.primary_class = static_cast<TagClassInt>(code);
        const auto before = map.bytes();
        other.rebase_data_offsets(map.base(), no_remap_expected());
        EXPECT_EQ(map.bytes(), before);
    }
}

TEST(TagRebasing, AnEmptyRemapThrowsAtTheFirstBlobThatIsDue) {
    // A sound: its dependency and blocks come before the blobs of its first permutation.
    MapTagData map("tag_walks");
    const auto entry = map.entry("walks\\sound");
    auto &sound = root_of<Sound>(entry);
    const auto path = word_of(sound.promotion_sound.path);
    const auto ranges = word_of(sound.pitch_ranges.elements);
    // Nothing is rebased yet, so every level on the way down goes through place(): first the pitch
    // ranges, then the permutations of the first one.
    auto &permutation = reinterpret_cast<SoundPermutation *>(
        map.place(word_of(reinterpret_cast<SoundPitchRange *>(map.place(ranges))[0].permutations.elements)))[0];
    const auto samples = word_of(permutation.samples.pointer);
    // An empty function is not the same as std::nullopt. With nullopt the offsets are left as they
    // are, while an empty function counts as a remap and throws once it is called.
    EXPECT_THROW(Tag(entry).rebase_data_offsets(map.base(), std::function<unsigned int(unsigned int)>{}),
                 std::bad_function_call);
    const auto difference = word_of(map.base()) - game_address;
    EXPECT_EQ(word_of(sound.promotion_sound.path), path + difference) << "what came before stays changed";
    EXPECT_EQ(word_of(sound.pitch_ranges.elements), ranges + difference);
    EXPECT_EQ(word_of(permutation.samples.pointer), samples) << "nothing after the throw is visited";

    // A tree without such a blob never calls it.
    EXPECT_NO_THROW(
        map.entry("walks\\quiet_sound").rebase_data_offsets(map.base(), std::function<unsigned int(unsigned int)>{}));
}

TEST(TagRebasing, TheDifferenceWrapsAroundIn32Bits) {
    MapTagData map("tag_walks");
    const auto entry = map.entry("walks\\quiet_sound");
    auto &sound = root_of<Sound>(entry);
    const auto path = word_of(sound.promotion_sound.path);
    // The difference is taken from the game's address, here 0xB0000000, which is the same as
    // subtracting 0x50000000. The base may be an address where nothing lies, because this sound
    // has no block elements to read.
    Tag(entry).rebase_data_offsets(pointer_to<std::byte>(game_address - 0x50000000), std::nullopt);
    EXPECT_EQ(word_of(sound.promotion_sound.path), path - 0x50000000u);
    // The base wraps to 0x00440000 and the difference is 0xC0000000. A second walk adds to what
    // the first one left: 0xB0000000 + 0xC0000000 is 0x70000000 in 32 bits. Rebasing twice
    // therefore moves a tag twice.
    Tag(entry).rebase_data_offsets(pointer_to<std::byte>(game_address + 0xC0000000), std::nullopt);
    EXPECT_EQ(word_of(sound.promotion_sound.path), path + 0x70000000u);
}

// -- resolution ------------------------------------------------------------------------------------------

std::vector<std::uint32_t> handles_of(const MapTagData &map, std::initializer_list<std::uint32_t> indices) {
    // Turns tag indices into the full handles of those tags. Repeated indices are kept, because
    // the walks pass equal handles once for each place that holds them.
    std::vector<std::uint32_t> handles;
    for(const auto index : indices) {
        handles.push_back(map.entry(index).handle.handle);
    }
    return handles;
}

TEST(TagResolution, CallsOnceForEachHandleThatIsNotNoneInWalkOrder) {
    // A sound: the dependency at +0x70 first, then the three handles of each permutation of each pitch
    // range in turn (one of them none).
    WalkMap map;
    const auto entry = map.entry("walks\\sound");
    std::vector<std::uint32_t> calls;
    Tag(entry).resolve_dependencies([&](ResourceHandle handle) {
        calls.push_back(handle.handle);
        // Flipping the top bit makes each replaced handle differ from the old one, so a call whose
        // result was not stored would be noticed.
        return ResourceHandle{handle.handle ^ 0x80000000};
    });
    // One call for the dependency and eleven for the permutations: four of them with three handles
    // each, less the one that is none. The handles 6 and 7 share a permutation with that none, the
    // first of the second pitch range.
    EXPECT_EQ(calls, handles_of(map, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    const auto &sound = root_of<Sound>(entry);
    EXPECT_EQ(sound.promotion_sound.tag_handle.handle, map.entry(0).handle.handle ^ 0x80000000);
    const auto &second = sound.pitch_ranges.elements[1].permutations.elements[0];
    EXPECT_EQ(second.sound_tag_handle_0.handle, none);
    EXPECT_EQ(second.sound_tag_handle_1.handle, map.entry(7).handle.handle ^ 0x80000000);
}

TEST(TagResolution, EqualHandlesAreEachPassedAndNoneIsLeftAlone) {
    WalkMap map;
    struct Case {
        const char *path;
        std::vector<std::uint32_t> calls;
    };
    const Case cases[] = {
        {"walks\\bitmap", handles_of(map, {0, 0})},     // the handle of each bitmap data in turn
        {"walks\\collection", handles_of(map, {3, 3})}, // a dependency whose handle is none is not passed
        {"walks\\object", handles_of(map, {1, 0})},     // a dependency, then a predicted resource
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::uint32_t> calls;
        map.entry(c.path).resolve_dependencies([&](ResourceHandle handle) {
            calls.push_back(handle.handle);
            return ResourceHandle{none}; // stored whatever it is
        });
        EXPECT_EQ(calls, c.calls);
        calls.clear();
        // The second walk meets the results of the first. A handle that was not overwritten with
        // none would be passed again and leave an entry in calls.
        map.entry(c.path).resolve_dependencies([&](ResourceHandle handle) { return calls.push_back(0), handle; });
        EXPECT_TRUE(calls.empty()) << "every handle is none now";
    }
}

TEST(TagResolution, ClassesWithoutResolutionNeverCallAndIdentityChangesNothing) {
    WalkMap map;
    const std::function<ResourceHandle(ResourceHandle)> refuse = [](ResourceHandle) -> ResourceHandle {
        throw std::logic_error("resolved");
    };
    const auto before = map.bytes();
    for(const char *path : {"walks\\colors", "walks\\blobs", "walks\\unicode", "walks\\shader"}) {
        map.entry(path).resolve_dependencies(refuse);
    }
    Tag boom = map.entry("walks\\bitmap");
    // The data is still a bitmap with two handles that would reach the refusing function, so this
    // shows that the class code alone picks the walker.
    boom.primary_class = TAG_CLASS_SPHEROID;
    boom.resolve_dependencies(refuse);
    for(const char *path : {"walks\\object", "walks\\sound", "walks\\widgets"}) {
        map.entry(path).resolve_dependencies([](ResourceHandle handle) { return handle; });
    }
    EXPECT_EQ(map.bytes(), before);
}

TEST(TagResolution, EmptyAndThrowingFunctionsStopTheWalk) {
    {
        WalkMap map;
        const auto entry = map.entry("walks\\collection");
        // The empty function throws at the first handle that is not none, which is in element 1
        // because element 0 holds none. Nothing has been stored by then.
        EXPECT_THROW(Tag(entry).resolve_dependencies({}), std::bad_function_call);
        EXPECT_EQ(root_of<TagCollection>(entry).tags.elements[1].reference.tag_handle, map.entry(3).handle);
    }
    WalkMap map;
    const auto entry = map.entry("walks\\collection");
    int calls = 0;
    EXPECT_THROW(Tag(entry).resolve_dependencies([&](ResourceHandle handle) {
        // The throw comes before a result exists for the second handle, so element 2 keeps its old
        // value while element 1 already holds the new one.
        if(++calls == 2) {
            throw std::runtime_error("cannot import");
        }
        return ResourceHandle{handle.handle + 100};
    }),
                 std::runtime_error);
    const auto &tags = root_of<TagCollection>(entry).tags;
    EXPECT_EQ(tags.elements[1].reference.tag_handle.handle, map.entry(3).handle.handle + 100)
        << "the handles before the throw stay replaced";
    EXPECT_EQ(tags.elements[2].reference.tag_handle, map.entry(3).handle);
    // A tree without a handle that is not none never calls an empty function.
    EXPECT_NO_THROW(map.entry("walks\\colors").resolve_dependencies({}));
}

TEST(TagResolution, WidgetCollectionsResolveLikeTagCollectionsAndTheFunctionMayWalkAgain) {
    WalkMap map;
    const auto widgets = map.entry("walks\\widgets");
    const auto collection = map.entry("walks\\collection");
    std::vector<std::uint32_t> calls;
    // Declared as a named std::function so that the lambda can capture it by reference and hand
    // itself to the inner walk.
    std::function<ResourceHandle(ResourceHandle)> resolve = [&](ResourceHandle handle) {
        calls.push_back(handle.handle);
        // Only this one handle starts another walk. The collection holds tag 3 twice and not tag
        // 5, so the recursion ends after one level.
        if(handle == map.entry(5).handle) {
            // The importing imports the referenced tag from inside the function, with its own walks.
            Tag(collection).resolve_dependencies(resolve);
        }
        return ResourceHandle{handle.handle + 1};
    };
    Tag(widgets).resolve_dependencies(resolve);
    // Tag 5 is recorded first, then both handles of the collection from inside that call. Only
    // when the inner walk has ended does the outer one store its own result.
    EXPECT_EQ(calls, handles_of(map, {5, 3, 3}));
    EXPECT_EQ(root_of<TagCollection>(widgets).tags.elements[0].reference.tag_handle.handle,
              map.entry(5).handle.handle + 1);
    EXPECT_EQ(root_of<TagCollection>(collection).tags.elements[2].reference.tag_handle.handle,
              map.entry(3).handle.handle + 1);
}

// -- deep copy -------------------------------------------------------------------------------------------

TEST(TagDeepCopy, CopiesABitmapPieceByPieceInWalkOrder) {
    WalkMap map;
    const auto entry = map.entry("walks\\bitmap");
    const auto &bitmap = root_of<Bitmap>(entry);
    const auto source = map.bytes();
    Arena arena;
    std::byte *copy = entry.copy_data(arena.function());
    const auto &sequences = bitmap.bitmap_group_sequence.elements;
    // Blobs come before blocks, and each block's array is copied whole before the walk goes into
    // its elements. Both sprite arrays therefore follow the sequences and come before the bitmap
    // data.
    EXPECT_EQ(arena.calls, (std::vector<Arena::Call>{{word_of(&bitmap), 108},
                                                     {word_of(bitmap.compressed_color_plate_data.pointer), 8},
                                                     {word_of(bitmap.processed_pixel_data.pointer), 16},
                                                     {word_of(sequences), 2 * 64},
                                                     {word_of(sequences[0].sprites.elements), 3 * 32},
                                                     {word_of(sequences[1].sprites.elements), 1 * 32},
                                                     {word_of(bitmap.bitmap_data.elements), 3 * 48}}));
    // The copy's root opens the arena, and the copy's addresses point at its own pieces.
    EXPECT_EQ(copy, arena.bytes.data());
    const auto &copied = *reinterpret_cast<Bitmap *>(copy);
    // The root takes 108 bytes, the first blob 8 and the second 16, all multiples of 4. The arena
    // adds no padding, and the places can be worked out by adding the sizes.
    EXPECT_EQ(copied.compressed_color_plate_data.pointer, arena.bytes.data() + 108);
    EXPECT_EQ(copied.compressed_color_plate_data.file_offset, 0x1000u);
    EXPECT_EQ(reinterpret_cast<std::byte *>(copied.bitmap_group_sequence.elements), arena.bytes.data() + 108 + 8 + 16);
    EXPECT_EQ(copied.bitmap_group_sequence.elements[0].sprites.elements[2].bitmap_index, 3u);
    // The bitmap data is the last piece, so its end is the end of the arena: 132 + 128 + 96 + 32 +
    // 144 = 532 bytes.
    EXPECT_EQ(reinterpret_cast<std::byte *>(copied.bitmap_data.elements) + 3 * 48, arena.bytes.data() + arena.used);
    EXPECT_EQ(map.bytes(), source) << "the source tree is never written";
}

TEST(TagDeepCopy, OnlyPiecesThatAreThereAreCopied) {
    WalkMap map;
    struct Case {
        const char *path;
        std::vector<unsigned int> sizes;
    };
    const Case cases[] = {
        // The root, then the array of the block at +0x0; the dependencies are not followed.
        {"walks\\collection", {12, 3 * 16}},
        {"walks\\widgets", {12, 2 * 16}},
        // Each blob with bytes in memory, one of size 0; the one without bytes gives no call.
        {"walks\\blobs", {12, 6 * 20, 4, 4, 4, 4, 0}},
        // Every block empty and no blob: the root only.
        {"walks\\quiet_sound", {164}},
        {"walks\\lost_colors", {12}},
        // A block of one-byte elements is count bytes long.
        {"walks\\bsp", {648, 5}},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.path);
        Arena arena;
        map.entry(c.path).copy_data(arena.function());
        std::vector<unsigned int> sizes;
        for(const auto &call : arena.calls) {
            sizes.push_back(call.size);
        }
        EXPECT_EQ(sizes, c.sizes);
    }
    // Both copies below share one arena. The second is appended after the first, so the references
    // into the first stay valid.
    Arena arena;
    const auto entry = map.entry("walks\\quiet_sound");
    const auto &copy = *reinterpret_cast<Sound *>(entry.copy_data(arena.function()));
    EXPECT_EQ(word_of(copy.pitch_ranges.elements), 0xDEADBEEFu) << "an empty block keeps the copied word";
    // The copied path still points into the map's buffer, so the copy depends on that buffer for
    // as long as its paths are read.
    EXPECT_EQ(copy.promotion_sound.path, root_of<Sound>(entry).promotion_sound.path) << "paths are not copied";
    const auto strings = map.entry("walks\\blobs");
    const auto &copied = *reinterpret_cast<StringList *>(strings.copy_data(arena.function()));
    EXPECT_EQ(copied.strings.elements[4].string.pointer, nullptr);
}

TEST(TagDeepCopy, UnknownClassesGiveNullAndFailuresReachTheCaller) {
    WalkMap map;
    int calls = 0;
    // Counts the calls and hands back the source itself, as no piece should ever be asked for.
    const auto count = [&](std::byte *source, unsigned int) { return ++calls, source; };
    for(const auto code : {VorneltTest::class_value("boom"), VorneltTest::class_value("zzzz"), none}) {
        Tag other = map.entry("walks\\collection");
        other.primary_class = static_cast<TagClassInt>(code);
        EXPECT_EQ(other.copy_data(count), nullptr);
        EXPECT_EQ(other.copy_data({}), nullptr) << "nothing to call, nothing thrown";
    }
    EXPECT_EQ(calls, 0);
    const auto collection = map.entry("walks\\collection");
    EXPECT_THROW(collection.copy_data({}), std::bad_function_call);
    EXPECT_THROW(collection.copy_data([](std::byte *source, unsigned int size) -> std::byte * {
        // Lets the root of 12 bytes through and fails on the array of 3 * 16 = 48 bytes, so the
        // exception starts in the middle of the copy and not at its first call.
        if(size != 12) {
            throw std::runtime_error("out of room");
        }
        return source;
    }),
                 std::runtime_error);
}

} // namespace
