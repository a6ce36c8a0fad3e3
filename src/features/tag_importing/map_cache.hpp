// What tag importing works on: a map file's tag data read into memory (a map cache), the cache of
// another map file that imports its tags into the loaded map (a secondary map cache), and the virtual
// tag data, the tag array and the data of the imported tags that replace the game's own tag array.
//
// A map file is untrusted: a secondary map's tag data is checked as a whole before anything follows an
// address in it (every path, every tree of a tag that can be imported, inside the tag data and apart
// from one another), and every address that leads from a cache's tag data into the game's is
// translated with a range check. A fault is a std::runtime_error that names what lies where.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <vornelt/engine/map.hpp>
#include <vornelt/engine/tag.hpp>

#include "engine/tag_data/tag_data_view.hpp"
#include "memory/reserved_pages.hpp"

namespace Vornelt::Features {

/// The tag array that the game reads once a map has loaded: room for the most entries that a map can
/// hold (a tag handle's index has 16 bits, and 0xFFFF is none), reserved at once and committed as the
/// array grows, so that an entry stays where it is for as long as the array lives, whatever is appended.
class TagArray {
public:
    static constexpr std::size_t capacity = 0xFFFF;

    /// An empty array in `room`, which holds `capacity` entries.
    explicit TagArray(std::unique_ptr<Memory::ReservedPages> room) noexcept : room_(std::move(room)) {}

    // map-data-door(cast): the array's own room, which holds entries that the framework wrote
    Engine::Tag *data() const noexcept { return reinterpret_cast<Engine::Tag *>(room_->data()); }
    std::size_t size() const noexcept { return size_; }
    Engine::Tag &operator[](std::size_t index) const noexcept { return data()[index]; }
    Engine::Tag *begin() const noexcept { return data(); }
    Engine::Tag *end() const noexcept { return data() + size_; }

    /// Appends the entries and returns the first of them. Throws std::runtime_error, appending nothing,
    /// when they would pass `capacity` or the system has no memory for them.
    Engine::Tag &append(const Engine::Tag *entries, std::size_t count);

    /// Drops the entries from `count` on.
    void truncate(std::size_t count) noexcept { size_ = std::min(size_, count); }

private:
    std::unique_ptr<Memory::ReservedPages> room_;
    std::size_t size_ = 0;
};

/// The tags that importing appends to the loaded map's own: one preallocated block of data that only
/// grows until the next map load, and the tag array that the game's tag data header points at once a
/// map has loaded.
class VirtualTagData {
public:
    static constexpr std::uint32_t data_capacity = 0x4000000;

    /// The loaded map's tags, then the imported tags and the copies.
    TagArray tags;
    /// Frees the block of `data`, which comes zero-filled from calloc: the system hands out its pages
    /// zeroed when they are first touched, rather than every page being written once the block is made.
    struct FreeBlock {
        void operator()(std::byte *block) const noexcept;
    };
    /// `data_capacity` bytes, zero-filled; the first `data_size` are in use. Shared with the loaded map's
    /// tag data spaces, which may keep it a little longer.
    std::shared_ptr<std::byte[]> data;
    std::uint32_t data_size = 0;
    /// The handle of the next appended tag.
    Engine::ResourceHandle next_handle{0xE1740000};

    /// The tag array of the loaded map (`count` entries at `loaded_tags`) with the handle after its last,
    /// in `tag_room`, room for `TagArray::capacity` entries. Throws std::bad_alloc when there is no memory
    /// for the data, and std::runtime_error when the entries do not fit the tag array (as `append_tag`).
    VirtualTagData(const Engine::Tag *loaded_tags, std::uint32_t count,
                   std::unique_ptr<Memory::ReservedPages> tag_room = Memory::reserve_pages(TagArray::capacity *
                                                                                           sizeof(Engine::Tag)));
    VirtualTagData(const VirtualTagData &) = delete;
    VirtualTagData &operator=(const VirtualTagData &) = delete;
    /// Withdraws the tag array and the data from the loaded map's tag data spaces, when the game was
    /// shown them, before they are freed.
    ~VirtualTagData();

    /// Copies bytes to the end of the data and returns where they lie there. Throws std::runtime_error
    /// "Tag data buffer overflow" (and copies nothing) when they do not fit.
    std::byte *append(const std::byte *source, std::uint32_t size);

