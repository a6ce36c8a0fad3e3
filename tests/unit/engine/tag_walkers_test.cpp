// The tag data value types and the three tag walkers: rebasing, dependency resolution and deep copy,
// each over every tag class against a walk that reads the layouts from the definition file while it
// walks, and over small trees built for each rule of the walks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/tag_definitions/tag_definitions.hpp"
#include "engine/tag_definitions/tag_walkers.hpp"
#include "tag_reference.hpp"

namespace {

using namespace Vornelt::Engine;
using namespace Vornelt::Engine::TagDefinitions;
using VorneltTest::read_word;
using VorneltTest::TagReference;
using VorneltTest::TagTreeBuilder;
using VorneltTest::write_word;

constexpr std::uint32_t game_address = 0x40440000;
constexpr std::uint32_t none = 0xFFFFFFFF;

TagClassInt tag_class(const char (&code)[5]) {
    return static_cast<TagClassInt>(VorneltTest::class_value(code));
}
std::uint32_t word_of(const void *address) {
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(address));
}
template <typename T>
T *pointer_to(std::uint32_t address) {
    return reinterpret_cast<T *>(std::uintptr_t(address));
}

/// A tag tree built member by member through the generated structures. Its addresses are as they must
/// be when its buffer lies at `address_base`: in place, or as a map file holds them (the game's tag
/// data address). `place` turns such an address back into the place in the buffer.
class Tree {
public:
    explicit Tree(std::uint32_t address_base = TagTreeBuilder::in_place)
        : builder_(TagReference::definitions(), 1 << 20, address_base) {}

    std::byte *buffer() { return builder_.buffer(); }
    std::uint32_t base() const { return builder_.address_base(); }
    std::vector<std::byte> bytes() { return {builder_.buffer(), builder_.buffer() + builder_.used()}; }

    template <typename S>
    S &make() {
        return *reinterpret_cast<S *>(builder_.allocate(sizeof(S)));
    }
    template <typename E>
    std::span<E> add(TagReflexive<E> &block, std::uint32_t count) {
        auto *elements = reinterpret_cast<E *>(builder_.allocate(count * sizeof(E)));
        block.count = count;
        block.elements = pointer_to<E>(builder_.address_of(reinterpret_cast<std::byte *>(elements)));
        return {elements, count};
    }
    void refer(TagDependency &dependency, const std::string &path, std::uint32_t handle) {
        auto *text = builder_.allocate(path.size() + 1);
        std::memcpy(text, path.data(), path.size());
        dependency.path = pointer_to<char>(builder_.address_of(text));
        dependency.path_size = std::uint32_t(path.size());
        dependency.tag_handle = {handle};
    }
    void blob(TagDataOffset &data, std::uint32_t size, std::uint32_t external, std::uint32_t file_offset) {
        auto *bytes = builder_.allocate(size);
        for(std::uint32_t i = 0; i < size; ++i) {
            bytes[i] = std::byte(i + 1);
        }
        data = {size, external, file_offset, pointer_to<std::byte>(builder_.address_of(bytes)), 0};
    }
    template <typename T>
    T *place(T *address) {
        return reinterpret_cast<T *>(builder_.place_of(word_of(address)));
    }

private:
    TagTreeBuilder builder_;
};

/// A copy function that appends each piece to one arena and records the calls.
struct Arena {
    explicit Arena(std::size_t capacity = 1 << 16) : bytes(capacity) {}
    std::vector<std::byte> bytes;
    std::size_t used = 0;
    struct Call {
        std::uint32_t source;
        unsigned int size;
        bool operator==(const Call &) const = default;
    };
    std::vector<Call> calls;

    std::function<std::byte *(std::byte *, unsigned int)> function() {
        return [this](std::byte *source, unsigned int size) {
            calls.push_back({word_of(source), size});
            std::byte *place = bytes.data() + used;
            std::memcpy(place, source, size);
            used = (used + size + 3) & ~std::size_t{3};
            return place;
        };
    }
    void clear() {
        std::fill(bytes.begin(), bytes.end(), std::byte{0});
        used = 0;
        calls.clear();
    }
};

// -- value types ----------------------------------------------------------------------------------------

