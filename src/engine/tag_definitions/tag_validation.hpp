// The checks of tag data before anything follows an address in it: the validating walk
// (tag_validation_walks.cpp in the build tree, generated from the tag definitions) hands every piece of
// a tag's tree to the actions here, which check that it lies inside a buffer of tag data and hand back
// where its bytes lie there. The buffer is a map file's tag data read into memory, whose trees keep
// their addresses as the file holds them (those of the game's tag data address), or tag data that lies
// at its own addresses (the loaded map's, before a walker writes into it); nothing is written.
//
// The structures of the trees (each root and the element arrays of the blocks) must not share a byte,
// and no path may share one with a structure: the walkers later write into each structure (moved
// addresses, resolved handles), and a write into a structure must never change a count, an address or
// the end of a path that another part of the tag data is read by. The structures met are marked in a
// map of the tag data's bytes, so a tree that would lead the walk through the same elements again is
// refused at once. The bytes of data blobs are never read as structure and may be shared.
// No Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <vornelt/engine/tag.hpp>

#include "engine/tag_definitions/tag_member_types.hpp"

namespace Vornelt::Engine::TagDefinitions {

/// A fault of tag data. `tag` is the index of the tag whose tree holds the fault, when it is known.
class TagDataError : public std::runtime_error {
public:
    explicit TagDataError(const std::string &message, std::optional<std::uint32_t> tag = std::nullopt)
        : std::runtime_error(message), tag(tag) {}

    std::optional<std::uint32_t> tag;
};

/// The tag data in a buffer: `size` bytes at `data`, which the trees address from `address` on (for a
/// map file's tag data, the game's tag data address 0x40440000).
class TagDataCheck {
public:
    /// What the check follows of a tree: every piece (for the walks that copy it), or its structures
    /// alone (for a walk that reads and writes nothing else, such as the resolution of dependencies, over
    /// trees whose paths and data blobs may lie in other tag data).
    enum class Reach : std::uint8_t { whole_trees, structures };

    TagDataCheck(std::byte *data, std::uint32_t size, std::uint32_t address = tag_data_region_address,
                 Reach reach = Reach::whole_trees);

    /// The tag that the pieces met from now on belong to (for the messages).
    void set_tag(std::uint32_t tag) noexcept { tag_ = tag; }

    /// Forgets the structures of the trees checked so far, but not the bytes reserved: the next tree is
    /// then checked apart from itself and from them alone. Enough for a walker that checks each tree
    /// just before it writes into it, since its writes cannot change a tree checked after them.
    void forget_trees() noexcept { structures_.forget(); }

    /// The bytes of a structure at an address. Throws TagDataError, naming `what`, when they do not lie
    /// inside the tag data or share a byte with a structure met before.
    std::byte *structure(std::uint64_t address, std::uint64_t size, const char *what);

    /// The bytes at an address, not marked. Throws TagDataError when they do not lie inside.
    std::byte *bytes(std::uint64_t address, std::uint64_t size, const char *what);

    /// Checks that a data blob's bytes lie inside, when the check follows whole trees.
    void blob(std::uint64_t address, std::uint64_t size);

    /// Checks that the zero-terminated text at an address starts and ends inside, and keeps it for
    /// `check_paths`, when the check follows whole trees.
    void path(std::uint64_t address, const char *what);

    /// Marks bytes that the walks do not reach but that are written or read besides them, as a
    /// structure (the tag data header and the tag array).
    void reserve(std::uint32_t offset, std::uint32_t size, const char *what);

    /// Walks the tree of a tag of a class at its root address. False for a class without a deep copy,
    /// whose tree is not known (its root is then not checked).
    bool tree(TagClassInt primary_class, std::uint32_t root);

    /// Throws TagDataError when a path kept so far shares a byte with a structure.
    void check_paths() const;

    /// Where an address of the tag data lies in the buffer; the address must lie inside.
    std::byte *place(std::uint64_t address) const noexcept { return data_ + (address - address_); }

private:
    struct Path {
        std::uint32_t offset;
        std::uint32_t size;
        const char *what;
        std::uint32_t tag;
    };

    /// A map of one bit for each byte of the tag data.
    class ByteMap {
    public:
        explicit ByteMap(std::uint32_t size) : words_((std::size_t{size} + 31) / 32) {}
        /// Marks the bytes from `begin` up to `end`; false when one of them was marked. Unless the marks
        /// are `lasting`, `forget` clears them again.
        bool take(std::uint32_t begin, std::uint32_t end, bool lasting = false);
        /// Whether one of the bytes from `begin` up to `end` is marked.
        bool any(std::uint32_t begin, std::uint32_t end) const noexcept;
        /// Clears the marks that were not lasting.
        void forget() noexcept;

    private:
        /// Sets or clears the bits of the bytes from `begin` up to `end`.
        void set(std::uint32_t begin, std::uint32_t end, bool marked) noexcept;

        std::vector<std::uint32_t> words_;
        /// The byte ranges that `forget` clears.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> forgettable_;
    };

    bool inside(std::uint64_t address, std::uint64_t size) const noexcept;
    /// Marks the bytes of a structure, for good when `lasting`; see `structure`.
    std::byte *mark(std::uint64_t address, std::uint64_t size, const char *what, bool lasting);
    [[noreturn]] void fault(const std::string &message) const;

    std::byte *data_;
    std::uint32_t size_;
    std::uint32_t address_;
    Reach reach_;
    std::uint32_t tag_ = no_tag;
    ByteMap structures_;
    ByteMap path_starts_;
    std::vector<Path> paths_;

    static constexpr std::uint32_t no_tag = 0xFFFFFFFF;
};

/// The actions of the validating walk at each member (see tag_walk_actions.hpp for the walkers').
struct Validate {
    TagDataCheck &check;

    template <typename T>
    static std::uint64_t address_of(const T *pointer) noexcept {
        return reinterpret_cast<std::uintptr_t>(pointer);
    }

    template <typename T>
    T &root(std::uint32_t address) const {
        return *reinterpret_cast<T *>(check.structure(address, sizeof(T), "root structure"));
    }
    void dependency(TagDependency &dependency) const {
        if(dependency.path != nullptr) {
            check.path(address_of(dependency.path), "dependency path");
        }
    }
    void data(TagDataOffset &data) const {
        if(data.pointer != nullptr) {
            check.blob(address_of(data.pointer), data.size);
        }
    }
    /// The elements of a block where they lie in the buffer. A block that has elements but no address
    /// for them is a fault here, though the walkers would pass over it.
    template <typename T>
    std::span<T> block(TagReflexive<T> &block) const {
        if(block.count == 0) {
            return {};
        }
        if(block.elements == nullptr) {
            throw_block_without_elements(block.count);
        }
        std::byte *elements =
            check.structure(address_of(block.elements), std::uint64_t{block.count} * sizeof(T), "block");
        return {reinterpret_cast<T *>(elements), block.count};
    }

    [[noreturn]] static void throw_block_without_elements(std::uint32_t count);
};

// Generated: the walk of each class that the deep copy handles; false for any other class.
bool validate_class_tree(TagClassInt primary_class, std::uint32_t root, const Validate &action);

} // namespace Vornelt::Engine::TagDefinitions
