// Tag importing during the game's loading of a map. The game loads a map in this order: the map load
// event's "before"; it opens the map file (map file load event); it reads the header and the tag data
// to the tag data address and reaches `tag_data_read_done`; it allocates its model data buffer at
// `model_data_buffer_alloc`; it reads the model data into it with one read of exactly the model data
// size at the model data file offset; later it reads sound and bitmap data whenever it needs them.
#include "features/tag_importing/tag_data_importing.hpp"

#include <windows.h>

#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <vornelt/command.hpp>
#include <vornelt/engine/core.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/hook.hpp>
#include <vornelt/memory/signature.hpp>

#include "core/text_encoding.hpp"
#include "engine/loaded_map_data.hpp"
#include "engine/signature_access.hpp"
#include "engine/tag_data/tag_data_spaces.hpp"
#include "features/features.hpp"
#include "features/tag_importing/map_file_reading.hpp"
#include "features/tag_importing/tag_data_importing_state.hpp"

namespace Vornelt::Features {

namespace {

using Engine::TagDataHeader;
using TextEncoding::log_safe_text;

/// Runs the work of a listener or a hook of the game's map loading: nothing it throws reaches the
/// game, it is logged instead.
template <typename Work>
void without_escaping_errors(const char *what, Work &&work) noexcept {
    try {
        work();
    }
    catch(const std::exception &error) {
        try {
            logger.error.logger_stream_print_formatted("{}: {}", what, error.what());
        }
        catch(...) {
        }
    }
    catch(...) {
        try {
            logger.error.logger_stream_print_formatted("{}: an exception of unknown type", what);
        }
        catch(...) {
        }
    }
}

/// Fails when the game's own tag array does not lie in the loaded map's own tag data.
void check_game_tag_array(const TagDataHeader &header) {
    if(!Engine::loaded_map_tag_data().contains(reinterpret_cast<std::uintptr_t>(header.tag_array),
                                               std::uint64_t{header.tag_count} * sizeof(Engine::Tag))) {
        throw std::runtime_error(
            fmt::format("the game's tag array of {} tags does not lie in its tag data", header.tag_count));
    }
}

/// The maps asked for at this load but the map being loaded (the same file, whatever its path says): a
/// request of it does nothing, the others go on.
std::vector<std::shared_ptr<SecondaryMapCache>> maps_to_import(const TagDataImportingState &state) {
    std::vector<std::shared_ptr<SecondaryMapCache>> maps;
    for(const auto &map : state.pending_secondary_maps) {
        std::error_code error;
        if(std::filesystem::equivalent(map->file_path, state.loaded_map_file_path, error)) {
            logger.debug.logger_stream_print_formatted("Skipping map {}: it is the map being loaded",
                                                       log_safe_text(map->name));
            continue;
        }
        maps.push_back(map);
    }
    return maps;
}

/// The tag data step, with the state locked.
void import_tag_data(TagDataImportingState &state) {
    logger.debug.logger_stream_print_line("Reading tag data from loaded map...");
    auto *game_tag_data = reinterpret_cast<std::byte *>(Engine::get_tag_data_address());
    // Whatever happens now, the state of the previous map is gone: the game has read this map over it.
    Engine::register_imported_tag_data({});
    state.loaded_map_cache.reset();
    state.virtual_tag_data.reset();
    state.secondary_maps.clear();
    state.model_data_buffer_size = 0;
    state.loaded_map_cache =
        MapCache::of_loaded_map(state.loaded_map_file_path, game_tag_data, Engine::get_engine_edition());

    logger.info.logger_stream_print_line("Initializing virtual tag data...");
    TagDataHeader &header = *Engine::get_tag_data_address();
    check_game_tag_array(header);
    state.virtual_tag_data = std::make_unique<VirtualTagData>(header.tag_array, header.tag_count);
    VirtualTagData &virtual_tag_data = *state.virtual_tag_data;
    const VirtualTagData::Mark loaded_tags_only = virtual_tag_data.mark();

    logger.info.logger_stream_print_line("Importing tag data from other maps...");
    const auto maps = maps_to_import(state);
    try {
        // Before anything is imported: no map's file or model data offsets may pass 4 GiB.
        for(std::size_t position = 0; position < maps.size(); position++) {
            import_bases(state, maps, position);
        }
        for(std::size_t position = 0; position < maps.size(); position++) {
            try {
                maps[position]->load_tag_data(virtual_tag_data, import_bases(state, maps, position));
            }
            catch(const std::exception &error) {
                throw std::runtime_error(fmt::format("map {}: {}", log_safe_text(maps[position]->name), error.what()));
            }
        }
    }
    catch(const std::exception &error) {
        // The caches that were half imported are dropped with the pending list at the next map load.
        virtual_tag_data.roll_back(loaded_tags_only);
        logger.error.logger_stream_print_formatted("Failed to import tag data into map {}: {}; nothing was imported",
                                                   log_safe_text(state.loaded_map_cache->name), error.what());
        return;
    }
    state.secondary_maps = maps;

    logger.debug.logger_stream_print_line("Updating tag data header...");
    point_game_at_virtual_tags(state);
}

/// The name of the file behind a handle, or nothing.
std::optional<std::filesystem::path> file_name_of(HANDLE file) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetFinalPathNameByHandleW(file, path, MAX_PATH, VOLUME_NAME_NONE);
    if(length == 0 || length >= MAX_PATH) {
        return std::nullopt;
    }
    return std::filesystem::path(path).filename();
}

/// Reads bytes of a map file into a buffer; what the file cannot give is zero-filled, with a warning.
void read_or_zero_fill(const std::filesystem::path &file, const std::string &map_name, std::uint64_t offset,
                       std::byte *buffer, std::uint32_t size) {
    const std::uint32_t read = read_file_bytes(file, offset, buffer, size);
    if(read < size) {
        std::memset(buffer + read, 0, size - read);
        logger.warning.logger_stream_print_formatted(
            "Map {} gave {} of the {} bytes at offset {}: the rest is zero-filled", log_safe_text(map_name), read, size,
            offset);
    }
}

/// A map file that holds a file offset of the loaded map's data, and where in that file it lies.
struct MapFileOffset {
    const MapCache *map;
    std::uint64_t offset;
};

/// The map file that holds a file offset of the loaded map's data: the loaded map's own up to its end,
/// then the secondary maps', one after the other by their files' real sizes (an offset at the end of a
/// file is that file's end, which reads as zeros, never as the next file's start); none past the last.
std::optional<MapFileOffset> map_file_at(const TagDataImportingState &state, std::uint32_t offset) {
    const MapCache *loaded = state.loaded_map_cache.get();
    if(loaded == nullptr) {
        return std::nullopt;
    }
    if(offset <= loaded->file_size) {
        return MapFileOffset{loaded, offset};
    }
    std::uint64_t base = loaded->file_size;
    for(const auto &map : state.secondary_maps) {
        if(offset <= base + map->file_size) {
            return MapFileOffset{map.get(), offset - base};
        }
        base += map->file_size;
    }
    return std::nullopt;
}

/// Serves a read that lies past the loaded map's file; false when no secondary map holds its offset. A
/// read is served from the one file that holds its offset: what lies past that file's end is
/// zero-filled, never taken from the next.
bool serve_secondary_read(const TagDataImportingState &state, Event::MapFileDataReadEventArgs &args,
                          std::uint32_t offset) {
    const std::optional<MapFileOffset> file = map_file_at(state, offset);
    if(!file) {
        std::uint64_t files_size = state.loaded_map_cache->file_size;
        for(const auto &map : state.secondary_maps) {
            files_size += map->file_size;
        }
        logger.warning.logger_stream_print_formatted("File offset {} is out of bounds! Map file size: {}", offset,
                                                     files_size);
        return false;
    }
    read_or_zero_fill(file->map->file_path, file->map->name, file->offset, static_cast<std::byte *>(args.output_buffer),
                      args.size);
    args.size = 0;
    return true;
}

/// The loaded map's data at a file offset, read from the map file that holds it (the secondary maps'
/// files lie behind the loaded map's, as the game's reads are served): only when that file holds all
/// `size` bytes, which are then read whole.
std::optional<std::vector<std::byte>> read_from_map_files(std::uint32_t file_offset, std::uint32_t size) noexcept {
    try {
        std::filesystem::path file;
        std::uint64_t offset;
        {
            std::lock_guard lock(state_mutex());
            const std::optional<MapFileOffset> found = map_file_at(importing_state(), file_offset);
            if(!found || found->offset + size > found->map->file_size) {
                return std::nullopt;
            }
            file = found->map->file_path;
            offset = found->offset;
        }
        std::vector<std::byte> bytes(size);
        if(read_file_bytes(file, offset, bytes.data(), size) != size) {
            return std::nullopt;
        }
        return bytes;
    }
    catch(...) {
        // A file that cannot be read now, or no memory for its bytes: they are not read.
        return std::nullopt;
    }
}

/// The game's model data buffer: the address that the game stores right after its allocation, the
/// operand of the store that follows the allocation's call at `model_data_buffer_alloc` (null without
/// that row).
const void *game_model_data_buffer() noexcept {
    constexpr std::size_t store_operand_distance = 7; // FF 15 <import>, then A3 <the buffer's address>
    static const std::byte *stored =
        Engine::stored_address(Memory::get_signature("model_data_buffer_alloc"), store_operand_distance);
    return stored != nullptr ? Engine::read_address(stored) : nullptr;
}

/// Whether a read goes into the model data buffer that `on_model_data_buffer_alloc` enlarged at this
/// map load (whatever other read has the model data's file offset and size is the game's own).
bool reads_into_enlarged_model_data_buffer(const TagDataImportingState &state, const void *buffer) noexcept {
    return state.model_data_buffer_size != 0 && buffer == game_model_data_buffer();
}

/// Puts the secondary maps' model data behind the loaded map's, into the room that
/// `on_model_data_buffer_alloc` added, never past the buffer's end.
void read_secondary_model_data(const TagDataImportingState &state, std::byte *buffer) {
    logger.info.logger_stream_print_line("Loading model data from secondary maps...");
    std::uint64_t position = state.loaded_map_cache->tag_data_header->model_data_size;
    const std::uint64_t end = state.model_data_buffer_size;
    for(const auto &map : state.secondary_maps) {
        const TagDataHeader &header = *map->tag_data_header;
        if(position + header.model_data_size > end) {
            logger.error.logger_stream_print_formatted("The model data buffer has no room for the model data of map {}",
                                                       log_safe_text(map->name));
            return;
        }
        read_or_zero_fill(map->file_path, map->name, header.model_data_file_offset, buffer + position,
                          header.model_data_size);
        position += header.model_data_size;
    }
}

} // namespace

