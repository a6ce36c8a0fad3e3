// An independent view of the tag definitions for tests and benchmarks: the definition file read at run
// time, walks that interpret its layouts member by member (the generated walkers must do exactly
// what these do), and a builder that lays out tag trees in memory from the same layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace VorneltTest {

struct ReferenceMember {
    std::string key;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::string kind; // as the file writes it
    std::string type; // enumeration, flag set or element structure
    std::uint32_t element_size = 0;
};

struct ReferenceStructure {
    std::string name;
    std::uint32_t size = 0;
    std::string base;
    std::vector<ReferenceMember> members; // its own and its bases', in rising offsets
};

struct ReferenceClass {
    std::string code;
    std::uint32_t value = 0; // the first character in the high byte
    std::string root;
    bool rebase = false;
    bool resolve = false;
    bool copy = false;
};

class TagReference {
public:
    /// The committed definition file, read once.
    static const TagReference &definitions();

    explicit TagReference(const std::string &path);

    const ReferenceStructure &structure(const std::string &name) const { return structures_.at(name); }
    const std::vector<ReferenceClass> &classes() const { return classes_; }
    const ReferenceClass *find_class(std::uint32_t value) const;
    /// The member of a structure (or of its bases) with a Lua key.
    const ReferenceMember &member(const std::string &structure, const std::string &key) const;

private:
    std::map<std::string, ReferenceStructure> structures_;
    std::vector<ReferenceClass> classes_;
};

/// What a reference walk met, in the order it met it.
struct Visit {
    enum Kind { block, dependency, data, handle } kind;
    std::uint32_t address; // of the member
    bool operator==(const Visit &) const = default;
};

/// Rebasing, resolution and deep copy as the walk layouts describe them, reading each layout from the
/// definitions while walking.
void reference_rebase(const TagReference &definitions, std::uint32_t class_value, std::byte *data, std::byte *new_base,
                      std::optional<std::function<unsigned int(unsigned int)>> remap);
void reference_resolve(const TagReference &definitions, std::uint32_t class_value, std::byte *data,
                       const std::function<std::uint32_t(std::uint32_t)> &resolve);
std::byte *reference_copy(const TagReference &definitions, std::uint32_t class_value, std::byte *data,
                          const std::function<std::byte *(std::byte *, unsigned int)> &copy);

/// The members that each walker visits in the tree at `data` (valid where it lies), as counts.
struct VisitCounts {
    std::uint64_t rebase = 0;
    std::uint64_t resolve = 0;
    std::uint64_t copy = 0;
};
VisitCounts count_visits(const TagReference &definitions, std::uint32_t class_value, std::byte *data);

/// Lays tag trees out one after the other in a buffer of fixed capacity, with every address as it must
/// be when the buffer lies at `address_base` (the game's tag data address for tag data as a map file
/// holds it, or the buffer's own address for a tree that is valid where it lies).
class TagTreeBuilder {
public:
    /// The address base of a tree that is valid where it lies.
    static constexpr std::uint32_t in_place = 0;

    TagTreeBuilder(const TagReference &definitions, std::size_t capacity, std::uint32_t address_base);

    std::byte *buffer() { return buffer_.data(); }
    std::uint32_t address_base() const { return address_base_; }
    std::size_t used() const { return used_; }
    std::uint32_t address_of(const std::byte *place) const;
    std::byte *place_of(std::uint32_t address);

    /// A tree of the class's root structure, filled with random bytes; every block gets 0 to
    /// `max_count` elements and at least one block of each structure that has blocks gets at least one
    /// element; dependencies name paths in the buffer, blobs point at bytes in the buffer (or not), and
    /// handles are sometimes none. Returns the root.
    std::byte *random_tree(const std::string &root, std::mt19937 &random, std::uint32_t max_count = 2);

    /// Room for `size` bytes, zero-filled, 4-byte aligned.
    std::byte *allocate(std::size_t size);

private:
    void fill_structure(const ReferenceStructure &structure, std::byte *place, std::mt19937 &random,
                        std::uint32_t max_count, int depth);

    const TagReference &definitions_;
    std::vector<std::byte> buffer_;
    std::size_t used_ = 0;
    std::uint32_t address_base_;
};

std::uint32_t read_word(const std::byte *place);
void write_word(std::byte *place, std::uint32_t value);
std::uint32_t class_value(const char (&code)[5]);

} // namespace VorneltTest
