/*
 * Reads the tag definition file into tables of structures, flag sets, enumerations and classes,
 * and walks tag data by those tables as a plain model to compare other walks with. A class value
 * leads to a root structure; the walks go through its members and call themselves for the elements
 * of blocks. Rebasing moves pointers, resolving replaces handles, copying duplicates blocks and
 * data, and counting tallies the members each of these would visit. Resolving, copying and
 * counting follow block pointers as they stand, so those must already be usable addresses, whereas
 * rebasing follows them after moving them.
 */
#include "tag_reference.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace VorneltTest {

namespace {

// The handle value that refers to nothing; resolving leaves it as it is.
constexpr std::uint32_t none = 0xFFFFFFFF;
// Pointers in tag data are written for this address, so rebasing measures its shift from here.
constexpr std::uint32_t game_tag_data_address = 0x40440000;

// The bytes a member takes in its structure. The size of every structure must be known beforehand,
// because a member may embed one that stands later in the file. Kinds or types that no table has
// end in an exception.
std::uint32_t kind_size(const nlohmann::json &member, const nlohmann::json &file,
                        const std::map<std::string, std::uint32_t> &structure_sizes) {
    static const std::map<std::string, std::uint32_t> sizes = {
        {"float", 4},          {"int8", 1},           {"uint8", 1},       {"int16", 2},       {"uint16", 2},
        {"int32", 4},          {"uint32", 4},         {"enum", 2},        {"block", 12},      {"TagDependency", 16},
        {"TagDataOffset", 20}, {"ResourceHandle", 4}, {"TagString", 32},  {"TagClassInt", 4}, {"matrix", 36},
        {"float_bounds", 8},   {"angle_bounds", 8},   {"int16_bounds", 4}};
    const std::string kind = member.at("kind");
    if(kind == "array") {
        // Three floats give 4 * 3 = 12. The element kind is looked up in the fixed table alone, so
        // an array of structures or flags throws.
        return sizes.at(member.at("of").get<std::string>()) * member.at("count").get<std::uint32_t>();
    }
    if(kind == "flags") {
        for(const auto &flags : file.at("flag_sets")) {
            if(flags.at("name") == member.at("type")) {
                // The width is in bits: a set of 32 takes 4 bytes.
                return flags.at("width").get<std::uint32_t>() / 8;
            }
        }
        throw std::runtime_error("no flag set " + member.at("type").get<std::string>());
    }
    if(kind == "struct") {
        return structure_sizes.at(member.at("type").get<std::string>());
    }
    // The file's own value types come before the fixed table and win if both have a name.
    if(auto value = file.at("value_types").find(kind); value != file.at("value_types").end()) {
        return value->get<std::uint32_t>();
    }
    return sizes.at(kind);
}

} // namespace

std::uint32_t read_word(const std::byte *place) {
    std::uint32_t value;
    std::memcpy(&value, place, 4);
    return value;
}

void write_word(std::byte *place, std::uint32_t value) {
    std::memcpy(place, &value, 4);
}

