// The map caches: a map file's tag data read, checked as a whole and imported from. No Windows headers:
// the names from the system and the log lines are map_cache_files.cpp's and map_cache_log.cpp's.
#include "features/tag_importing/map_cache.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include <fmt/format.h>

#include <vornelt/log_safe_text.hpp>

#include "core/piece_copy.hpp"
#include "engine/tag_data/tag_data_access.hpp"
#include "engine/tag_data/tag_data_spaces.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"
#include "engine/tag_definitions/tag_validation.hpp"
#include "engine/tag_definitions/tag_walk_actions.hpp"
#include "features/tag_importing/map_cache_log.hpp"
#include "features/tag_importing/map_file_reading.hpp"

namespace Vornelt::Features {

namespace {

using Engine::ResourceHandle;
using Engine::Tag;
using Engine::TagClassInt;
using Engine::TagDataHeader;
using Engine::TagDefinitions::TagDataCheck;
using Engine::TagDefinitions::TagDataError;
using TextEncoding::log_safe_text;

constexpr std::uint32_t no_position = 0xFFFFFFFF;
// A sound whose data lies in the game's resource files keeps the handle of its promotion sound here.
constexpr std::uint32_t sound_promotion_handle =
    offsetof(Engine::TagDefinitions::Sound, promotion_sound) + offsetof(Engine::TagDependency, tag_handle);

constexpr std::array unsupported_classes = {Engine::TAG_CLASS_GLOBALS, Engine::TAG_CLASS_HUD_GLOBALS,
                                            Engine::TAG_CLASS_METER, Engine::TAG_CLASS_SCENARIO_STRUCTURE_BSP,
                                            Engine::TAG_CLASS_SCENARIO};

std::uint32_t address_word(const void *address) noexcept {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

/// The four characters of a class code in reading order ("bitm").
std::string class_code_text(TagClassInt tag_class) {
    std::string code(4, ' ');
    for(int index = 0; index < 4; index++) {
        code[static_cast<std::size_t>(index)] = static_cast<char>((tag_class >> (24 - 8 * index)) & 0xFF);
    }
    return code;
}

[[noreturn]] void invalid_tag_data(const std::string &detail) {
    throw std::runtime_error("Invalid tag data: " + detail);
}

} // namespace

// -- virtual tag data ------------------------------------------------------------------------------------

void VirtualTagData::FreeBlock::operator()(std::byte *block) const noexcept {
    std::free(block);
}

Tag &TagArray::append(const Tag *entries, std::size_t count) {
    if(count > capacity - size_) {
        throw std::runtime_error(fmt::format("The tag array would pass {} tags", capacity));
    }
    if(!room_->commit((size_ + count) * sizeof(Tag))) {
        throw std::runtime_error("No memory for another entry of the tag array");
    }
    Tag *first = data() + size_;
    std::copy_n(entries, count, first);
    size_ += count;
    return *first;
}

VirtualTagData::VirtualTagData(const Tag *loaded_tags, std::uint32_t count,
                               std::unique_ptr<Memory::ReservedPages> tag_room)
    : tags(std::move(tag_room)), data(static_cast<std::byte *>(std::calloc(data_capacity, 1)), FreeBlock{}) {
    if(data == nullptr) {
        throw std::bad_alloc();
    }
    if(count != 0) {
        tags.append(loaded_tags, count);
        const ResourceHandle last = loaded_tags[count - 1].handle;
        next_handle = {static_cast<std::uint32_t>(static_cast<std::uint16_t>(last.id() + 1)) << 16 |
                       static_cast<std::uint16_t>(last.index() + 1)};
    }
}

VirtualTagData::~VirtualTagData() {
    Engine::withdraw_imported_tag_array(tags.data());
    Engine::withdraw_imported_tag_data(data.get());
}

std::byte *VirtualTagData::append(const std::byte *source, std::uint32_t size) {
    if(size > data_capacity - data_size) {
        throw std::runtime_error("Tag data buffer overflow");
    }
    std::byte *place = data.get() + data_size;
    copy_piece(place, source, size);
    data_size += size;
    return place;
}

char *VirtualTagData::append_text(std::string_view text) {
    if(text.size() >= data_capacity - data_size) {
        throw std::runtime_error("Tag data buffer overflow");
    }
    auto *place = reinterpret_cast<char *>(
        append(reinterpret_cast<const std::byte *>(text.data()), static_cast<std::uint32_t>(text.size())));
    append(reinterpret_cast<const std::byte *>(""), 1);
    return place;
}

Tag &VirtualTagData::append_tag(const Tag &entry) {
    if(next_handle.index() == 0xFFFF) {
        throw std::runtime_error("The tag array would pass 65535 tags");
    }
    Tag &appended = tags.append(&entry, 1);
    appended.handle = next_handle;
    next_handle = {static_cast<std::uint32_t>(static_cast<std::uint16_t>(next_handle.id() + 1)) << 16 |
                   static_cast<std::uint16_t>(next_handle.index() + 1)};
    return appended;
}

bool VirtualTagData::holds(const void *address, std::uint64_t size) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto start = reinterpret_cast<std::uintptr_t>(data.get());
    return at >= start && at - start <= data_size && size <= data_size - (at - start);
}

void VirtualTagData::roll_back(const Mark &mark) noexcept {
    tags.truncate(mark.tag_count);
    if(mark.data_size < data_size) {
        std::memset(data.get() + mark.data_size, 0, data_size - mark.data_size);
        data_size = mark.data_size;
    }
    next_handle = mark.next_handle;
}

// -- map cache -------------------------------------------------------------------------------------------

MapCache::~MapCache() {
    Engine::withdraw_imported_tag_data(tag_data.get());
}

void MapCache::read_header() {
    const std::uint32_t read = read_file_bytes(file_path, 0, reinterpret_cast<std::byte *>(&header), sizeof(header));
    if(read != sizeof(header)) {
        throw std::runtime_error(read == 0 ? "Map file could not be read" : "Map file is shorter than a map header");
    }
}

void MapCache::adopt_tag_data(std::unique_ptr<std::byte[]> data) {
    const std::uint32_t size = header.tag_data_size;
    if(size < sizeof(TagDataHeader)) {
        invalid_tag_data(fmt::format("{} bytes cannot hold the tag data header", size));
    }
    tag_data = std::move(data);
    // map-data-door(cast): the header at the start of tag data checked above to hold it
    tag_data_header = reinterpret_cast<TagDataHeader *>(tag_data.get());
    // map-data-door(cast): the tag array behind the header, checked below to lie in the tag data
    tag_array = reinterpret_cast<Tag *>(tag_data.get() + sizeof(TagDataHeader));
    if(std::uint64_t{tag_data_header->tag_count} * sizeof(Tag) > size - sizeof(TagDataHeader)) {
        invalid_tag_data(fmt::format("the tag array of {} tags lies outside the tag data", tag_data_header->tag_count));
    }
}

bool MapCache::holds(const void *address, std::uint64_t size) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto start = reinterpret_cast<std::uintptr_t>(tag_data.get());
    return at >= start && at - start <= tag_data_size() && size <= tag_data_size() - (at - start);
}

