// An independent view of the tag definitions for tests and benchmarks: the definition file read at run
// time, and walks that interpret its layouts member by member (the generated walkers must do exactly
// what these do); and the tag data of the maps that the build writes, read into a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <vornelt/engine/tag.hpp>

namespace VorneltTest {

struct ReferenceMember {
    std::string key;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::string kind; // as the file writes it
    std::string type; // enumeration, flag set or element structure
    std::uint32_t element_size = 0;
    bool settable = false;
    std::string of;          // arrays: the scalar kind of the elements
    std::uint32_t count = 0; // arrays: the number of elements
};

struct ReferenceStructure {
    std::string name;
    std::uint32_t size = 0;
    std::string base;
    std::vector<ReferenceMember> members; // its own and its bases', in rising offsets
    std::vector<std::string> own_keys;    // its own members' keys, in the file's order
};

struct ReferenceFlagSet {
    std::string name;
    std::uint32_t width = 0; // in bits
    std::vector<std::string> bits;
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
    const std::map<std::string, ReferenceStructure> &structures() const { return structures_; }
    const std::map<std::string, ReferenceFlagSet> &flag_sets() const { return flag_sets_; }
    const ReferenceFlagSet &flag_set(const std::string &name) const { return flag_sets_.at(name); }
    /// An enumeration's value texts in value order, as the file writes them (without the prefix).
    const std::vector<std::string> &enumeration(const std::string &name) const { return enumerations_.at(name); }
    const std::map<std::string, std::vector<std::string>> &enumerations() const { return enumerations_; }
    const ReferenceClass *find_class(std::uint32_t value) const;
    /// The member of a structure (or of its bases) with a Lua key.
    const ReferenceMember &member(const std::string &structure, const std::string &key) const;

private:
    std::map<std::string, ReferenceStructure> structures_;
    std::map<std::string, ReferenceFlagSet> flag_sets_;
    std::map<std::string, std::vector<std::string>> enumerations_;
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

/// The tag data of a map file that the build writes, read into a buffer the way the tag importing reads
/// another map's tag data: its addresses stay those of the game's tag data address until it is rebased.
class MapTagData {
public:
    explicit MapTagData(const std::string &map_name);

    std::byte *base() { return bytes_.data(); }
    std::uint32_t tag_count() const;
    /// A copy of a tag array entry whose data address says where its root lies in the buffer, as the tag
    /// importing sets it before it rebases the tag.
    Vornelt::Engine::Tag entry(std::uint32_t index) const;
    Vornelt::Engine::Tag entry(const std::string &path) const;
    /// The place in the buffer of an address as the map file holds it.
    std::byte *place(std::uint32_t address);
    /// Rebases every tag to the buffer, so that its addresses are valid where they lie.
    void rebase_all();

    std::vector<std::byte> bytes() const { return bytes_; }
    void restore(const std::vector<std::byte> &bytes);

private:
    std::vector<std::byte> bytes_;
};

std::uint32_t read_word(const std::byte *place);
void write_word(std::byte *place, std::uint32_t value);
std::uint32_t class_value(const char (&code)[5]);

} // namespace VorneltTest
