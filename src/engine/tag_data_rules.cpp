/*
 * Walks the tag array of a tag data image once and reports whether it breaks a rule about the
 * scenario, paths, structure BSPs, roots or duplicates. The scenario entry is settled first,
 * because its root leads to the list that structure BSP tags are checked against. Addresses taken
 * from the data go through the view, and a raw pointer is followed only after the view has
 * confirmed its whole range. The table of classes that may have a root is built at compile time.
 */
#include "engine/tag_data_rules.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_set>

#include <vornelt/engine/tag.hpp>

namespace Vornelt::Engine {

namespace {

using namespace TagDataLayout;

// An entry of one of these classes may not have a root. Structure BSPs are listed too, but
// tag_data_breaks_a_rule handles them before it asks class_may_have_root.
constexpr std::array excluded_classes = {TAG_CLASS_SCENARIO_STRUCTURE_BSP,
                                         TAG_CLASS_ITEM,
                                         TAG_CLASS_MODEL,
                                         TAG_CLASS_OBJECT,
                                         TAG_CLASS_SHADER,
                                         TAG_CLASS_UNIT};

#define VORNELT_TAG_CLASS_CODE(identifier, code, name) TAG_CLASS_##identifier,
constexpr std::array all_classes = {VORNELT_TAG_CLASSES(VORNELT_TAG_CLASS_CODE)};
#undef VORNELT_TAG_CLASS_CODE

// The size assumes that each excluded class occurs exactly once among all classes. If one were
// absent there, the loop would write past the array, which cannot compile in a constant
// expression.
constexpr auto classes_with_roots = [] {
    std::array<std::uint32_t, all_classes.size() - excluded_classes.size()> codes{};
    std::size_t count = 0;
    for(auto code : all_classes) {
        if(std::find(excluded_classes.begin(), excluded_classes.end(), code) == excluded_classes.end()) {
            codes[count++] = code;
        }
    }
    // class_may_have_root searches by halves, which needs ascending order.
    std::sort(codes.begin(), codes.end());
    return codes;
}();
static_assert(classes_with_roots.size() == 77);

/// One tag as the duplicate rule sees it.
struct ClassAndPath {
    std::uint32_t tag_class;
    // Points into the tag data, so the bytes under the view must stay in place while the set of
    // earlier tags is in use.
    std::string_view path;
    friend bool operator==(const ClassAndPath &, const ClassAndPath &) = default;
};

struct ClassAndPathHash {
    std::size_t operator()(const ClassAndPath &key) const noexcept {
        return std::hash<std::string_view>{}(key.path) * 31 + key.tag_class;
    }
};

/// The tag indices that the scenario's structure BSP entries name, read the first time a structure BSP
/// tag needs them; empty (none listed) when the entries cannot be read.
class StructureBspIndices {
public:
    // Only a reference to the view is kept, so the view must outlive this object.
    StructureBspIndices(const TagDataView &view, std::uint64_t scenario_root) : view_(view), root_(scenario_root) {}

    bool lists(std::uint32_t tag_index) {
        if(!indices_) {
            read();
        }
        // The entries hold 16-bit indices, so tag 0x10000 or above is never listed. The range test
        // comes first because the bitset throws on a position outside it.
        return tag_index <= 0xFFFF && indices_->test(tag_index);
    }

private:
    void read() {
        // Set up before anything can fail, so that a failed read leaves an empty set and is not
        // tried again.
        indices_ = std::make_unique<std::bitset<0x10000>>();
        if(!view_.contains(root_, 1)) {
            return;
        }
        auto count = view_.read<std::uint32_t>(root_ + scenario_structure_bsp_count);
        auto address = view_.read<std::uint32_t>(root_ + scenario_structure_bsps);
        if(!count || !address) {
            return;
        }
        // The product is taken in 64 bits, so a huge count cannot wrap to a small size that would
        // pass.
        const std::byte *entries = view_.bytes(*address, std::uint64_t{*count} * structure_bsp_size);
        if(entries == nullptr) {
            return;
        }
        for(std::uint32_t entry = 0; entry < *count; entry++) {
            std::uint16_t index;
            std::memcpy(&index, entries + std::size_t{entry} * structure_bsp_size + structure_bsp_tag_index,
                        sizeof(index));
            indices_->set(index);
        }
    }

    const TagDataView &view_;
    std::uint64_t root_;
    std::unique_ptr<std::bitset<0x10000>> indices_;
};

std::uint32_t word(const std::byte *at) noexcept {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

} // namespace

bool class_may_have_root(std::uint32_t tag_class) noexcept {
    return std::binary_search(classes_with_roots.begin(), classes_with_roots.end(), tag_class);
}

// Returns true as well when the header, the tag array or a path cannot be read.
bool tag_data_breaks_a_rule(const TagDataView &view) {
    auto array_address = view.read<std::uint32_t>(std::uint64_t{view.address()} + header_tag_array);
    auto scenario_handle = view.read<std::uint32_t>(std::uint64_t{view.address()} + header_scenario_handle);
    auto count = view.read<std::uint32_t>(std::uint64_t{view.address()} + header_tag_count);
    if(!array_address || !scenario_handle || !count) {
        return true;
    }
    // Every entry is read unless a rule breaks first, so an array that leaves the tag data breaks one.
    const std::byte *tags = view.bytes(*array_address, std::uint64_t{*count} * tag_size);
    if(tags == nullptr) {
        return true;
    }
    auto tag = [tags](std::uint32_t index) { return tags + std::size_t{index} * tag_size; };

    // The low 16 bits of a handle are the index: 0x12340005 names entry 5.
    std::uint32_t scenario_index = *scenario_handle & 0xFFFF;
    // The index is compared with the count before the entry is read, which also rejects an empty
    // array.
    if(scenario_index >= *count || word(tag(scenario_index) + tag_primary_class) != TAG_CLASS_SCENARIO) {
        return true;
    }
    StructureBspIndices structure_bsps(view, word(tag(scenario_index) + tag_root_address));

    std::unordered_set<ClassAndPath, ClassAndPathHash> earlier;
    for(std::uint32_t index = 0; index < *count; index++) {
        const std::byte *entry = tag(index);
        std::uint32_t tag_class = word(entry + tag_primary_class);
        std::uint32_t data = word(entry + tag_root_address);
        auto path = view.text(word(entry + tag_path_address));
        // Tested before entries without a root are skipped, so those need a path too.
        if(!path || path->empty()) {
            return true;
        }
        if(tag_class == TAG_CLASS_SCENARIO_STRUCTURE_BSP) {
            if(!structure_bsps.lists(index)) {
                return true;
            }
        }
        else if(data == no_root) {
            // Entries without a root are left out of the duplicate rule: two of them may share
            // class and path.
            continue;
        }
        else if(!class_may_have_root(tag_class)) {
            return true;
        }
        // Only tags that reach this point count as earlier tags of a later one's path: a structure BSP
        // whatever its data, any other tag when it has a root.
        if(!earlier.insert(ClassAndPath{tag_class, *path}).second) {
            return true;
        }
    }
    return false;
}

} // namespace Vornelt::Engine