void prepare_to_load_map(const Event::MapLoadEvent &event) noexcept {
    if(event.time != Event::EVENT_TIME_BEFORE) {
        return;
    }
    without_escaping_errors("Could not prepare tag data importing", [] {
        std::lock_guard lock(state_mutex());
        TagDataImportingState &state = importing_state();
        logger.info.logger_stream_print_formatted("Preparing to load map {}",
                                                  log_safe_text(TextEncoding::utf8_from(state.loaded_map_file_path)));
        state.pending_secondary_maps.clear();
        // The buffer of the last load is not this load's: no read goes into it before the next allocation.
        state.model_data_buffer_size = 0;
    });
}

void on_map_file_load(const Event::MapFileLoadEvent &event) noexcept {
    without_escaping_errors("Could not keep the map file's path", [&] {
        std::filesystem::path path = TextEncoding::path_from(event.args.map_path, TextEncoding::ansi_code_page);
        std::lock_guard lock(state_mutex());
        importing_state().loaded_map_file_path = std::move(path);
    });
}

void on_read_map_file_data(Event::MapFileDataReadEvent &event) noexcept {
    if(event.time != Event::EVENT_TIME_BEFORE) {
        return;
    }
    without_escaping_errors("Could not serve a map file data read", [&] {
        std::lock_guard lock(state_mutex());
        const TagDataImportingState &state = importing_state();
        Event::MapFileDataReadEventArgs &args = event.args;
        if(state.secondary_maps.empty() && state.pending_secondary_maps.empty()) {
            return;
        }
        // A read without an overlapped record has no offset to tell: it is the game's.
        if(args.overlapped == nullptr || args.output_buffer == nullptr || !state.loaded_map_cache) {
            return;
        }
        const std::optional<std::filesystem::path> file = file_name_of(args.file_handle);
        if(!file || file->stem() != state.loaded_map_cache->file_path.stem()) {
            return;
        }
        const std::uint32_t offset = args.overlapped->Offset;
        if(offset > state.loaded_map_cache->file_size && serve_secondary_read(state, args, offset)) {
            return;
        }
        const TagDataHeader &header = *Engine::get_tag_data_address();
        if(offset == header.model_data_file_offset && args.size == header.model_data_size &&
           reads_into_enlarged_model_data_buffer(state, args.output_buffer)) {
            read_secondary_model_data(state, static_cast<std::byte *>(args.output_buffer));
        }
    });
}