// The parameter type admits just four characters and a terminator. The casts to an unsigned byte
// keep a character above 0x7F from spreading its sign into the higher bytes.
std::uint32_t class_value(const char (&code)[5]) {
    return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
           std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

// The file is parsed at the first call, and later calls share the result, so references into it
// stay valid until the program ends.
const TagReference &TagReference::definitions() {
    static const TagReference definitions(VORNELT_TAG_DEFINITIONS_FILE);
    return definitions;
}

TagReference::TagReference(const std::string &path) {
    std::ifstream stream(path, std::ios::binary);
    if(!stream) {
        throw std::runtime_error("cannot read " + path);
    }
    const auto file = nlohmann::json::parse(stream);
    std::map<std::string, std::uint32_t> sizes;
    // Points into `file`, which is not changed afterwards. Gathering all records first lets a
    // structure name a base that comes later in the file.
    std::map<std::string, const nlohmann::json *> records;
    for(const auto &s : file.at("structures")) {
        sizes[s.at("name")] = s.at("size");
        records[s.at("name")] = &s;
    }
    for(const auto &[name, record] : records) {
        ReferenceStructure structure{name, sizes.at(name), record->value("base", ""), {}};
        // Its bases' members first; they lie below its own.
        std::vector<const nlohmann::json *> chain{record};
        while(chain.back()->contains("base")) {
            chain.push_back(records.at(chain.back()->at("base").get<std::string>()));
        }
        for(auto link = chain.rbegin(); link != chain.rend(); ++link) {
            for(const auto &m : (*link)->at("members")) {
                ReferenceMember member;
                member.key = m.at("key");
                // Offsets are hexadecimal text: "5A4" is 1444.
                member.offset = std::stoul(m.at("offset").get<std::string>(), nullptr, 16);
                member.kind = m.at("kind");
                member.type = m.value("type", "");
                member.element_size = m.value("element_size", 0u);
                member.size = kind_size(m, file, sizes);
                member.settable = m.at("set");
                member.of = m.value("of", "");
                member.count = m.value("count", 0u);
                structure.members.push_back(member);
            }
        }
        // Without the bases' keys and in the file's order, unlike `members`, which holds both and
        // is sorted by offset.
        for(const auto &m : record->at("members")) {
            structure.own_keys.push_back(m.at("key"));
        }
        // A stable sort keeps a base's member ahead of a derived one at the same offset, so the
        // order does not vary.
        std::stable_sort(structure.members.begin(), structure.members.end(),
                         [](const auto &a, const auto &b) { return a.offset < b.offset; });
        structures_[name] = structure;
    }
    for(const auto &f : file.at("flag_sets")) {
        flag_sets_[f.at("name")] = ReferenceFlagSet{f.at("name"), f.at("width"), f.at("bits")};
    }
    for(const auto &e : file.at("enumerations")) {
        enumerations_[e.at("name")] = e.at("values").get<std::vector<std::string>>();
    }
    for(const auto &c : file.at("classes")) {
        ReferenceClass tag_class;
        tag_class.code = c.at("code");
        // Shifts in one character at a time, which gives the same number as class_value: "bipd"
        // becomes 0x62697064.
        for(char ch : tag_class.code) {
            tag_class.value = tag_class.value << 8 | std::uint8_t(ch);
        }
        tag_class.root = c.at("root");
        for(const auto &walker : c.at("walkers")) {
            // Combined with |= because each pass compares one name; plain assignment would let the
            // last walker erase those before it.
            tag_class.rebase |= walker == "rebase";
            tag_class.resolve |= walker == "resolve";
            tag_class.copy |= walker == "copy";
        }
        classes_.push_back(tag_class);
    }
}

const ReferenceClass *TagReference::find_class(std::uint32_t value) const {
    for(const auto &c : classes_) {
        if(c.value == value) {
            return &c;
        }
    }
    return nullptr;
}

// An unknown structure throws std::out_of_range from the map, an unknown key the runtime error
// below. The search includes members taken over from bases.
const ReferenceMember &TagReference::member(const std::string &structure, const std::string &key) const {
    for(const auto &m : structures_.at(structure).members) {
        if(m.key == key) {
            return m;
        }
    }
    throw std::runtime_error("no member " + structure + "." + key);
}

// -- reference walks ---------------------------------------------------------------------------------

namespace {

// Tag data holds 32-bit addresses, so whatever the walks follow or store has to lie within that
// range.
std::byte *at(std::uint32_t address) {
    return reinterpret_cast<std::byte *>(std::uintptr_t(address));
}
std::uint32_t address(const void *place) {
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(place));
}

// Shifts the pointers of one structure in place. Null pointers stay null, since adding the
// difference would make them look real.
void rebase_structure(const TagReference &d, const ReferenceStructure &s, std::byte *place, std::uint32_t difference,
                      const std::optional<std::function<unsigned int(unsigned int)>> &remap) {
    for(const auto &m : s.members) {
        std::byte *member = place + m.offset;
        if(m.kind == "TagDependency") {
            // The path pointer is at +4; the handle at +12 is left to resolve_structure.
            if(const auto path = read_word(member + 4); path != 0) {
                write_word(member + 4, path + difference);
            }
        }
        else if(m.kind == "TagDataOffset") {
            const auto file_offset = read_word(member + 8);
            // The file offset at +8 changes only if a remap is given, the offset is not 0 and the
            // word at +4 is not 1. The pointer at +12 is shifted regardless of these.
            if(read_word(member + 4) != 1 && file_offset != 0 && remap) {
                write_word(member + 8, (*remap)(file_offset));
            }
            if(const auto pointer = read_word(member + 12); pointer != 0) {
                write_word(member + 12, pointer + difference);
            }
        }
        else if(m.kind == "block") {
            const auto count = read_word(member);
            const auto elements = read_word(member + 4);
            if(count == 0 || elements == 0) {
                continue;
            }
            write_word(member + 4, elements + difference);
            const auto &element = d.structure(m.type);
            for(std::uint32_t i = 0; i < count; ++i) {
                // The elements are looked for at their new address, so the data must have been
                // moved before the walk. Using the old address would read from where the data no
                // longer is.
                rebase_structure(d, element, at(elements + difference + i * m.element_size), difference, remap);
            }
        }
    }
}

void resolve_structure(const TagReference &d, const ReferenceStructure &s, std::byte *place,
                       const std::function<std::uint32_t(std::uint32_t)> &resolve) {
    for(const auto &m : s.members) {
        std::byte *member = place + m.offset;
        // A dependency keeps its handle at +12, while a ResourceHandle is nothing but the handle.
        std::byte *handle = m.kind == "TagDependency" ? member + 12 : m.kind == "ResourceHandle" ? member : nullptr;
        if(handle != nullptr) {
            if(const auto value = read_word(handle); value != none) {
                write_word(handle, resolve(value));
            }
        }
        else if(m.kind == "block") {
            const auto count = read_word(member);
            const auto elements = read_word(member + 4);
            for(std::uint32_t i = 0; elements != 0 && i < count; ++i) {
                resolve_structure(d, d.structure(m.type), at(elements + i * m.element_size), resolve);
            }
        }
    }
}

// `place` is already the copy. Its pointers still lead to the original's data, which is duplicated
// here before the pointer is replaced, so the original structure is not written to.
void copy_structure(const TagReference &d, const ReferenceStructure &s, std::byte *place,
                    const std::function<std::byte *(std::byte *, unsigned int)> &copy) {
    for(const auto &m : s.members) {
        std::byte *member = place + m.offset;
        if(m.kind == "TagDataOffset") {
            if(const auto pointer = read_word(member + 12); pointer != 0) {
                // The word at +0 is the size in bytes of the data behind the pointer.
                write_word(member + 12, address(copy(at(pointer), read_word(member))));
            }
        }
        else if(m.kind == "block") {
            const auto count = read_word(member);
            if(count == 0 || read_word(member + 4) == 0) {
                continue;
            }
            // All elements are copied in one call: 3 elements of 16 bytes ask for 48.
            write_word(member + 4, address(copy(at(read_word(member + 4)), count * m.element_size)));
            // Read again to get the new address, so the walk below changes the copied elements. If
            // `copy` returned null, there is nothing to go into.
            const auto elements = read_word(member + 4);
            for(std::uint32_t i = 0; elements != 0 && i < count; ++i) {
                copy_structure(d, d.structure(m.type), at(elements + i * m.element_size), copy);
            }
        }
    }
}

// Counts members by kind, even when their pointer is null or their handle is empty. A block with
// two elements of one TagDependency each gives rebase 1 + 2 = 3, resolve 3 and copy 1.
void count_structure(const TagReference &d, const ReferenceStructure &s, std::byte *place, VisitCounts &counts) {
    for(const auto &m : s.members) {
        std::byte *member = place + m.offset;
        if(m.kind == "TagDependency") {
            ++counts.rebase;
            ++counts.resolve;
        }
        else if(m.kind == "TagDataOffset") {
            ++counts.rebase;
            ++counts.copy;
        }
        else if(m.kind == "ResourceHandle") {
            ++counts.resolve;
        }
        else if(m.kind == "block") {
            ++counts.rebase;
            ++counts.resolve;
            ++counts.copy;
            const auto count = read_word(member);
            const auto elements = read_word(member + 4);
            for(std::uint32_t i = 0; elements != 0 && i < count; ++i) {
                count_structure(d, d.structure(m.type), at(elements + i * m.element_size), counts);
            }
        }
    }
}

} // namespace