TEST(TagDataValueTypes, ReadTheGamesBytesAtTheirOffsets) {
    // A block, a dependency, a data blob and a name as a map file holds them, little-endian.
    alignas(4) const std::uint8_t block[12] = {3, 0, 0, 0, 0x10, 0x20, 0x44, 0x40, 0xAA, 0xBB, 0xCC, 0xDD};
    alignas(4) const std::uint8_t dependency[16] = {0x6D, 0x74, 0x69, 0x62, 0x00, 0x01, 0x44, 0x40,
                                                    9,    0,    0,    0,    0x05, 0x00, 0x34, 0x12};
    alignas(4) const std::uint8_t data[20] = {0x40, 0,    0,    0,    1,    0,    0,    0,    0x00, 0x80,
                                              0x01, 0x00, 0x30, 0x00, 0x45, 0x40, 0xEE, 0xEE, 0xEE, 0xEE};
    static_assert(sizeof(TagReflexive<BitmapData>) == 12 && sizeof(TagDependency) == 16 &&
                  sizeof(TagDataOffset) == 20 && sizeof(TagString) == 32);

    TagReflexive<BitmapData> reflexive;
    std::memcpy(&reflexive, block, 12);
    EXPECT_EQ(reflexive.count, 3u);
    EXPECT_EQ(word_of(reflexive.elements), 0x40442010u);

    TagDependency reference;
    std::memcpy(&reference, dependency, 16);
    EXPECT_EQ(static_cast<std::uint32_t>(reference.tag_class), 0x6269746Du); // "bitm", bytes m t i b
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

    // A structure that embeds them places each at the offset of the game's format, with no padding.
    std::vector<std::byte> raw(sizeof(Bitmap));
    std::memcpy(raw.data() + 0x1C, data, 20);
    std::memcpy(raw.data() + 0x60, block, 12);
    Bitmap bitmap;
    std::memcpy(&bitmap, raw.data(), raw.size());
    EXPECT_EQ(bitmap.compressed_color_plate_data.file_offset, 0x18000u);
    EXPECT_EQ(bitmap.bitmap_data.count, 3u);
    std::vector<std::byte> scenario_bytes(sizeof(Scenario));
    std::memcpy(scenario_bytes.data() + 0x10, dependency, 16);
    Scenario scenario;
    std::memcpy(&scenario, scenario_bytes.data(), scenario_bytes.size());
    EXPECT_EQ(scenario.wont_use.path_size, 9u);
}

// -- every class against the reference walk ----------------------------------------------------------

bool holds_blocks_or_blobs(const TagReference &definitions, const std::string &structure) {
    for(const auto &member : definitions.structure(structure).members) {
        if(member.kind == "block" || member.kind == "TagDataOffset") {
            return true;
        }
    }
    return false;
}

TEST(TagWalkers, EveryClassWalksAsItsLayoutsDescribe) {
    const auto &definitions = TagReference::definitions();
    ASSERT_EQ(definitions.classes().size(), 82u);
    for(const auto &c : definitions.classes()) {
        SCOPED_TRACE(c.code);
        const auto primary_class = static_cast<TagClassInt>(c.value);
        bool moved = false, resolved_any = false, copied_pieces = false;
        for(std::uint32_t seed = 0; seed < 6; ++seed) {
            std::mt19937 random(c.value + seed);
            // The tree as a map file holds it, read into a buffer: rebasing makes it valid where it lies.
            TagTreeBuilder tree(definitions, 1 << 20, game_address);
            std::byte *root = tree.random_tree(c.root, random);
            const std::vector<std::byte> read(tree.buffer(), tree.buffer() + tree.used());
            auto restore = [&](const std::vector<std::byte> &bytes) {
                std::memcpy(tree.buffer(), bytes.data(), bytes.size());
            };
            auto current = [&] { return std::vector<std::byte>(tree.buffer(), tree.buffer() + tree.used()); };

            std::vector<unsigned int> remapped, reference_remapped;
            rebase_tag_data_offsets(primary_class, root, tree.buffer(), [&](unsigned int offset) {
                remapped.push_back(offset);
                return offset ^ 0x00ABCDEFu;
            });
            const auto rebased = current();
            restore(read);
            VorneltTest::reference_rebase(definitions, c.value, root, tree.buffer(), [&](unsigned int offset) {
                reference_remapped.push_back(offset);
                return offset ^ 0x00ABCDEFu;
            });
            ASSERT_EQ(rebased, current());
            ASSERT_EQ(remapped, reference_remapped);
            moved |= rebased != read;
            if(!c.rebase) {
                // A class without rebasing holds no address, so its tree stays as a map file holds it.
                continue;
            }

            std::vector<std::uint32_t> resolved, reference_resolved;
            const auto valid = current();
            resolve_tag_dependencies(primary_class, root, [&](ResourceHandle handle) {
                resolved.push_back(handle.handle);
                return ResourceHandle{handle.handle + 0x00010001};
            });
            const auto after_resolution = current();
            restore(valid);
            VorneltTest::reference_resolve(definitions, c.value, root, [&](std::uint32_t handle) {
                reference_resolved.push_back(handle);
                return handle + 0x00010001;
            });
            ASSERT_EQ(after_resolution, current());
            ASSERT_EQ(resolved, reference_resolved);
            resolved_any |= !resolved.empty();

            Arena arena(2 * tree.used());
            std::byte *copy = copy_tag_data(primary_class, root, arena.function());
            const auto copied = std::vector<std::byte>(arena.bytes.begin(), arena.bytes.begin() + arena.used);
            const auto calls = arena.calls;
            arena.clear();
            std::byte *reference_copy = VorneltTest::reference_copy(definitions, c.value, root, arena.function());
            ASSERT_EQ(copy, reference_copy);
            ASSERT_EQ(copied, std::vector<std::byte>(arena.bytes.begin(), arena.bytes.begin() + arena.used));
            ASSERT_EQ(calls, arena.calls);
            ASSERT_EQ(after_resolution, current()) << "the source tree is never written";
            copied_pieces |= calls.size() > 1;
        }
        // Each walker had work in these trees exactly when its class has the walker.
        EXPECT_EQ(moved, c.rebase);
        EXPECT_EQ(resolved_any, c.resolve);
        EXPECT_EQ(copied_pieces, holds_blocks_or_blobs(definitions, c.root));
    }
}

