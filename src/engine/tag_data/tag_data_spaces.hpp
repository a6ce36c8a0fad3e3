// The spaces that the loaded map's tag data lies in. The game reads a map's tag data into its region at
// 0x40440000, as much of it as the loaded map's header says; tag importing puts the tags it brings in
// (their paths and their trees) into a block of its own, keeps the tag data of the maps they came from
// (which their dependencies' paths point into) and points the game's tag data header at a tag array of
// its own. Whatever reads the loaded map's tag paths or tag structures reads them through
// `loaded_tag_data`, which knows every space: an imported tag reads as any other, no read leaves tag
// data, and no read takes what an earlier, larger map left in the region behind this map's tag data for
// this map's. No Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <vornelt/engine/tag.hpp>

#include "engine/tag_data/tag_data_view.hpp"

namespace Vornelt::Engine {

/// Tag data views read as one: every read must lie whole inside one of them, so a read that starts in
/// one space and ends in another (or between them) is refused even where they touch.
class TagDataSpaces {
public:
    /// One space; a view is a space of its own.
    TagDataSpaces(const TagDataView &space) noexcept : first_(space) {}
    /// `first`, then each of `more`, a list that never changes and that the spaces share with whoever
    /// made it (and with whatever it keeps alive).
    TagDataSpaces(const TagDataView &first, std::shared_ptr<const std::vector<TagDataView>> more) noexcept
        : first_(first), more_(std::move(more)) {}

    /// The space that holds all `size` bytes from `address` on, or null.
    const TagDataView *space_of(std::uint64_t address, std::uint64_t size) const noexcept {
        if(first_.contains(address, size)) {
            return &first_;
        }
        if(more_) {
            for(const TagDataView &space : *more_) {
                if(space.contains(address, size)) {
                    return &space;
                }
            }
        }
        return nullptr;
    }

    bool contains(std::uint64_t address, std::uint64_t size) const noexcept {
        return space_of(address, size) != nullptr;
    }

    const std::byte *bytes(std::uint64_t address, std::uint64_t size) const noexcept {
        const TagDataView *space = space_of(address, size);
        return space != nullptr ? space->bytes(address, size) : nullptr;
    }

    template <typename T>
    std::optional<T> read(std::uint64_t address) const noexcept {
        const TagDataView *space = space_of(address, sizeof(T));
        return space != nullptr ? space->read<T>(address) : std::nullopt;
    }

    /// The structure of type T at an address, for spaces of memory where the data lies at its address.
    template <typename T>
    T *structure(std::uint64_t address) const noexcept {
        const TagDataView *space = space_of(address, sizeof(T));
        return space != nullptr ? space->structure<T>(address) : nullptr;
    }

    /// The zero-terminated text at an address, when it starts and ends in one space.
    std::optional<std::string_view> text(std::uint64_t address) const noexcept {
        const TagDataView *space = space_of(address, 1);
        return space != nullptr ? space->text(address) : std::nullopt;
    }

    /// Calls `visit` with each space, the first one first.
    template <typename Visit>
    void for_each(Visit &&visit) const {
        visit(first_);
        if(more_) {
            for(const TagDataView &space : *more_) {
                visit(space);
            }
        }
    }

    /// These spaces and then `more`, sharing whatever these keep alive. Throws std::bad_alloc.
    TagDataSpaces with(const std::vector<TagDataView> &more) const;

private:
    TagDataView first_;
    std::shared_ptr<const std::vector<TagDataView>> more_;
};

/// The game's tag data region as a whole, whatever the loaded map fills of it.
inline TagDataView tag_data_region() noexcept {
    return TagDataView::in_memory(
        reinterpret_cast<const std::byte *>(static_cast<std::uintptr_t>(tag_data_region_address)),
        tag_data_region_size);
}

/// Where the size of the loaded map's tag data comes from: the game's header of the loaded map.
using TagDataSizeSource = std::uint32_t (*)() noexcept;

/// Makes `source` tell the size of the loaded map's tag data from now on, asked at each read of it;
/// none (as before the framework is set up in a game) makes it the whole region.
void set_loaded_tag_data_size_source(TagDataSizeSource source) noexcept;

/// The loaded map's own tag data in the region: from the region's start as far as the loaded map's
/// header says its tag data reaches, and no further than the region.
TagDataView loaded_map_tag_data() noexcept;

/// The loaded map's tag data: its own (`loaded_map_tag_data`) and the tag data that tag importing
/// registered, as they are at the moment of the call. They change only while a map loads (when the game also reads the
/// next map over the region) and when a tag is copied.
///
/// The spaces returned keep every imported block they name from being freed for as long as they (or a
/// copy of them) live: a withdrawal takes a block out of the spaces of later calls, and the block is
/// freed once its owner has let go of it and the last spaces that name it are gone. So a read through
/// spaces held on one thread never touches freed memory, even while a map loads on another. A pointer
/// or text read out of them is the tag data itself, good (like any tag) until the next map load; a
/// reader that may run during a map load on another thread keeps the spaces while it uses what it read.
TagDataSpaces loaded_tag_data() noexcept;

/// Whether the `size` bytes from `address` on lie in one space of `loaded_tag_data()`: the same answer,
/// without taking the registration's lock for what lies in the loaded map's own tag data (the hot paths'
/// test).
bool in_loaded_tag_data(std::uint64_t address, std::uint64_t size) noexcept;

/// The map loads begun so far: whatever was read out of tag data under one count belongs to that load,
/// and a pointer into it means nothing once the count has moved on (even when the same map loads again).
/// A relaxed atomic load, for the hot paths of what hands tag data out.
std::uint32_t tag_data_generation() noexcept;

/// Counts a map load begun: called as the game is about to read the next map over the region (after the
/// map load event's and the map file load event's "before" listeners, which still see the last map).
void begin_tag_data_generation() noexcept;

// The registration by tag importing, which may run on the map loading's worker thread while other
// threads read: what the imported tags lie in and point into is registered once the game's tag array
// reaches them and again whenever it changes, and each block is withdrawn before its owner frees it.

/// A block of memory (of the process, at its own address) whose first `size` bytes the loaded map's
/// tags reach; shared, so that the spaces can keep it from being freed.
struct ImportedTagDataBlock {
    std::shared_ptr<const std::byte[]> block;
    std::uint32_t size;
};

/// Makes the blocks the loaded map's tag data beside the region, in place of those registered before;
/// none for an empty list.
void register_imported_tag_data(std::vector<ImportedTagDataBlock> blocks) noexcept;

/// Withdraws the block that begins at `block` (whose owner is about to let go of it), when one is
/// registered.
void withdraw_imported_tag_data(const std::byte *block) noexcept;

// The tag array that tag importing gives the game in place of the map's own (the loaded map's tags, then
// the imported tags and the copies): its entries are looked up like those of the region.

/// Whether the `size` bytes from `address` on lie in the registered tag array.
bool in_imported_tag_array(std::uint64_t address, std::uint64_t size) noexcept;

/// Makes `count` entries at `tags` the registered tag array, in place of the one before; registered
/// before the game's tag data header is pointed at them.
void register_imported_tag_array(const Tag *tags, std::uint32_t count) noexcept;

/// Withdraws the tag array that begins at `tags` (whose owner is about to free it), when it is the one
/// registered.
void withdraw_imported_tag_array(const Tag *tags) noexcept;

} // namespace Vornelt::Engine