void on_tag_data_read_done() noexcept {
    without_escaping_errors("Failed to import tag data", [] {
        std::lock_guard lock(state_mutex());
        import_tag_data(importing_state());
    });
}

bool imported_tag_data_info_command(int, const char **) {
    constexpr Engine::ColorARGB white{1.0F, 1.0F, 1.0F, 1.0F};
    std::lock_guard lock(state_mutex());
    const TagDataImportingState &state = importing_state();
    if(state.secondary_maps.empty()) {
        Engine::console_print("No tag data imported from secondary maps", white);
        return true;
    }
    std::string names;
    double cached_size = 0;
    for(const auto &map : state.secondary_maps) {
        names += (names.empty() ? "" : ", ") + map->name;
        cached_size += map->tag_data_size();
    }
    const std::size_t tags = state.virtual_tag_data ? state.virtual_tag_data->tags.size() - loaded_tag_count(state) : 0;
    const double data_size = state.virtual_tag_data ? state.virtual_tag_data->data_size : 0;
    Engine::console_print("Imported tag data summary", white);
    Engine::console_printf(white, "Maps loaded: %zu (%s)", state.secondary_maps.size(), names.c_str());
    Engine::console_printf(white, "Tags imported: %zu", tags);
    Engine::console_printf(white, "Imported tag data size: %.2fMiB / %.2fMiB", data_size / 1048576.0, 64.0);
    Engine::console_printf(white, "Cached tag data size: %.2f MiB", cached_size / 1048576.0);
    return true;
}