// A class without rebasing is still copied: its root in one piece.
TEST(TagWalkers, ClassesWithoutAddressesAreCopiedWhole) {
    const auto &definitions = TagReference::definitions();
    int classes = 0;
    for(const auto &c : definitions.classes()) {
        if(c.rebase) {
            continue;
        }
        SCOPED_TRACE(c.code);
        ++classes;
        std::mt19937 random(c.value);
        TagTreeBuilder tree(definitions, 1 << 16, TagTreeBuilder::in_place);
        std::byte *root = tree.random_tree(c.root, random);
        Arena arena;
        EXPECT_EQ(copy_tag_data(static_cast<TagClassInt>(c.value), root, arena.function()), arena.bytes.data());
        ASSERT_EQ(arena.calls.size(), 1u);
        EXPECT_EQ(arena.calls[0].size, definitions.structure(c.root).size);
        EXPECT_EQ(std::memcmp(arena.bytes.data(), root, arena.calls[0].size), 0);
    }
    EXPECT_EQ(classes, 5); // cdmg, pphy, shdr, snde and wind
}

// -- rebasing ----------------------------------------------------------------------------------------

// A bitmap as a map file holds it: two blobs, two group sequences with sprites, one bitmap data.
struct MapBitmap {
    Tree tree{game_address};
    Bitmap &bitmap = tree.make<Bitmap>();
    MapBitmap() {
        tree.blob(bitmap.compressed_color_plate_data, 8, 0, 0x1000);
        tree.blob(bitmap.processed_pixel_data, 16, 0, 0x2000);
        for(auto &sequence : tree.add(bitmap.bitmap_group_sequence, 2)) {
            tree.add(sequence.sprites, 1);
        }
        tree.add(bitmap.bitmap_data, 1)[0].bitmap_tag_handle = {7};
    }
    void rebase(std::optional<std::function<unsigned int(unsigned int)>> remap) {
        rebase_tag_data_offsets(tag_class("bitm"), reinterpret_cast<std::byte *>(&bitmap), tree.buffer(), remap);
    }
};

TEST(TagRebasing, MovesEveryAddressByTheDistanceToTheBuffer) {
    MapBitmap map;
    const std::uint32_t sequences = word_of(map.bitmap.bitmap_group_sequence.elements);
    map.rebase(std::nullopt);
    const std::uint32_t difference = word_of(map.tree.buffer()) - game_address;
    EXPECT_EQ(word_of(map.bitmap.bitmap_group_sequence.elements), sequences + difference);
    // The elements are reached through the moved address, and their own blocks move too.
    const std::uint32_t sprites = word_of(map.bitmap.bitmap_group_sequence.elements[1].sprites.elements);
    EXPECT_GE(sprites, word_of(map.tree.buffer()));
    EXPECT_EQ(map.bitmap.bitmap_group_sequence.elements[1].sprites.elements[0].bitmap_index,
              map.tree.place(pointer_to<BitmapGroupSprite>(sprites - difference))->bitmap_index);
    EXPECT_EQ(map.bitmap.processed_pixel_data.pointer[15], std::byte(16));
    EXPECT_EQ(map.bitmap.compressed_color_plate_data.file_offset, 0x1000u) << "no remap, no new offsets";
}

