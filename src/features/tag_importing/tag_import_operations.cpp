// The operations that callers use: import requests for the next map load, and copies, restores,
// lookups and reference rewrites of the loaded map's tags.
//
// A copy or restore reads its source from a cache: for a tag of the loaded map, the loaded map's tag
// data as the game read it, untouched (its addresses are those of the game's tag data, and every piece
// is translated, range-checked, into the cache when it is read); for an imported tag, the secondary
// map's tag data as the import left it.
#include <vornelt/features/tag_data_importing.hpp>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <vornelt/engine/core.hpp>
#include <vornelt/engine/map.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>

#include "core/text_encoding.hpp"
#include "engine/tag_data/tag_data_access.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"
#include "engine/tag_definitions/tag_validation.hpp"
#include "engine/tag_definitions/tag_walk_actions.hpp"
#include "features/tag_importing/tag_data_importing_state.hpp"

namespace Vornelt::Features {

namespace {

using Engine::ResourceHandle;
using Engine::Tag;
using Engine::TagDefinitions::TagDataCheck;

using TextEncoding::log_safe_text;

std::string stem_text(const std::filesystem::path &path) {
    return TextEncoding::utf8_from(path.stem());
}

/// The state of a loaded map, or a clear error.
TagDataImportingState &loaded_state() {
    TagDataImportingState &state = importing_state();
    if(!state.loaded_map_cache || !state.virtual_tag_data) {
        throw std::runtime_error("No loaded map cache: no map has been loaded since the framework started");
    }
    return state;
}

Tag &existing_tag(ResourceHandle handle) {
    Tag *tag = Engine::get_tag(handle);
    if(tag == nullptr) {
        throw std::runtime_error("Tag not found");
    }
    return *tag;
}

/// Whether a cache's entry and a tag of the loaded map have one class and one path; `known` is the tag
/// data that the importing state knows (`known_tag_data`).
bool same_class_and_path(const Engine::TagDataSpaces &known, const MapCache &cache, const Tag &entry, const Tag &tag) {
    if(entry.primary_class != tag.primary_class) {
        return false;
    }
    const auto entry_path = cache.text_at(entry.path);
    return entry_path && entry_path == Engine::tag_path(known, tag);
}

/// Where an imported tag came from: its secondary map and that map's entry.
struct ImportedOrigin {
    SecondaryMapCache *cache;
    Tag *entry;
};

std::optional<ImportedOrigin> imported_origin(const TagDataImportingState &state, const Engine::TagDataSpaces &known,
                                              const Tag &tag) {
    for(const auto &cache : state.secondary_maps) {
        for(const auto &[index, imported] : cache->imported_tags) {
            if(imported.loaded != tag.handle) {
                continue;
            }
            Tag &entry = cache->tag_array[imported.entry];
            if(same_class_and_path(known, *cache, entry, tag)) {
                return ImportedOrigin{cache.get(), &entry};
            }
        }
    }
    return std::nullopt;
}

/// False for a tag of the loaded map and for an imported tag; true for a copy that `clone_tag` made.
bool is_tag_copy(const TagDataImportingState &state, const Engine::TagDataSpaces &known, const Tag &tag) {
    return state.loaded_map_cache->entry_with_handle(tag.handle) == nullptr && !imported_origin(state, known, tag);
}

/// The handle of the tag that a copy was made of.
ResourceHandle origin_of_copy(const TagDataImportingState &state, ResourceHandle copy) {
    auto search = [copy](const MapCache &cache) -> std::optional<ResourceHandle> {
        for(const auto &[origin, copies] : cache.tag_copies) {
            if(std::find(copies.begin(), copies.end(), copy) != copies.end() &&
               Engine::get_tag(ResourceHandle{origin}) != nullptr) {
                return ResourceHandle{origin};
            }
        }
        return std::nullopt;
    };
    if(auto origin = search(*state.loaded_map_cache)) {
        return *origin;
    }
    for(const auto &cache : state.secondary_maps) {
        if(auto origin = search(*cache)) {
            return *origin;
        }
    }
    throw std::runtime_error("Unable to find the origin of the tag");
}

/// Where a copy or restore of a tag takes its data from.
struct TagSource {
    MapCache *cache;
    Tag *entry;
    /// Whether the entry's tree still holds its map file's addresses (checked before it is read).
    bool as_in_file;
};

/// The source of a tag that is not a copy; `imported_missing` is the error for an imported tag whose
/// secondary map entry cannot be found.
TagSource source_of(const TagDataImportingState &state, const Engine::TagDataSpaces &known, const Tag &tag,
                    const char *imported_missing) {
    if(tag.handle.index() >= loaded_tag_count(state)) {
        std::optional<ImportedOrigin> origin = imported_origin(state, known, tag);
        if(!origin) {
            throw std::runtime_error(imported_missing);
        }
        return {origin->cache, origin->entry, !origin->cache->tree_is_rebased(*origin->entry)};
    }
    Tag *entry = state.loaded_map_cache->entry_with_handle(tag.handle);
    if(entry == nullptr) {
        throw std::runtime_error("Unable to find the origin of the tag");
    }
    return {state.loaded_map_cache.get(), entry, true};
}

/// Refuses a source whose data cannot be copied, and checks a tree that holds its file's addresses.
void check_copyable(const TagSource &source, const char *operation) {
    const Tag &entry = *source.entry;
    const std::string path = log_safe_text(source.cache->text_at(entry.path).value_or(""));
    if(entry.indexed != 0 && entry.primary_class != Engine::TAG_CLASS_SOUND) {
        throw std::runtime_error(
            fmt::format("Cannot {} the indexed tag {}: its data lies in the game's resource files", operation, path));
    }
    if(!Engine::has_root(entry)) {
        throw std::runtime_error(fmt::format("Cannot {} the tag {}: it has no data", operation, path));
    }
    // An imported tree was checked with its map and has a copy layout, or it would not have been imported.
    if(source.as_in_file && !source.cache->check_tree(entry)) {
        throw std::runtime_error(fmt::format("Cannot {} the tag {}: its class {} has no copy layout", operation, path,
                                             Engine::tag_class_to_string(entry.primary_class)));
    }
}

/// A sound's permutations name their owner: a sound's copy owns its own. The copy lies in the virtual tag
/// data, which the copy walk has just written from a checked tree.
void make_permutations_owned_by(const VirtualTagData &virtual_tag_data, const Tag &sound) {
    using namespace Engine::TagDefinitions;
    const Engine::TagDataSpaces copied(
        // map-data-door(root): the virtual tag data's own block, no tag's root
        Engine::TagDataView::in_memory(virtual_tag_data.data.get(), virtual_tag_data.data_size));
    const auto root = Engine::tag_root_of<Sound>(copied, &sound, Engine::TAG_CLASS_SOUND);
    const auto pitch_ranges = root ? Engine::block_elements(copied, root->pitch_ranges) : std::nullopt;
    for(SoundPitchRange &pitch_range : pitch_ranges.value_or(std::span<SoundPitchRange>())) {
        for(SoundPermutation &permutation :
            Engine::block_elements(copied, pitch_range.permutations).value_or(std::span<SoundPermutation>())) {
            permutation.sound_tag_handle_0 = sound.handle;
        }
    }
}

Tag *find_tag_copy(const Engine::TagDataSpaces &known, const MapCache &cache, ResourceHandle origin,
                   const std::string &name) {
    const auto copies = cache.tag_copies.find(origin.handle);
    const Tag *origin_tag = Engine::get_tag(origin);
    if(copies == cache.tag_copies.end() || origin_tag == nullptr) {
        return nullptr;
    }
    const auto origin_path = Engine::tag_path(known, *origin_tag);
    if(!origin_path) {
        return nullptr;
    }
    const std::string wanted = std::string(*origin_path) + "\\" + name;
    for(ResourceHandle handle : copies->second) {
        Tag *copy = Engine::get_tag(handle);
        if(copy != nullptr && Engine::tag_path(known, *copy) == std::optional<std::string_view>(wanted)) {
            return copy;
        }
    }
    return nullptr;
}

/// Ranges of bytes of a space (offset and size) that no structure may share.
using ReservedRanges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

/// The rewrite of every reference to one tag into another, tag by tag. The trees come from the maps: a
/// tree is walked only after it was checked in the space of the loaded map's tag data that holds its root
/// (the loaded map's own tag data, the virtual tag data in use, or a secondary map's tag data), all of its
/// structures inside it and apart from one another and from the tag data header and tag array there; so the walk
/// follows no address out of that tag data, and what it writes (handles) changes no count or address that it reads. A
/// tree that fails its check is left alone, with a warning.
class ReferenceRewrite {
public:
    ReferenceRewrite(const TagDataImportingState &state, ResourceHandle from, ResourceHandle to);