void set_up_tag_data_importing() {
    Event::EventHandler<Event::MapLoadEvent>::add_listener_const(prepare_to_load_map, Event::EVENT_PRIORITY_HIGHEST);
    Event::EventHandler<Event::MapFileLoadEvent>::add_listener_const(on_map_file_load, Event::EVENT_PRIORITY_DEFAULT);
    Event::EventHandler<Event::MapFileDataReadEvent>::add_listener(on_read_map_file_data,
                                                                   Event::EVENT_PRIORITY_DEFAULT);
    Engine::set_loaded_map_data_reader(read_from_map_files);
    using HookFunction = void (*)();
    const std::pair<const char *, HookFunction> hooks[] = {{"model_data_buffer_alloc", on_model_data_buffer_alloc_asm},
                                                           {"tag_data_read_done", [] { on_tag_data_read_done(); }}};
    for(auto [signature, function] : hooks) {
        const Memory::Signature *site = Memory::get_signature(signature);
        if(site == nullptr) {
            throw std::runtime_error(std::string("Could not find signature for tag data importing: ") + signature);
        }
        Memory::hook_function(site->data(), Memory::HookBeforeFunction(std::function<void()>(function)), std::nullopt,
                              true);
    }
    Command command("imported_tag_data_info", "debug",
                    "Prints the details of the imported tag data from secondary maps.", std::nullopt,
                    imported_tag_data_info_command, false, 0, 0, true, false);
    command.register_command_impl(get_vornelt_module());
}

} // namespace Vornelt::Features

void on_model_data_buffer_alloc(std::uint32_t *size) noexcept {
    using namespace Vornelt;
    using namespace Vornelt::Features;
    without_escaping_errors("Could not enlarge the model data buffer", [size] {
        std::lock_guard lock(state_mutex());
        TagDataImportingState &state = importing_state();
        logger.info.logger_stream_print_line("Allocating model data buffer for secondary maps...");
        std::uint64_t added = 0;
        for(const auto &map : state.secondary_maps) {
            added += map->tag_data_header->model_data_size;
        }
        if(std::uint64_t{*size} + added > 0xFFFFFFFFU) {
            throw std::runtime_error("the model data of the secondary maps does not fit 4 GiB");
        }
        *size += static_cast<std::uint32_t>(added);
        state.model_data_buffer_size = *size;
    });
}