TEST(TagRebasing, HandlesBlobsThenBlocksInRisingOffsets) {
    // For a bitmap the blobs at +0x1C and +0x30 come first (remap, then move), then the blocks.
    MapBitmap map;
    std::vector<std::string> seen;
    const auto sequences = map.bitmap.bitmap_group_sequence.elements;
    const auto pixels = map.bitmap.processed_pixel_data.pointer;
    map.rebase([&](unsigned int offset) {
        seen.push_back(
            std::to_string(offset) + (map.bitmap.processed_pixel_data.pointer == pixels ? " before" : " after") +
            (map.bitmap.bitmap_group_sequence.elements == sequences ? ", blocks unmoved" : ", blocks moved"));
        return offset + 1;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"4096 before, blocks unmoved", "8192 before, blocks unmoved"}));
    EXPECT_EQ(map.bitmap.compressed_color_plate_data.file_offset, 0x1001u);
    EXPECT_NE(map.bitmap.processed_pixel_data.pointer, pixels);
}

TEST(TagRebasing, FileOffsetsAndAddressesAsTheRulesSay) {
    struct Case {
        const char *name;
        std::uint32_t external, file_offset;
        bool null_pointer;
        std::uint32_t expected_offset;
        int remap_calls;
    };
    const Case cases[] = {
        {"a blob is remapped", 0, 0x500, false, 0x501, 1},
        {"an external blob keeps its offset", 1, 0x500, false, 0x500, 0},
        {"external 2 counts as not external", 2, 0x500, false, 0x501, 1},
        {"a file offset of 0 is never remapped", 0, 0, false, 0, 0},
        {"a null pointer stays null, the offset is still remapped", 0, 0x500, true, 0x501, 1},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree(game_address);
        auto &list = tree.make<StringList>();
        auto &string = tree.add(list.strings, 1)[0].string;
        tree.blob(string, 4, c.external, c.file_offset);
        const std::uint32_t pointer = word_of(string.pointer);
        if(c.null_pointer) {
            string.pointer = nullptr;
        }
        int calls = 0;
        rebase_tag_data_offsets(tag_class("str#"), reinterpret_cast<std::byte *>(&list), tree.buffer(),
                                [&](unsigned int offset) { return ++calls, offset + 1; });
        EXPECT_EQ(calls, c.remap_calls);
        auto &moved = list.strings.elements[0].string;
        EXPECT_EQ(moved.file_offset, c.expected_offset);
        EXPECT_EQ(word_of(moved.pointer), c.null_pointer ? 0 : pointer + word_of(tree.buffer()) - game_address);
    }
}

TEST(TagRebasing, AtTheGamesAddressChangesNoAddressButStillRemaps) {
    Tree tree(game_address);
    auto &sound = tree.make<Sound>();
    tree.refer(sound.promotion_sound, "sound\\promotion", 4);
    const std::uint32_t path = word_of(sound.promotion_sound.path);
    auto &bitmap = tree.make<Bitmap>();
    tree.blob(bitmap.processed_pixel_data, 4, 0, 0x80);
    const std::uint32_t pixels = word_of(bitmap.processed_pixel_data.pointer);
    const auto identity = [](unsigned int offset) { return offset; };
    rebase_tag_data_offsets(tag_class("snd!"), reinterpret_cast<std::byte *>(&sound),
                            pointer_to<std::byte>(game_address), identity);
    rebase_tag_data_offsets(tag_class("bitm"), reinterpret_cast<std::byte *>(&bitmap),
                            pointer_to<std::byte>(game_address), [](unsigned int offset) { return offset * 2; });
    EXPECT_EQ(word_of(sound.promotion_sound.path), path);
    EXPECT_EQ(word_of(bitmap.processed_pixel_data.pointer), pixels);
    EXPECT_EQ(bitmap.processed_pixel_data.file_offset, 0x100u);
}