std::byte *MapCache::translate_address(const void *address, std::uint64_t size) const {
    if(address == nullptr) {
        return nullptr;
    }
    if(holds(address, size)) {
        return const_cast<std::byte *>(static_cast<const std::byte *>(address));
    }
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const std::byte *place = as_the_file_addresses_it().bytes(at, size);
    if(place == nullptr) {
        throw std::runtime_error(
            fmt::format("{} bytes at 0x{:08X} do not lie in the tag data of map {}", size, at, log_safe_text(name)));
    }
    return const_cast<std::byte *>(place);
}

std::optional<std::string_view> MapCache::text_at(const void *address) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const std::uint64_t file_address =
        holds(address) ? Engine::tag_data_region_address + (static_cast<const std::byte *>(address) - tag_data.get())
                       : at;
    return as_the_file_addresses_it().text(file_address);
}

Engine::TagDataView MapCache::as_the_file_addresses_it() const noexcept {
    return {tag_data.get(), Engine::tag_data_region_address, tag_data_size()};
}

Tag *MapCache::entry_with_handle(ResourceHandle handle) const noexcept {
    for(Tag &entry : tags()) {
        if(entry.handle == handle) {
            return &entry;
        }
    }
    return nullptr;
}

bool MapCache::check_tree(const Tag &entry) const {
    // map-data-door(root): the root's address as a number, for the check that follows
    std::uint32_t root = address_word(entry.data);
    // map-data-door(root): compared with the tag data, not followed
    if(holds(entry.data)) {
        // map-data-door(root): the root's address in the file's terms, for the check that follows
        root = static_cast<std::uint32_t>(Engine::tag_data_region_address + (entry.data - tag_data.get()));
    }
    TagDataCheck check(tag_data.get(), tag_data_size());
    const auto index = static_cast<std::uint32_t>(&entry - tag_array);
    try {
        return check.tree(entry.primary_class, root);
    }
    catch(const TagDataError &error) {
        invalid_tag_data(fmt::format("tag {}: {}", describe(index), error.what()));
    }
}

