#include "engine/tag_data/tag_data_rules.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <vornelt/engine/tag.hpp>

#include "engine/tag_definitions/tag_definitions.hpp"

namespace Vornelt::Engine {

namespace {

// What the rules read, where the game's structures keep it. The rules read tag data of any view (a map
// file's copy as well as the game's region), word by word: the structures' own addresses are not used.
constexpr std::uint32_t header_tag_array = offsetof(TagDataHeader, tag_array);
constexpr std::uint32_t header_scenario_handle = offsetof(TagDataHeader, scenario_tag_handle);
constexpr std::uint32_t header_tag_count = offsetof(TagDataHeader, tag_count);
constexpr std::uint32_t tag_size = sizeof(Tag);
constexpr std::uint32_t tag_primary_class = offsetof(Tag, primary_class);
constexpr std::uint32_t tag_path_address = offsetof(Tag, path);
constexpr std::uint32_t tag_root_address = offsetof(Tag, data);
constexpr std::uint32_t no_root = 0xFFFFFFFF;
constexpr std::uint32_t scenario_structure_bsp_count =
    offsetof(TagDefinitions::Scenario, structure_bsps) + offsetof(TagReflexive<TagDefinitions::ScenarioBSP>, count);
constexpr std::uint32_t scenario_structure_bsps =
    offsetof(TagDefinitions::Scenario, structure_bsps) + offsetof(TagReflexive<TagDefinitions::ScenarioBSP>, elements);
constexpr std::uint32_t structure_bsp_size = sizeof(TagDefinitions::ScenarioBSP);
/// The index half of the structure BSP dependency's handle.
constexpr std::uint32_t structure_bsp_tag_index =
    offsetof(TagDefinitions::ScenarioBSP, structure_bsp) + offsetof(TagDependency, tag_handle);

constexpr std::array excluded_classes = {TAG_CLASS_SCENARIO_STRUCTURE_BSP,
                                         TAG_CLASS_ITEM,
                                         TAG_CLASS_MODEL,
                                         TAG_CLASS_OBJECT,
                                         TAG_CLASS_SHADER,
                                         TAG_CLASS_UNIT};

#define VORNELT_TAG_CLASS_CODE(identifier, code, name) TAG_CLASS_##identifier,
constexpr std::array all_classes = {VORNELT_TAG_CLASSES(VORNELT_TAG_CLASS_CODE)};
#undef VORNELT_TAG_CLASS_CODE

constexpr auto classes_with_roots = [] {
    std::array<std::uint32_t, all_classes.size() - excluded_classes.size()> codes{};
    std::size_t count = 0;
    for(auto code : all_classes) {
        if(std::find(excluded_classes.begin(), excluded_classes.end(), code) == excluded_classes.end()) {
            codes[count++] = code;
        }
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}();
static_assert(classes_with_roots.size() == 77);

/// The tags that the duplicate rule has seen: an open-addressed table of their indices and the hashes of
/// their paths, eight bytes a slot, which doubles when half full. One probe sequence per tag and no
/// allocation per tag; tags whose hashes agree are compared, class and path, by the caller's `same_as`.
class SeenTags {
public:
    /// Room for `expected` tags without growing (within reason: a tag count from a map may lie).
    explicit SeenTags(std::uint32_t expected) {
        std::size_t size = 1024;
        while(size < 2 * std::size_t{std::min(expected, 0x10000U)}) {
            size *= 2;
        }
        slots_.resize(size);
    }

    static std::uint32_t hash(std::string_view path) noexcept {
        std::uint32_t value = 2166136261U; // FNV-1a
        for(char c : path) {
            value = (value ^ static_cast<unsigned char>(c)) * 16777619U;
        }
        return value;
    }

    /// False when an earlier tag is the same as this one, which `same_as(earlier tag's index)` tells.
    template <typename SameAs>
    bool insert(std::uint32_t tag_index, std::uint32_t hash, SameAs same_as) {
        if(2 * (count_ + 1) > slots_.size()) {
            grow();
        }
        for(std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            Slot &slot = slots_[at];
            if(slot.index_plus_one == 0) {
                slot = {tag_index + 1, hash};
                count_++;
                return true;
            }
            if(slot.hash == hash && same_as(slot.index_plus_one - 1)) {
                return false;
            }
        }
    }

private:
    struct Slot {
        std::uint32_t index_plus_one; // 0: empty
        std::uint32_t hash;
    };

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for(const Slot &slot : old) {
            if(slot.index_plus_one != 0) {
                std::size_t at = slot.hash & (slots_.size() - 1);
                while(slots_[at].index_plus_one != 0) {
                    at = (at + 1) & (slots_.size() - 1);
                }
                slots_[at] = slot;
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

/// The tag indices that the scenario's structure BSP entries name, read the first time a structure BSP
/// tag needs them; empty (none listed) when the entries cannot be read.
class StructureBspIndices {
public:
    StructureBspIndices(const TagDataView &view, std::uint64_t scenario_root) : view_(view), root_(scenario_root) {}

    bool lists(std::uint32_t tag_index) {
        if(!indices_) {
            read();
        }
        return tag_index <= 0xFFFF && indices_->test(tag_index);
    }

private:
    void read() {
        indices_ = std::make_unique<std::bitset<0x10000>>();
        if(!view_.contains(root_, 1)) {
            return;
        }
        auto count = view_.read<std::uint32_t>(root_ + scenario_structure_bsp_count);
        auto address = view_.read<std::uint32_t>(root_ + scenario_structure_bsps);
        if(!count || !address) {
            return;
        }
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

bool tag_data_breaks_a_rule(const TagDataView &view, const std::byte *tag_array_elsewhere) {
    auto array_address = view.read<std::uint32_t>(std::uint64_t{view.address()} + header_tag_array);
    auto scenario_handle = view.read<std::uint32_t>(std::uint64_t{view.address()} + header_scenario_handle);
    auto count = view.read<std::uint32_t>(std::uint64_t{view.address()} + header_tag_count);
    if(!array_address || !scenario_handle || !count) {
        return true;
    }
    // Every entry is read unless a rule breaks first, so an array that leaves the tag data (and is not
    // known to lie elsewhere) breaks one.
    const std::byte *tags = view.bytes(*array_address, std::uint64_t{*count} * tag_size);
    if(tags == nullptr) {
        tags = tag_array_elsewhere;
    }
    if(tags == nullptr) {
        return true;
    }
    auto tag = [tags](std::uint32_t index) { return tags + std::size_t{index} * tag_size; };

    std::uint32_t scenario_index = *scenario_handle & 0xFFFF;
    if(scenario_index >= *count || word(tag(scenario_index) + tag_primary_class) != TAG_CLASS_SCENARIO) {
        return true;
    }
    StructureBspIndices structure_bsps(view, word(tag(scenario_index) + tag_root_address));

    auto path_of = [&view](const std::byte *entry) { return view.text(word(entry + tag_path_address)); };
    SeenTags earlier(*count);
    for(std::uint32_t index = 0; index < *count; index++) {
        const std::byte *entry = tag(index);
        std::uint32_t tag_class = word(entry + tag_primary_class);
        std::uint32_t data = word(entry + tag_root_address);
        auto path = path_of(entry);
        if(!path || path->empty()) {
            return true;
        }
        if(tag_class == TAG_CLASS_SCENARIO_STRUCTURE_BSP) {
            if(!structure_bsps.lists(index)) {
                return true;
            }
        }
        else if(data == no_root) {
            continue;
        }
        else if(!class_may_have_root(tag_class)) {
            return true;
        }
        // Only tags that reach this point count as earlier tags of a later one's path: a structure BSP
        // whatever its data, any other tag when it has a root.
        auto same_as = [&](std::uint32_t other) {
            return word(tag(other) + tag_primary_class) == tag_class && path_of(tag(other)) == path;
        };
        if(!earlier.insert(index, SeenTags::hash(*path), same_as)) {
            return true;
        }
    }
    return false;
}

} // namespace Vornelt::Engine