TEST(TagRebasing, ZeroAddressesEmptyBlocksAndOtherClassesStayAsTheyAre) {
    Tree tree(game_address);
    auto &weapon = tree.make<Weapon>();
    weapon.model = {};                                                // a dependency whose path is 0
    weapon.magazines = {0, pointer_to<WeaponMagazine>(0x1234567), 0}; // count 0: the word is not read
    weapon.triggers = {3, nullptr, 0};                                // a count without elements: skipped
    tree.refer(weapon.animation_graph, "weapons\\pistol", 2);
    rebase_tag_data_offsets(tag_class("weap"), reinterpret_cast<std::byte *>(&weapon), tree.buffer(), std::nullopt);
    EXPECT_EQ(weapon.model.path, nullptr);
    EXPECT_EQ(word_of(weapon.magazines.elements), 0x1234567u);
    EXPECT_EQ(weapon.triggers.elements, nullptr);
    EXPECT_EQ(std::string(weapon.animation_graph.path, weapon.animation_graph.path_size), "weapons\\pistol");

    // Classes whose data holds no address, and codes the game does not know, are left alone.
    for(const auto code : {VorneltTest::class_value("shdr"), VorneltTest::class_value("wind"),
                           VorneltTest::class_value("boom"), 0xFFFFFFFFu, 0u}) {
        std::vector<std::byte> bytes(2048, std::byte{0x5A});
        const auto before = bytes;
        rebase_tag_data_offsets(static_cast<TagClassInt>(code), bytes.data(), bytes.data(),
                                [](unsigned int) -> unsigned int { throw std::logic_error("remapped"); });
        EXPECT_EQ(bytes, before);
    }
}

TEST(TagRebasing, AnEmptyRemapThrowsAtTheFirstBlobDue) {
    // The dependency of a sound comes before its permutations' blobs: it is moved, then the walk stops.
    Tree tree(game_address);
    auto &sound = tree.make<Sound>();
    tree.refer(sound.promotion_sound, "sound\\a", 1);
    auto &permutation = tree.add(tree.add(sound.pitch_ranges, 1)[0].permutations, 1)[0];
    tree.blob(permutation.samples, 4, 0, 0x10);
    tree.blob(permutation.mouth_data, 4, 0, 0x20);
    const auto path = word_of(sound.promotion_sound.path);
    const auto samples = word_of(permutation.samples.pointer);
    EXPECT_THROW(rebase_tag_data_offsets(tag_class("snd!"), reinterpret_cast<std::byte *>(&sound), tree.buffer(),
                                         std::function<unsigned int(unsigned int)>{}),
                 std::bad_function_call);
    const auto difference = word_of(tree.buffer()) - game_address;
    EXPECT_EQ(word_of(sound.promotion_sound.path), path + difference);
    EXPECT_EQ(word_of(permutation.samples.pointer), samples) << "nothing after the throw is visited";

    // A tree without such a blob never calls it.
    Tree plain(game_address);
    auto &other = plain.make<Sound>();
    plain.refer(other.promotion_sound, "sound\\b", 1);
    EXPECT_NO_THROW(rebase_tag_data_offsets(tag_class("snd!"), reinterpret_cast<std::byte *>(&other), plain.buffer(),
                                            std::function<unsigned int(unsigned int)>{}));
}

TEST(TagRebasing, ABufferBelowTheGamesAddressWrapsAround) {
    // The difference is taken in 32 bits: moving down and back up again restores every address.
    Tree map(game_address);
    auto &sound = map.make<Sound>();
    map.refer(sound.promotion_sound, "sound\\wrap", 1);
    const auto path = word_of(sound.promotion_sound.path);
    rebase_tag_data_offsets(tag_class("snd!"), reinterpret_cast<std::byte *>(&sound),
                            pointer_to<std::byte>(game_address - 0x50000000), std::nullopt);
    EXPECT_EQ(word_of(sound.promotion_sound.path), path - 0x50000000u);
    rebase_tag_data_offsets(tag_class("snd!"), reinterpret_cast<std::byte *>(&sound),
                            pointer_to<std::byte>(game_address + 0x50000000), std::nullopt);
    EXPECT_EQ(word_of(sound.promotion_sound.path), path);
}

// -- resolution ------------------------------------------------------------------------------------------