std::string MapCache::describe(std::uint32_t tag_index) const {
    if(tag_index < tag_count()) {
        if(auto path = text_at(tag_array[tag_index].path); path && !path->empty()) {
            return log_safe_text(*path);
        }
    }
    return fmt::format("#{}", tag_index);
}

// -- secondary map cache ---------------------------------------------------------------------------------

SecondaryMapCache::SecondaryMapCache(std::string map_name, std::filesystem::path map_file) {
    name = std::move(map_name);
    file_path = std::move(map_file);
    read_tag_data();
}

bool SecondaryMapCache::tag_class_is_supported(TagClassInt tag_class) noexcept {
    return std::find(unsupported_classes.begin(), unsupported_classes.end(), tag_class) == unsupported_classes.end();
}

void SecondaryMapCache::read_tag_data() {
    read_header();
    if(header.engine_type == Engine::CACHE_FILE_CUSTOM_EDITION_COMPRESSED) {
        throw std::runtime_error("Map file is compressed");
    }
    if(header.engine_type != Engine::CACHE_FILE_CUSTOM_EDITION) {
        throw std::runtime_error("Map file is not a Halo Custom Edition map");
    }
    const std::uint32_t offset = header.tag_data_offset;
    const std::uint32_t size = header.tag_data_size;
    const std::optional<std::uint64_t> real_size = file_size_of(file_path);
    if(!real_size || std::uint64_t{offset} + size > *real_size) {
        invalid_tag_data(fmt::format("{} bytes at offset {} lie past the end of the file", size, offset));
    }
    file_size = *real_size;
    if(size > Engine::tag_data_region_size) {
        invalid_tag_data(fmt::format("{} bytes do not fit the tag data region", size));
    }
    // Every byte is read from the file (or the cache is not made).
    auto data = std::make_unique_for_overwrite<std::byte[]>(size);
    const std::uint32_t read = read_file_bytes(file_path, offset, data.get(), size);
    if(read != size) {
        throw std::runtime_error(fmt::format("Map file gave {} of its {} bytes of tag data", read, size));
    }
    adopt_tag_data(std::move(data));
    // The model data is read from the file into the game's model data buffer.
    const std::uint64_t model_end =
        std::uint64_t{tag_data_header->model_data_file_offset} + tag_data_header->model_data_size;
    if(model_end > file_size) {
        throw std::runtime_error(
            fmt::format("Map file's model data of {} bytes at offset {} lies past the end of the file",
                        tag_data_header->model_data_size, tag_data_header->model_data_file_offset));
    }
    check_tag_data();
}