    /// Rewrites the references of the tag at an index of the game's tag array.
    void tag(Tag &tag, std::uint32_t index);

private:
    struct Space {
        Engine::TagDataView view;
        ReservedRanges reserved;
        std::optional<TagDataCheck> check;
    };

    Space *space_of(std::uint64_t address, std::uint64_t size) noexcept;
    /// The check of a space, ready for another tree.
    TagDataCheck &check_in(Space &space);
    /// What the tree of a tag whose root lies at `root` does not hold to; nothing when it was walked.
    std::optional<std::string> walk(Tag &tag, std::uint32_t root, ResourceHandle own);

    /// The tag data that the importing state knows, for the paths of the warnings.
    Engine::TagDataSpaces known_;
    ResourceHandle from_;
    ResourceHandle to_;
    std::vector<Space> spaces_;
};

/// What no structure of the loaded map's own tag data may share: its tag data header and the game's tag
/// array as far as it lies behind the header (tag importing gives the game an array of its own).
ReservedRanges reserved_in_loaded_map(const Engine::TagDataView &own) {
    const std::uint32_t header_end = std::min(static_cast<std::uint32_t>(sizeof(Engine::TagDataHeader)), own.size());
    ReservedRanges reserved{{0, header_end}};
    const Engine::TagDataHeader &header = *Engine::get_tag_data_address();
    const std::uint64_t array = reinterpret_cast<std::uintptr_t>(header.tag_array);
    const std::uint64_t start = std::max<std::uint64_t>(array, std::uint64_t{own.address()} + header_end);
    const std::uint64_t end =
        std::min(array + std::uint64_t{header.tag_count} * sizeof(Tag), std::uint64_t{own.address()} + own.size());
    if(start < end) {
        reserved.emplace_back(static_cast<std::uint32_t>(start - own.address()),
                              static_cast<std::uint32_t>(end - start));
    }
    return reserved;
}

/// What no structure of another space may share: a secondary map's tag data begins with its own tag data
/// header and tag array, which the import checked to fit; the virtual tag data holds neither.
ReservedRanges reserved_in(const TagDataImportingState &state, const Engine::TagDataView &space) {
    for(const auto &map : state.secondary_maps) {
        if(space.data() == map->tag_data.get()) {
            return {{0, static_cast<std::uint32_t>(sizeof(Engine::TagDataHeader)) +
                            map->tag_count() * static_cast<std::uint32_t>(sizeof(Tag))}};
        }
    }
    return {};
}

ReferenceRewrite::ReferenceRewrite(const TagDataImportingState &state, ResourceHandle from, ResourceHandle to)
    : known_(known_tag_data(state)), from_(from), to_(to) {
    // The loaded map's own tag data first, then the virtual tag data in use and each secondary map's.
    Engine::loaded_tag_data().for_each([&](const Engine::TagDataView &space) {
        spaces_.push_back(
            {space, spaces_.empty() ? reserved_in_loaded_map(space) : reserved_in(state, space), std::nullopt});
    });
}

ReferenceRewrite::Space *ReferenceRewrite::space_of(std::uint64_t address, std::uint64_t size) noexcept {
    for(Space &space : spaces_) {
        if(space.view.contains(address, size)) {
            return &space;
        }
    }
    return nullptr;
}

TagDataCheck &ReferenceRewrite::check_in(Space &space) {
    if(!space.check) {
        space.check.emplace(const_cast<std::byte *>(space.view.data()), space.view.size(), space.view.address(),
                            TagDataCheck::Reach::structures);
        for(const auto &[offset, size] : space.reserved) {
            space.check->reserve(offset, size, "tag data header and tag array");
        }
    }
    space.check->forget_trees();
    return *space.check;
}

std::optional<std::string> ReferenceRewrite::walk(Tag &tag, std::uint32_t root, ResourceHandle own) {
    Space *space = space_of(root, 1);
    if(space == nullptr) {
        return fmt::format("its data at 0x{:08X} lies outside the tag data", root);
    }
    try {
        if(check_in(*space).tree(tag.primary_class, root)) {
            tag.resolve_dependencies(
                [this, own](ResourceHandle handle) { return handle == from_ && !(own == from_) ? to_ : handle; });
        }
        // A class without a known tree has no references to walk.
        return std::nullopt;
    }
    catch(const Engine::TagDefinitions::TagDataError &error) {
        return error.what();
    }
}

void ReferenceRewrite::tag(Tag &tag, std::uint32_t index) {
    const bool resource_index = tag.indexed != 0 && tag.primary_class != Engine::TAG_CLASS_SOUND;
    const std::optional<std::uint32_t> root = Engine::has_root(tag);
    if(resource_index || !root) {
        return;
    }
    const ResourceHandle own = tag.handle;
    const std::optional<std::string> fault = walk(tag, *root, own);
    if(!fault) {
        return;
    }
    if(tag.indexed != 0) {
        // An indexed sound's tree lies in the game's resource files, not in the tag data (an imported one
        // keeps the addresses of its map's file): only its promotion sound is the map's.
        constexpr std::uint32_t promotion_handle =
            offsetof(Engine::TagDefinitions::Sound, promotion_sound) + offsetof(Engine::TagDependency, tag_handle);
        if(Space *space = space_of(*root, promotion_handle + sizeof(ResourceHandle))) {
            auto *handle = space->view.structure<ResourceHandle>(std::uint64_t{*root} + promotion_handle);
            if(*handle == from_ && !(own == from_)) {
                *handle = to_;
            }
        }
        return;
    }
    logger.warning.logger_stream_print_formatted(
        "Cannot replace references in the tag {}: {}",
        log_safe_text(Engine::tag_path(known_, tag).value_or(fmt::format("#{}", index))), *fault);
}

template <typename Request>
void log_request_failure(const std::string &tag_path, const std::string &map, Request &&request) noexcept {
    try {
        request();
    }
    catch(const std::exception &error) {
        try {
            logger.error.logger_stream_print_formatted("Failed to import tag {} from map {}: {}",
                                                       log_safe_text(tag_path), log_safe_text(map), error.what());
        }
        catch(...) {
        }
    }
    catch(...) {
    }
}

void add_requested_tag(SecondaryMapCache &cache, const std::string &tag_path, Engine::TagClassInt tag_class) {
    const std::pair request{tag_path, tag_class};
    if(std::find(cache.requested_tags.begin(), cache.requested_tags.end(), request) == cache.requested_tags.end()) {
        cache.requested_tags.push_back(request);
    }
}

/// Asks for a tag of a map: added to the request of the pending map that `is_that_map` picks; otherwise
/// the map is read by `read_map` and joins the pending maps with the tag. (A request of the map being
/// loaded is skipped when the tags are imported: at the map load's "before" the kept path still names the
/// map loaded last, which may well be asked for.)
template <typename IsThatMap, typename ReadMap>
void request_tag(const IsThatMap &is_that_map, const ReadMap &read_map, const std::string &tag_path,
                 Engine::TagClassInt tag_class) {
    std::lock_guard lock(state_mutex());
    TagDataImportingState &state = importing_state();
    for(const auto &cache : state.pending_secondary_maps) {
        if(is_that_map(*cache)) {
            add_requested_tag(*cache, tag_path, tag_class);
            return;
        }
    }
    std::shared_ptr<SecondaryMapCache> cache = read_map();
    add_requested_tag(*cache, tag_path, tag_class);
    state.pending_secondary_maps.push_back(std::move(cache));
}

} // namespace

void import_tags_from_map(const std::filesystem::path &map_file) {
    std::lock_guard lock(state_mutex());
    TagDataImportingState &state = importing_state();
    for(const auto &cache : state.pending_secondary_maps) {
        if(cache->file_path == map_file) {
            return;
        }
    }
    try {
        logger.debug.logger_stream_print_formatted("Creating map cache for {}", log_safe_text(stem_text(map_file)));
        auto cache = std::make_shared<SecondaryMapCache>(map_file);
        cache->import_all = true;
        state.pending_secondary_maps.push_back(std::move(cache));
    }
    catch(const std::runtime_error &error) {
        logger.debug.logger_stream_print_formatted("Failed to import tags from map {}: {}",
                                                   log_safe_text(TextEncoding::utf8_from(map_file)), error.what());
        throw;
    }
}

void import_tag_from_map(const std::filesystem::path &map_file, const std::string &tag_path,
                         Engine::TagClassInt tag_class) noexcept {
    std::string map;
    log_request_failure(tag_path, map, [&] {
        map = stem_text(map_file);
        request_tag([&](const SecondaryMapCache &cache) { return cache.file_path == map_file; },
                    [&] {
                        logger.debug.logger_stream_print_formatted("Creating map cache for {}", log_safe_text(map));
                        return std::make_shared<SecondaryMapCache>(map_file);
                    },
                    tag_path, tag_class);
    });
}

void import_tag_from_map(const std::string &map_name, const std::string &tag_path,
                         Engine::TagClassInt tag_class) noexcept {
    log_request_failure(tag_path, map_name, [&] {
        request_tag([&](const SecondaryMapCache &cache) { return cache.name == map_name; },
                    [&] {
                        logger.debug.logger_stream_print_formatted("Creating map cache for {}",
                                                                   log_safe_text(map_name));
                        return std::make_shared<SecondaryMapCache>(map_name);
                    },
                    tag_path, tag_class);
    });
}

ResourceHandle clone_tag(ResourceHandle handle, std::string name) {
    std::lock_guard lock(state_mutex());
    TagDataImportingState &state = loaded_state();
    const Engine::TagDataSpaces known = known_tag_data(state);
    const Tag *tag = &existing_tag(handle);
    if(is_tag_copy(state, known, *tag)) {
        tag = &existing_tag(origin_of_copy(state, tag->handle));
    }
    const ResourceHandle origin = tag->handle;
    if(tag->handle.index() >= loaded_tag_count(state) && !imported_origin(state, known, *tag)) {
        logger.warning.logger_stream_print_formatted("Cannot find origin of imported tag {}",
                                                     log_safe_text(Engine::tag_path(known, *tag).value_or("")));
        throw std::runtime_error("Unable to find the origin of the imported tag");
    }
    const TagSource source = source_of(state, known, *tag, "Unable to find the origin of the imported tag");
    check_copyable(source, "clone");
    const std::string path = std::string(source.cache->text_at(source.entry->path).value_or("")) + "\\" + name;

    VirtualTagData &virtual_tag_data = *state.virtual_tag_data;
    const VirtualTagData::Mark mark = virtual_tag_data.mark();
    ResourceHandle copy_handle;
    try {
        Tag copy = *source.entry;
        MapCache &cache = *source.cache;
        // map-data-door(root): written: the root that the copy walk of a checked tree gives back
        copy.data = copy.copy_data([&](std::byte *piece, unsigned int size) {
            return virtual_tag_data.append(cache.translate_address(piece, size), size);
        });
        copy.path = virtual_tag_data.append_text(path);
        Tag &appended = virtual_tag_data.append_tag(copy);
        copy_handle = appended.handle;
        make_permutations_owned_by(virtual_tag_data, appended);
        std::vector<ResourceHandle> &copies = cache.tag_copies[origin.handle];
        copies.push_back(copy_handle);
    }
    catch(...) {
        virtual_tag_data.roll_back(mark);
        point_game_at_virtual_tags(state);
        throw;
    }
    point_game_at_virtual_tags(state);
    return copy_handle;
}

void reload_tag_data(ResourceHandle handle) {
    std::lock_guard lock(state_mutex());
    TagDataImportingState &state = loaded_state();
    const Engine::TagDataSpaces known = known_tag_data(state);
    Tag &destination = existing_tag(handle);
    const bool copy = is_tag_copy(state, known, destination);
    const Tag &origin = copy ? existing_tag(origin_of_copy(state, destination.handle)) : destination;
    const TagSource source = source_of(state, known, origin, "Tag not found. This should not happen, it may be a bug.");
    check_copyable(source, "reload");
    MapCache &cache = *source.cache;
    // map-data-door(root): compared, not followed: the source's root translated with a range check
    if(cache.translate_address(source.entry->data) == destination.data) {
        // The tag's data is its source (a sound whose data lies in the game's resource files).
        return;
    }
    if(!copy && &cache == state.loaded_map_cache.get()) {
        // A tag of the loaded map: each piece goes back to where the map file put it.
        // map-data-door(root): written: the root that the copy walk of a checked tree gives back
        destination.data = source.entry->copy_data([&](std::byte *piece, unsigned int size) {
            std::memcpy(piece, cache.translate_address(piece, size), size);
            return piece;
        });
        return;
    }
    // An imported tag or a copy: its pieces lie one after the other in the virtual tag data, in the
    // order in which the copy walks them.
    std::uint64_t size = 0;
    source.entry->copy_data([&](std::byte *piece, unsigned int piece_size) {
        size += piece_size;
        return cache.translate_address(piece, piece_size);
    });
    // map-data-door(root): compared with the virtual tag data, not followed
    if(!state.virtual_tag_data->holds(destination.data, size)) {
        throw std::runtime_error(fmt::format("Cannot reload the tag {}: its data does not lie where it was copied to",
                                             log_safe_text(Engine::tag_path(known, destination).value_or(""))));
    }
    // map-data-door(root): the start of the copy, checked just above to lie in the virtual tag data
    std::byte *cursor = destination.data;
    // map-data-door(root): written: the root that the copy walk of a checked tree gives back
    destination.data = source.entry->copy_data([&](std::byte *piece, unsigned int piece_size) {
        std::byte *place = cursor;
        std::memcpy(place, cache.translate_address(piece, piece_size), piece_size);
        cursor += piece_size;
        return place;
    });
    if(copy) {
        make_permutations_owned_by(*state.virtual_tag_data, destination);
    }
}

Tag *get_tag_copy(ResourceHandle tag, const std::string &name) {
    std::lock_guard lock(state_mutex());
    const TagDataImportingState &state = importing_state();
    if(!state.loaded_map_cache) {
        return nullptr;
    }
    const Engine::TagDataSpaces known = known_tag_data(state);
    if(Tag *copy = find_tag_copy(known, *state.loaded_map_cache, tag, name)) {
        return copy;
    }
    for(const auto &cache : state.secondary_maps) {
        if(Tag *copy = find_tag_copy(known, *cache, tag, name)) {
            return copy;
        }
    }
    return nullptr;
}

Tag *get_imported_tag(const std::string &map_name, const std::string &tag_path, Engine::TagClassInt tag_class) {
    std::lock_guard lock(state_mutex());
    const TagDataImportingState &state = importing_state();
    auto map = std::find_if(state.secondary_maps.begin(), state.secondary_maps.end(),
                            [&](const auto &cache) { return cache->name == map_name; });
    if(map == state.secondary_maps.end()) {
        return nullptr;
    }
    const Engine::TagDataSpaces known = known_tag_data(state);
    for(const auto &[index, imported] : (*map)->imported_tags) {
        Tag *tag = Engine::get_tag(imported.loaded);
        if(tag != nullptr && tag->primary_class == tag_class &&
           Engine::tag_path(known, *tag) == std::optional<std::string_view>(tag_path)) {
            return tag;
        }
    }
    return nullptr;
}

void replace_tag_references(ResourceHandle from, ResourceHandle to) {
    std::lock_guard lock(state_mutex());
    ReferenceRewrite rewrite(importing_state(), from, to);
    // The count is the game's header's; an entry that does not lie in the tag data ends the array.
    for(std::uint32_t index = 0; Tag *tag = Engine::get_tag(index); index++) {
        rewrite.tag(*tag, index);
    }
}

} // namespace Vornelt::Features