TEST(TagResolution, CallsOnceForEachHandleThatIsNotNoneInWalkOrder) {
    // A sound: the dependency at +0x70, then the three handles of each permutation of each pitch range.
    Tree tree;
    auto &sound = tree.make<Sound>();
    tree.refer(sound.promotion_sound, "sound\\promotion", 0x100);
    std::uint32_t next = 0x200;
    for(auto &range : tree.add(sound.pitch_ranges, 2)) {
        for(auto &permutation : tree.add(range.permutations, 2)) {
            permutation.unknown_tag_handle = {next++};
            permutation.sound_tag_handle_0 = {next++};
            permutation.sound_tag_handle_1 = {next++};
        }
    }
    sound.pitch_ranges.elements[1].permutations.elements[0].sound_tag_handle_0 = {none};
    std::vector<std::uint32_t> calls;
    resolve_tag_dependencies(tag_class("snd!"), reinterpret_cast<std::byte *>(&sound), [&](ResourceHandle handle) {
        calls.push_back(handle.handle);
        return ResourceHandle{handle.handle | 0x10000};
    });
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{0x100, 0x200, 0x201, 0x202, 0x203, 0x204, 0x205, 0x206, 0x208, 0x209,
                                                 0x20A, 0x20B}));
    EXPECT_EQ(sound.promotion_sound.tag_handle.handle, 0x10100u);
    EXPECT_EQ(sound.pitch_ranges.elements[1].permutations.elements[1].sound_tag_handle_1.handle, 0x1020Bu);
    EXPECT_EQ(sound.pitch_ranges.elements[1].permutations.elements[0].sound_tag_handle_0.handle, none);
}

TEST(TagResolution, BitmapDataHandlesOneByOneAndNoneAreLeftAlone) {
    Tree tree;
    auto &bitmap = tree.make<Bitmap>();
    auto data = tree.add(bitmap.bitmap_data, 3);
    data[0].bitmap_tag_handle = {5};
    data[1].bitmap_tag_handle = {5}; // the same value twice gives two calls
    data[2].bitmap_tag_handle = {none};
    std::vector<std::uint32_t> calls;
    resolve_tag_dependencies(tag_class("bitm"), reinterpret_cast<std::byte *>(&bitmap), [&](ResourceHandle handle) {
        calls.push_back(handle.handle);
        return ResourceHandle{none}; // stored whatever it is
    });
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{5, 5}));
    EXPECT_EQ(data[0].bitmap_tag_handle.handle, none);
    EXPECT_EQ(data[1].bitmap_tag_handle.handle, none);
}

TEST(TagResolution, ClassesWithoutResolutionNeverCall) {
    Tree tree;
    auto &strings = tree.make<StringList>();
    tree.blob(tree.add(strings.strings, 2)[1].string, 4, 0, 0);
    auto &colors = tree.make<ColorTable>();
    tree.add(colors.colors, 2);
    auto &unicode = tree.make<UnicodeStringList>();
    tree.add(unicode.strings, 1);
    const auto before = tree.bytes();
    const std::function<ResourceHandle(ResourceHandle)> refuse = [](ResourceHandle) -> ResourceHandle {
        throw std::logic_error("resolved");
    };
    resolve_tag_dependencies(tag_class("str#"), reinterpret_cast<std::byte *>(&strings), refuse);
    resolve_tag_dependencies(tag_class("colo"), reinterpret_cast<std::byte *>(&colors), refuse);
    resolve_tag_dependencies(tag_class("ustr"), reinterpret_cast<std::byte *>(&unicode), refuse);
    resolve_tag_dependencies(tag_class("boom"), reinterpret_cast<std::byte *>(&strings), refuse);
    EXPECT_EQ(tree.bytes(), before);
}

TEST(TagResolution, EmptyFunctionsAndThrowingOnesStopTheWalk) {
    for(const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "throwing");
        Tree tree;
        auto &collection = tree.make<TagCollection>();
        auto tags = tree.add(collection.tags, 3);
        tree.refer(tags[0].reference, "a", none); // no call due
        tree.refer(tags[1].reference, "b", 11);
        tree.refer(tags[2].reference, "c", 12);
        int calls = 0;
        std::function<ResourceHandle(ResourceHandle)> resolve;
        if(!empty) {
            resolve = [&](ResourceHandle handle) {
                if(++calls == 2) {
                    throw std::runtime_error("cannot import");
                }
                return ResourceHandle{handle.handle + 100};
            };
        }
        if(empty) {
            EXPECT_THROW(
                resolve_tag_dependencies(tag_class("tagc"), reinterpret_cast<std::byte *>(&collection), resolve),
                std::bad_function_call);
            EXPECT_EQ(tags[1].reference.tag_handle.handle, 11u);
        }
        else {
            EXPECT_THROW(
                resolve_tag_dependencies(tag_class("tagc"), reinterpret_cast<std::byte *>(&collection), resolve),
                std::runtime_error);
            EXPECT_EQ(tags[1].reference.tag_handle.handle, 111u) << "handles before the throw stay replaced";
            EXPECT_EQ(tags[2].reference.tag_handle.handle, 12u);
        }
    }
    // A tree without a handle that is not none never calls an empty function.
    Tree tree;
    auto &collection = tree.make<TagCollection>();
    tree.refer(tree.add(collection.tags, 1)[0].reference, "a", none);
    EXPECT_NO_THROW(resolve_tag_dependencies(tag_class("tagc"), reinterpret_cast<std::byte *>(&collection), {}));
}