void SecondaryMapCache::check_tag_data() {
    const std::uint32_t count = tag_count();
    TagDataCheck check(tag_data.get(), tag_data_size());
    tag_kinds_.assign(count, TagData::none);
    rebased_.assign(count, false);
    first_with_index_.assign(0x10000, no_position);
    loaded_handle_of_index_.assign(0x10000, ResourceHandle::none);
    try {
        check.reserve(0, static_cast<std::uint32_t>(sizeof(TagDataHeader) + count * sizeof(Tag)),
                      "tag data header and tag array");
        for(std::uint32_t index = 0; index < count; index++) {
            const Tag &entry = tag_array[index];
            check.set_tag(index);
            if(first_with_index_[entry.handle.index()] == no_position) {
                first_with_index_[entry.handle.index()] = index;
            }
            if(entry.path != nullptr) {
                check.path(address_word(entry.path), "path");
            }
            const std::optional<std::uint32_t> root = Engine::has_root(entry);
            TagData &kind = tag_kinds_[index];
            if(!tag_class_is_supported(entry.primary_class)) {
                kind = TagData::unsupported;
            }
            else if(!root) {
                kind = TagData::none;
            }
            else if(entry.indexed != 0 && entry.primary_class != Engine::TAG_CLASS_SOUND) {
                kind = TagData::index;
            }
            else if(entry.indexed != 0) {
                // Only the promotion sound's handle is read and written of such a sound.
                check.structure(*root, sound_promotion_handle + 4, "root structure");
                kind = TagData::sound_index;
            }
            else {
                kind = check.tree(entry.primary_class, *root) ? TagData::tree : TagData::unknown_tree;
            }
        }
        check.check_paths();
    }
    catch(const TagDataError &error) {
        if(!error.tag) {
            invalid_tag_data(error.what());
        }
        // The paths are checked before the trees, so the tag's own path can be read.
        invalid_tag_data(fmt::format("tag {}: {}", describe(*error.tag), error.what()));
    }
}

std::optional<std::uint32_t> SecondaryMapCache::index_of_handle(ResourceHandle handle) const {
    const std::uint32_t first = first_with_index_[handle.index()];
    if(first == no_position) {
        return std::nullopt;
    }
    if(tag_array[first].handle == handle) {
        return first;
    }
    // The first entry of the handle's index has another id: the first entry of the whole handle, if any,
    // from a table of every handle made the first time it is needed.
    if(first_with_handle_.empty()) {
        first_with_handle_.reserve(tag_count());
        for(std::uint32_t index = 0; index < tag_count(); index++) {
            first_with_handle_.try_emplace(tag_array[index].handle.handle, index);
        }
    }
    const auto found = first_with_handle_.find(handle.handle);
    return found != first_with_handle_.end() ? std::optional(found->second) : std::nullopt;
}

bool SecondaryMapCache::tree_is_rebased(const Tag &entry) const noexcept {
    const auto index = static_cast<std::size_t>(&entry - tag_array);
    return index < rebased_.size() && rebased_[index];
}

/// One import of tags of a secondary map, in the order of a depth-first walk: a tag gets its entry (and
/// its handle) when the walk first meets it, then each tag that it depends on is imported in the order
/// in which its tree refers to them, each with what it depends on, before its own tree is finished. The
/// walk keeps its own stack, so that no chain or cycle of dependencies can grow the call stack.
class SecondaryMapCache::Import {
public:
    Import(SecondaryMapCache &cache, VirtualTagData &virtual_tag_data, const ImportBases &bases)
        : cache_(cache), virtual_(virtual_tag_data), bases_(bases) {}

    /// Imports the tag at `index` of this map's tag array with everything it depends on, and returns its
    /// handle in the loaded map (the handle of none for a tag that is not imported, when not `fatal`).
    ResourceHandle import_tag(std::uint32_t index, bool fatal);

private:
    /// A tag on the walk's stack: its entries of `dependencies_` from `first` to `end` are the tags that
    /// its tree refers to, in order, of which the walk has gone into those before `next`.
    struct Visit {
        std::uint32_t index;
        std::size_t position;
        std::size_t first;
        std::size_t next;
        std::size_t end;
    };