    /// Appends a text and its terminating zero, as `append` does.
    char *append_text(std::string_view text);

    /// Appends a copy of an entry with the handle `next_handle`, whose index and id halves then each
    /// grow by one. Throws std::runtime_error, appending nothing, when the tag array would pass 65,535
    /// tags, the index half would pass 0xFFFF or the system has no memory for another entry.
    Engine::Tag &append_tag(const Engine::Tag &entry);

    /// Whether `size` bytes at an address lie in the data in use.
    bool holds(const void *address, std::uint64_t size = 1) const noexcept;

    /// What the appends have done so far, to undo the appends made after it.
    struct Mark {
        std::size_t tag_count;
        std::uint32_t data_size;
        Engine::ResourceHandle next_handle;
    };
    Mark mark() const noexcept { return {tags.size(), data_size, next_handle}; }
    void roll_back(const Mark &mark) noexcept;
};

/// A map file's tag data in memory, with its addresses as the file holds them (those of the game's tag
/// data address) until a tag is imported from it.
class MapCache {
public:
    /// The map's name: the stem of its file's name, or the name that a secondary map was asked for by.
    std::string name;
    std::filesystem::path file_path;
    /// The file's header, in the common layout (a loaded map of the demo edition has its fields moved
    /// here from the demo's layout).
    Engine::MapHeader header{};
    /// The size of the file when it was read. The offsets of its sound and bitmap data are mapped by it,
    /// never by the size that the header claims: a read maps to one file's own bytes.
    std::uint64_t file_size = 0;
    /// The map's tag data, `header.tag_data_size` bytes, which begins with the tag data header and the
    /// tag array. Shared with the loaded map's tag data spaces, which may keep it a little longer.
    std::shared_ptr<std::byte[]> tag_data;
    Engine::TagDataHeader *tag_data_header = nullptr;
    Engine::Tag *tag_array = nullptr;
    /// For a tag of this map (by its handle in the loaded map), the handles of the copies that
    /// `clone_tag` made of it, in the order made.
    std::map<std::uint32_t, std::vector<Engine::ResourceHandle>> tag_copies;

    MapCache(const MapCache &) = delete;
    MapCache &operator=(const MapCache &) = delete;
    /// Withdraws the tag data from the loaded map's tag data spaces, when it was registered there, before
    /// it is freed.
    virtual ~MapCache();

    /// The loaded map's cache: the header of `file_path`, in the layout of the running game's `edition`,
    /// and a copy of the tag data that the game read to `game_tag_data`. Throws when the file cannot be
    /// read or its tag data does not fit the tag data region, or its tag array does not fit its tag data.
    static std::unique_ptr<MapCache> of_loaded_map(const std::filesystem::path &file_path,
                                                   const std::byte *game_tag_data,
                                                   Engine::EngineEdition edition = Engine::ENGINE_TYPE_CUSTOM_EDITION);

    std::uint32_t tag_data_size() const noexcept { return header.tag_data_size; }
    std::uint32_t tag_count() const noexcept { return tag_data_header->tag_count; }
    std::span<Engine::Tag> tags() const noexcept { return {tag_array, tag_count()}; }

    /// The place in `tag_data` of an address of this map's tag data: null stays null; an address that
    /// already lies in `tag_data` is its own translation. Throws std::runtime_error for any other
    /// address, and when `size` bytes from there do not lie inside.
    std::byte *translate_address(const void *address, std::uint64_t size = 1) const;

    /// Whether `size` bytes at an address lie in `tag_data`.
    bool holds(const void *address, std::uint64_t size = 1) const noexcept;

    /// `tag_data` as a space of memory, at the addresses where it lies in the process.
    Engine::TagDataView in_memory() const noexcept {
        return Engine::TagDataView::in_memory(tag_data.get(), tag_data_size());
    }

    /// A zero-terminated text of this map at an address of either space, when it ends inside.
    std::optional<std::string_view> text_at(const void *address) const noexcept;

    /// The first entry with the handle (all 32 bits compared), or null.
    Engine::Tag *entry_with_handle(Engine::ResourceHandle handle) const noexcept;