TEST(TagResolution, UiWidgetCollectionsResolveLikeTagCollectionsAndMayNest) {
    // "Soul" has the root of "tagc" and all three walkers. The function may walk other tags itself.
    Tree tree;
    auto &widgets = tree.make<TagCollection>();
    tree.refer(tree.add(widgets.tags, 1)[0].reference, "ui\\main_menu", 21);
    auto &inner = tree.make<TagCollection>();
    tree.refer(tree.add(inner.tags, 1)[0].reference, "ui\\inner", 22);
    std::vector<std::uint32_t> calls;
    std::function<ResourceHandle(ResourceHandle)> resolve = [&](ResourceHandle handle) {
        calls.push_back(handle.handle);
        if(handle.handle == 21) {
            resolve_tag_dependencies(tag_class("tagc"), reinterpret_cast<std::byte *>(&inner), resolve);
        }
        return ResourceHandle{handle.handle * 2};
    };
    resolve_tag_dependencies(tag_class("Soul"), reinterpret_cast<std::byte *>(&widgets), resolve);
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{21, 22}));
    EXPECT_EQ(widgets.tags.elements[0].reference.tag_handle.handle, 42u);
    EXPECT_EQ(inner.tags.elements[0].reference.tag_handle.handle, 44u);

    // An identity function leaves the tree as it was; a block without elements address is skipped.
    auto &object = tree.make<Object>();
    tree.refer(object.model, "objects\\box", 3);
    tree.add(object.predicted_resources, 2)[1].tag = {9};
    object.attachments = {2, nullptr, 0};
    const auto before = tree.bytes();
    resolve_tag_dependencies(tag_class("obje"), reinterpret_cast<std::byte *>(&object),
                             [](ResourceHandle handle) { return handle; });
    EXPECT_EQ(tree.bytes(), before);
}

// -- deep copy -------------------------------------------------------------------------------------------

TEST(TagDeepCopy, CopiesABitmapPieceByPieceInWalkOrder) {
    Tree tree;
    auto &bitmap = tree.make<Bitmap>();
    tree.blob(bitmap.compressed_color_plate_data, 8, 1, 0x40);
    tree.blob(bitmap.processed_pixel_data, 0, 0, 0); // size 0 still gives a call
    auto sequences = tree.add(bitmap.bitmap_group_sequence, 2);
    tree.add(sequences[0].sprites, 3);
    tree.add(sequences[1].sprites, 1);
    tree.add(bitmap.bitmap_data, 2);
    const auto source = tree.bytes();
    Arena arena;
    std::byte *copy = copy_tag_data(tag_class("bitm"), reinterpret_cast<std::byte *>(&bitmap), arena.function());
    using Call = Arena::Call;
    EXPECT_EQ(arena.calls, (std::vector<Call>{{word_of(&bitmap), 108},
                                              {word_of(bitmap.compressed_color_plate_data.pointer), 8},
                                              {word_of(bitmap.processed_pixel_data.pointer), 0},
                                              {word_of(sequences.data()), 2 * 64},
                                              {word_of(sequences[0].sprites.elements), 3 * 32},
                                              {word_of(sequences[1].sprites.elements), 1 * 32},
                                              {word_of(bitmap.bitmap_data.elements), 2 * 48}}));
    // The root of the copy opens the arena, and the copy points at its own pieces.
    EXPECT_EQ(copy, arena.bytes.data());
    const auto &copied = *reinterpret_cast<Bitmap *>(copy);
    EXPECT_EQ(reinterpret_cast<std::byte *>(copied.compressed_color_plate_data.pointer), arena.bytes.data() + 108);
    EXPECT_EQ(copied.compressed_color_plate_data.file_offset, 0x40u);
    EXPECT_EQ(copied.bitmap_group_sequence.elements[0].sprites.count, 3u);
    EXPECT_GT(reinterpret_cast<std::byte *>(copied.bitmap_group_sequence.elements[1].sprites.elements),
              arena.bytes.data());
    EXPECT_EQ(tree.bytes(), source) << "the source tree is never written";
}