    /// The handle of the tag in the loaded map, given now; a tag with a tree is put on the stack.
    ResourceHandle reserve(std::uint32_t index, bool fatal);
    /// Moves the tree of a tag into the cache's tag data and notes the tags it refers to.
    void begin_tree(std::uint32_t index, std::size_t position);
    /// Gives the tree of a tag whose dependencies are all imported their handles, and copies it.
    void finish_tree(const Visit &visit);
    /// What a handle in a tree of this map becomes in the loaded map.
    ResourceHandle resolved(ResourceHandle handle, const Tag &entry) const;
    /// A file offset of this map moved behind the files before it; one past the end of this map's file
    /// becomes that end.
    std::uint32_t moved_file_offset(std::uint32_t offset, const Tag &entry) const;
    /// Moves the pixel data offsets of a bitmap and the model data offsets of a model; a model's part
    /// whose data does not start in this map's model data is left empty, with a warning.
    void move_file_offsets(Tag &entry) const;
    /// Whether a model's part starts its vertices and triangles in this map's model data, each in its
    /// own part of it.
    bool part_lies_in_model_data(const Engine::TagDefinitions::GBXModelGeometryPart &part) const;

    SecondaryMapCache &cache_;
    VirtualTagData &virtual_;
    const ImportBases &bases_;
    std::vector<Visit> stack_;
    std::vector<std::uint32_t> dependencies_;
};

ResourceHandle SecondaryMapCache::Import::import_tag(std::uint32_t index, bool fatal) {
    const ResourceHandle handle = reserve(index, fatal);
    while(!stack_.empty()) {
        Visit &visit = stack_.back();
        if(visit.next < visit.end) {
            // May put the dependency on the stack, which moves `visit`.
            reserve(dependencies_[visit.next++], true);
            continue;
        }
        finish_tree(visit);
        dependencies_.resize(visit.first);
        stack_.pop_back();
    }
    return handle;
}

ResourceHandle SecondaryMapCache::Import::reserve(std::uint32_t index, bool fatal) {
    Tag &entry = cache_.tag_array[index];
    const TagData kind = cache_.tag_kinds_[index];
    if(kind == TagData::unsupported) {
        if(fatal) {
            throw std::runtime_error("Unsupported tag class " + class_code_text(entry.primary_class));
        }
        return {ResourceHandle::none};
    }
    if(kind == TagData::unknown_tree) {
        const std::string text = fmt::format("Tag {} of class {} cannot be copied", cache_.describe(index),
                                             Engine::tag_class_to_string(entry.primary_class));
        if(fatal) {
            throw std::runtime_error(text);
        }
        log_map_cache_warning(fmt::format("{}: it is not imported from map {}", text, log_safe_text(cache_.name)));
        return {ResourceHandle::none};
    }
    if(const std::uint32_t loaded = cache_.loaded_handle_of_index_[entry.handle.index()];
       loaded != ResourceHandle::none) {
        return {loaded};
    }
    char *path = reinterpret_cast<char *>(cache_.translate_address(entry.path));
    std::byte *data =
        // map-data-door(root): translated with a range check, or kept as the index or none that it is
        kind == TagData::tree || kind == TagData::sound_index ? cache_.translate_address(entry.data) : entry.data;
    Tag translated = entry;
    translated.path = path;
    // map-data-door(root): written: the translated root
    translated.data = data;
    Tag &copy = virtual_.append_tag(translated);
    // The cache's own entry now says where its path and data lie, as the copies are made from it.
    entry.path = path;
    // map-data-door(root): written: the translated root
    entry.data = data;
    if(path != nullptr) {
        auto [copied, is_new] = cache_.copied_paths_.try_emplace(address_word(path), nullptr);
        if(is_new) {
            copied->second = virtual_.append_text(path);
        }
        copy.path = copied->second;
    }
    cache_.imported_tags[entry.handle.index()] = {entry.handle, copy.handle, index};
    cache_.loaded_handle_of_index_[entry.handle.index()] = copy.handle.handle;
    if(kind == TagData::tree || kind == TagData::sound_index) {
        begin_tree(index, virtual_.tags.size() - 1);
    }
    return copy.handle;
}