    /// Checks the tree of one of this map's tags whose addresses are still as the file holds them
    /// (its root's may be translated) before anything follows them: every piece inside the tag data.
    /// Throws std::runtime_error naming the tag and the piece. False for a class without a copy layout,
    /// whose tree is not known.
    bool check_tree(const Engine::Tag &entry) const;

protected:
    MapCache() = default;

    /// Reads the first 2048 bytes of `file_path` into `header`.
    void read_header();
    /// Takes `size` bytes of tag data and points the header and array at them.
    void adopt_tag_data(std::unique_ptr<std::byte[]> data);
    /// `tag_data` at the addresses that the map file gives it.
    Engine::TagDataView as_the_file_addresses_it() const noexcept;
    /// The path of an entry for messages: its text as a log line shows it, or its index when it has none.
    std::string describe(std::uint32_t tag_index) const;
};

/// Where the tags of one secondary map go: the virtual tag data and the bases that move this map's
/// file and model data offsets past the loaded map's and the earlier secondary maps'.
struct ImportBases {
    std::uint32_t file_base;
    std::uint32_t model_base;
    /// The loaded map's vertex data size (its tag data header's).
    std::uint32_t loaded_vertex_size;
};

/// Another map file whose tags are imported into the loaded map. Its tag data is checked when it is
/// read: a cache exists only for a map whose tag data is sound.
class SecondaryMapCache : public MapCache {
public:
    /// The single tags asked for, in the order asked; class TAG_CLASS_NONE means any class.
    std::vector<std::pair<std::string, Engine::TagClassInt>> requested_tags;
    /// Import every tag of this map instead.
    bool import_all = false;

    struct ImportedTag {
        Engine::ResourceHandle own;
        Engine::ResourceHandle loaded;
        /// The imported entry of this map's tag array.
        std::uint32_t entry;
    };
    /// The tags already imported, by the index half of their handle in this map.
    std::map<std::uint16_t, ImportedTag> imported_tags;

    /// Reads the map of a name (found by `path_for_map_local`, which throws "Map not found").
    explicit SecondaryMapCache(const std::string &map_name);
    /// Reads a map file; throws std::runtime_error "Map file does not exist" when there is none.
    explicit SecondaryMapCache(const std::filesystem::path &map_file);
    /// Reads a map file under a name (what the other constructors come to once they have found both).
    SecondaryMapCache(std::string map_name, std::filesystem::path map_file);

    /// Imports the requested tags, or all of them, into the virtual tag data.
    void load_tag_data(VirtualTagData &virtual_tag_data, const ImportBases &bases);

    /// Imports one tag of this map's tag array with what it depends on and returns its handle in the
    /// loaded map; a tag is imported once. A tag of an unsupported class (or of a class that cannot be
    /// copied) gives TAG_CLASS_NONE's handle when `fatal` is false and throws when it is true.
    Engine::ResourceHandle load_tag(VirtualTagData &virtual_tag_data, const ImportBases &bases, Engine::Tag *entry,
                                    bool fatal);

    /// False for the classes whose tags cannot be imported: matg, hudg, metr, sbsp and scnr.
    static bool tag_class_is_supported(Engine::TagClassInt tag_class) noexcept;

    /// Whether the tree of a tag of this map was moved into `tag_data` by its import.
    bool tree_is_rebased(const Engine::Tag &entry) const noexcept;

private:
    class Import;

    /// What the check of the tag data found out about each tag.
    enum class TagData : std::uint8_t { none, index, sound_index, tree, unknown_tree, unsupported };

    void read_tag_data();
    void check_tag_data();
    /// The index in the tag array of the first entry with the handle.
    std::optional<std::uint32_t> index_of_handle(Engine::ResourceHandle handle) const;

    std::vector<TagData> tag_kinds_;
    std::vector<bool> rebased_;
    /// By the index half of a handle: the position of the first entry with such a handle, and the
    /// handle that an import gave the tag of that index (none before). Both for lookups in constant time.
    std::vector<std::uint32_t> first_with_index_;
    std::vector<std::uint32_t> loaded_handle_of_index_;
    mutable std::unordered_map<std::uint32_t, std::uint32_t> first_with_handle_;
    std::unordered_map<std::uint32_t, char *> copied_paths_;
};

} // namespace Vornelt::Features