TEST(TagDeepCopy, PiecesThatAreNotThereAreNotCopied) {
    Tree tree;
    auto &collection = tree.make<TagCollection>();
    tree.refer(tree.add(collection.tags, 2)[1].reference, "weapons\\rifle", 4);
    auto &strings = tree.make<StringList>();
    auto entries = tree.add(strings.strings, 2);
    tree.blob(entries[0].string, 6, 0, 0);
    entries[1].string = {6, 0, 0, nullptr, 0}; // no bytes in memory
    auto &empty = tree.make<Sound>();
    empty.pitch_ranges = {0, pointer_to<SoundPitchRange>(0xDEADBEEF), 0};
    auto &broken = tree.make<ColorTable>();
    broken.colors = {5, nullptr, 0};

    Arena arena;
    std::byte *copy = copy_tag_data(tag_class("tagc"), reinterpret_cast<std::byte *>(&collection), arena.function());
    ASSERT_EQ(arena.calls.size(), 2u); // the root, then the array of the block at +0x0
    EXPECT_EQ(arena.calls[1].size, 2u * 16);
    const auto &copied = *reinterpret_cast<TagCollection *>(copy);
    EXPECT_EQ(copied.tags.elements[1].reference.path, collection.tags.elements[1].reference.path)
        << "paths are not copied";

    arena.clear();
    copy = copy_tag_data(tag_class("str#"), reinterpret_cast<std::byte *>(&strings), arena.function());
    ASSERT_EQ(arena.calls.size(), 3u);
    EXPECT_EQ(reinterpret_cast<StringList *>(copy)->strings.elements[1].string.pointer, nullptr);

    arena.clear();
    copy = copy_tag_data(tag_class("snd!"), reinterpret_cast<std::byte *>(&empty), arena.function());
    EXPECT_EQ(arena.calls.size(), 1u) << "every block empty, no blob: the root only";
    EXPECT_EQ(word_of(reinterpret_cast<Sound *>(copy)->pitch_ranges.elements), 0xDEADBEEFu);

    arena.clear();
    copy = copy_tag_data(tag_class("colo"), reinterpret_cast<std::byte *>(&broken), arena.function());
    EXPECT_EQ(arena.calls.size(), 1u) << "a count without an elements address is skipped";

    // One-byte elements: the array is count bytes long.
    auto &bsp = tree.make<ScenarioStructureBsp>();
    tree.add(bsp.pathfinding_surfaces, 5);
    arena.clear();
    copy_tag_data(tag_class("sbsp"), reinterpret_cast<std::byte *>(&bsp), arena.function());
    ASSERT_EQ(arena.calls.size(), 2u);
    EXPECT_EQ(arena.calls[1].size, 5u);
}

TEST(TagDeepCopy, UnknownClassesGiveNullAndFailuresReachTheCaller) {
    Tree tree;
    auto &collection = tree.make<TagCollection>();
    tree.add(collection.tags, 1);
    int calls = 0;
    const auto count = [&](std::byte *source, unsigned int) { return ++calls, source; };
    for(const auto code : {VorneltTest::class_value("boom"), VorneltTest::class_value("xxxx"), 0xFFFFFFFFu}) {
        EXPECT_EQ(copy_tag_data(static_cast<TagClassInt>(code), reinterpret_cast<std::byte *>(&collection), count),
                  nullptr);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_NE(copy_tag_data(tag_class("Soul"), reinterpret_cast<std::byte *>(&collection), count), nullptr);
    EXPECT_EQ(calls, 2);

    EXPECT_THROW(copy_tag_data(tag_class("tagc"), reinterpret_cast<std::byte *>(&collection), {}),
                 std::bad_function_call);
    EXPECT_EQ(copy_tag_data(tag_class("boom"), reinterpret_cast<std::byte *>(&collection), {}), nullptr);
    EXPECT_THROW(copy_tag_data(tag_class("tagc"), reinterpret_cast<std::byte *>(&collection),
                               [](std::byte *source, unsigned int size) -> std::byte * {
                                   if(size != 12) {
                                       throw std::runtime_error("out of room");
                                   }
                                   return source;
                               }),
                 std::runtime_error);
}

} // namespace