void SecondaryMapCache::Import::begin_tree(std::uint32_t index, std::size_t position) {
    Tag &entry = cache_.tag_array[index];
    const std::size_t first = dependencies_.size();
    auto note = [this](ResourceHandle handle) {
        if(const std::optional<std::uint32_t> dependency = cache_.index_of_handle(handle)) {
            dependencies_.push_back(*dependency);
        }
        return handle;
    };
    if(cache_.tag_kinds_[index] == TagData::sound_index) {
        // Its data stays in the game's resource files; only its promotion sound is of this map.
        std::uint32_t promotion;
        // map-data-door(root): a promotion handle that the map's check found in its tag data
        std::memcpy(&promotion, entry.data + sound_promotion_handle, sizeof(promotion));
        if(promotion != ResourceHandle::none) {
            note({promotion});
        }
    }
    else {
        entry.rebase_data_offsets(cache_.tag_data.get(),
                                  std::function<unsigned int(unsigned int)>([this, &entry](unsigned int offset) {
                                      return moved_file_offset(offset, entry);
                                  }));
        cache_.rebased_[index] = true;
        entry.resolve_dependencies(note);
    }
    stack_.push_back({index, position, first, first, dependencies_.size()});
}

void SecondaryMapCache::Import::finish_tree(const Visit &visit) {
    Tag &entry = cache_.tag_array[visit.index];
    if(cache_.tag_kinds_[visit.index] == TagData::sound_index) {
        std::uint32_t promotion;
        // map-data-door(root): a promotion handle that the map's check found in its tag data
        std::memcpy(&promotion, entry.data + sound_promotion_handle, sizeof(promotion));
        if(promotion != ResourceHandle::none) {
            promotion = resolved({promotion}, entry).handle;
            // map-data-door(root): a promotion handle that the map's check found in its tag data
            std::memcpy(entry.data + sound_promotion_handle, &promotion, sizeof(promotion));
        }
        return;
    }
    entry.resolve_dependencies([this, &entry](ResourceHandle handle) { return resolved(handle, entry); });
    move_file_offsets(entry);
    std::byte *root = entry.copy_data([this](std::byte *source, unsigned int size) {
        return virtual_.append(cache_.translate_address(source, size), size);
    });
    // map-data-door(root): written: the root of the copy in the virtual tag data
    virtual_.tags[visit.position].data = root;
}

ResourceHandle SecondaryMapCache::Import::resolved(ResourceHandle handle, const Tag &entry) const {
    if(const std::optional<std::uint32_t> index = cache_.index_of_handle(handle)) {
        // Imported when the walk met it, before this tree is finished.
        return {cache_.loaded_handle_of_index_[cache_.tag_array[*index].handle.index()]};
    }
    // The loaded map's tag of that index would be an unrelated one: the reference names no tag.
    log_map_cache_warning(fmt::format("Tag {} of map {} refers to tag {}, which the map does not hold: the "
                                      "reference now names no tag",
                                      log_safe_text(cache_.text_at(entry.path).value_or("")),
                                      log_safe_text(cache_.name), handle.handle));
    return {ResourceHandle::none};
}

std::uint32_t SecondaryMapCache::Import::moved_file_offset(std::uint32_t offset, const Tag &entry) const {
    if(offset > cache_.file_size) {
        // Past the end of its own file: it reads as the end of this file (zeros), never as the next one's.
        log_map_cache_warning(fmt::format("Tag {} of map {}: its data at offset {} lies past the end of the file "
                                          "({} bytes) and reads as zeros",
                                          log_safe_text(cache_.text_at(entry.path).value_or("")),
                                          log_safe_text(cache_.name), offset, cache_.file_size));
        offset = static_cast<std::uint32_t>(cache_.file_size);
    }
    return offset + bases_.file_base;
}