// Does nothing for an unknown class or one without the rebase walker. `data` is the root at its
// new place.
void reference_rebase(const TagReference &d, std::uint32_t class_value, std::byte *data, std::byte *new_base,
                      std::optional<std::function<unsigned int(unsigned int)>> remap) {
    // Unsigned arithmetic also covers a move downwards: for a base of 0x30440000 the difference is
    // 0xF0000000, and 0x40441000 plus that wraps to 0x30441000.
    const auto difference = address(new_base) - game_tag_data_address;
    if(const auto *c = d.find_class(class_value); c != nullptr && c->rebase) {
        rebase_structure(d, d.structure(c->root), data, difference, remap);
    }
}

void reference_resolve(const TagReference &d, std::uint32_t class_value, std::byte *data,
                       const std::function<std::uint32_t(std::uint32_t)> &resolve) {
    if(const auto *c = d.find_class(class_value); c != nullptr && c->resolve) {
        resolve_structure(d, d.structure(c->root), data, resolve);
    }
}

// Returns null without calling `copy` when the class is unknown or has no copy walker.
std::byte *reference_copy(const TagReference &d, std::uint32_t class_value, std::byte *data,
                          const std::function<std::byte *(std::byte *, unsigned int)> &copy) {
    const auto *c = d.find_class(class_value);
    if(c == nullptr || !c->copy) {
        return nullptr;
    }
    const auto &root = d.structure(c->root);
    // The root comes first, because copy_structure changes the structure it is given and must be
    // handed the duplicate.
    std::byte *new_root = copy(data, root.size);
    copy_structure(d, root, new_root, copy);
    return new_root;
}

VisitCounts count_visits(const TagReference &d, std::uint32_t class_value, std::byte *data) {
    VisitCounts counts;
    if(const auto *c = d.find_class(class_value); c != nullptr) {
        count_structure(d, d.structure(c->root), data, counts);
        // The structure alone does not tell whether the class is walked at all, so a tally without
        // its walker is set back to 0.
        counts.rebase = c->rebase ? counts.rebase : 0;
        counts.resolve = c->resolve ? counts.resolve : 0;
    }
    return counts;
}

} // namespace VorneltTest