void SecondaryMapCache::Import::move_file_offsets(Tag &entry) const {
    using namespace Engine::TagDefinitions;
    if(entry.primary_class == Engine::TAG_CLASS_BITMAP) {
        // map-data-door(root, cast): a tree that the cache checked whole when it read the map
        for(BitmapData &bitmap : elements_of(reinterpret_cast<Bitmap *>(entry.data)->bitmap_data)) {
            bitmap.pixel_data_offset = moved_file_offset(bitmap.pixel_data_offset, entry);
        }
    }
    else if(entry.primary_class == Engine::TAG_CLASS_GBXMODEL) {
        // This map's model data follows the loaded map's and the maps' before it: its vertices, then its
        // triangles, which the game finds from the loaded map's vertex data size on.
        const Engine::TagDataHeader &own = *cache_.tag_data_header;
        const std::uint32_t triangle_base = bases_.model_base + own.vertex_size - bases_.loaded_vertex_size;
        // map-data-door(root, cast): a tree that the cache checked whole when it read the map
        auto &geometries = reinterpret_cast<Gbxmodel *>(entry.data)->geometries;
        for(std::uint32_t geometry = 0; geometry < geometries.count; geometry++) {
            // map-data-door(elements): a tree that the cache checked whole when it read the map
            auto &parts = geometries.elements[geometry].parts;
            for(std::uint32_t index = 0; index < parts.count; index++) {
                // map-data-door(elements): a tree that the cache checked whole when it read the map
                GBXModelGeometryPart &part = parts.elements[index];
                if(!part_lies_in_model_data(part)) {
                    log_map_cache_warning(fmt::format(
                        "Tag {} of map {}: part {} of its geometry {} has its vertices at offset {} and its "
                        "triangles at offsets {} and {}, past the map's model data ({} bytes of vertices, {} "
                        "in all): the part is left empty",
                        log_safe_text(cache_.text_at(entry.path).value_or("")), log_safe_text(cache_.name), index,
                        geometry, part.vertex_offset, part.triangle_offset, part.triangle_offset_2, own.vertex_size,
                        own.model_data_size));
                    // No vertex and no triangle: nothing is read of it, in the next map's data or past the
                    // buffer.
                    part.vertex_count = 0;
                    part.triangle_count = 0;
                    part.vertex_offset = 0;
                    part.triangle_offset = 0;
                    part.triangle_offset_2 = 0;
                }
                part.triangle_offset += triangle_base;
                part.triangle_offset_2 += triangle_base;
                part.vertex_offset += bases_.model_base;
            }
        }
    }
}

bool SecondaryMapCache::Import::part_lies_in_model_data(
    const Engine::TagDefinitions::GBXModelGeometryPart &part) const {
    // Its vertices among the map's vertices, its triangles between them and the end of its model data.
    const Engine::TagDataHeader &own = *cache_.tag_data_header;
    const std::uint64_t vertices = std::min(own.vertex_size, own.model_data_size);
    const std::uint64_t triangles = own.vertex_size;
    return part.vertex_offset <= vertices && triangles + part.triangle_offset <= own.model_data_size &&
           triangles + part.triangle_offset_2 <= own.model_data_size;
}

ResourceHandle SecondaryMapCache::load_tag(VirtualTagData &virtual_tag_data, const ImportBases &bases, Tag *entry,
                                           bool fatal) {
    const auto index = static_cast<std::size_t>(entry - tag_array);
    if(entry < tag_array || index >= tag_count()) {
        throw std::invalid_argument("not an entry of this map's tag array");
    }
    return Import(*this, virtual_tag_data, bases).import_tag(static_cast<std::uint32_t>(index), fatal);
}

void SecondaryMapCache::load_tag_data(VirtualTagData &virtual_tag_data, const ImportBases &bases) {
    Import import(*this, virtual_tag_data, bases);
    if(import_all) {
        for(std::uint32_t index = 0; index < tag_count(); index++) {
            import.import_tag(index, false);
        }
    }
    else {
        for(const auto &[path, tag_class] : requested_tags) {
            bool found = false;
            for(std::uint32_t index = 0; index < tag_count() && !found; index++) {
                const Tag &entry = tag_array[index];
                if(text_at(entry.path) != std::optional<std::string_view>(path) ||
                   (tag_class != Engine::TAG_CLASS_NONE && entry.primary_class != tag_class)) {
                    continue;
                }
                found = true;
                const TagData kind = tag_kinds_[index];
                if(kind == TagData::unsupported) {
                    found = false;
                    break;
                }
                import.import_tag(index, false);
            }
            if(!found) {
                log_map_cache_warning(fmt::format("Tag {} of class {} not found in map {}", log_safe_text(path),
                                                  Engine::tag_class_to_string(tag_class), log_safe_text(name)));
            }
        }
    }
}

} // namespace Vornelt::Features
