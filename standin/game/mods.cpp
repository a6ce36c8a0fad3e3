/*
 * Diverts fixed sites in the game's code into patches by overwriting the first five bytes of a
 * site with a relative jump. Sites and patches are assembly labels, of which the C++ side needs
 * just the addresses. A named site is looked up in a table that pairs it with its patch, while the
 * Zelk loader has a site and a function of its own; both go through the same jump writer and leave
 * a line in the transcript. The two C functions at the end carry text from the assembly back into
 * the transcript.
 */
#include "mods.hpp"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "../transcript.hpp"

// The sites, as the game's code marks them, and the mods' code.
extern "C" {
// The asm names are needed because the labels contain dots, which no C++ identifier can hold.
extern char on_tick_site asm("signature.on_tick");
extern char on_frame_site asm("signature.on_frame");
extern char console_command_site asm("signature.execute_console_command_function_call");
extern char tab_completion_site asm("signature.console_tab_completion_function_call");
extern char zelk_loader_site asm("signature.execute_console_command_zelk_loader_hook");
extern char map_load_path_site asm("signature.map_load_path");
extern char client_chat_site asm("signature.network_game_client_decode_hud_message_call");
extern char premod_on_tick_patch asm("premod_on_tick_patch");
extern char premod_on_frame_patch asm("premod_on_frame_patch");
#ifdef STANDIN_CLIENT
extern char camera_data_read_site asm("signature.camera_data_read");
extern char premod_camera_data_read_patch asm("premod_camera_data_read_patch");
#endif
extern char premod_console_command_patch asm("premod_console_command_patch");
extern char premod_tab_completion_patch asm("premod_tab_completion_patch");
extern char premod_map_load_path_patch asm("premod_map_load_path_patch");
extern char premod_client_chat_patch asm("premod_client_chat_patch");
extern char zelk_console_loader asm("zelk_console_loader");
}

namespace Standin {

namespace {

struct Premod {
    const char *site_name;
    char *site;
    char *patch;
};

// The camera entry exists only in the client build, so asking for "camera_data_read" elsewhere
// ends in the "no such site" answer.
const Premod premods[] = {
    {"on_tick", &on_tick_site, &premod_on_tick_patch},
    {"on_frame", &on_frame_site, &premod_on_frame_patch},
#ifdef STANDIN_CLIENT
    {"camera_data_read", &camera_data_read_site, &premod_camera_data_read_patch},
#endif
    {"execute_console_command_function_call", &console_command_site, &premod_console_command_patch},
    {"console_tab_completion_function_call", &tab_completion_site, &premod_tab_completion_patch},
    {"map_load_path", &map_load_path_site, &premod_map_load_path_patch},
    {"network_game_client_decode_hud_message_call", &client_chat_site, &premod_client_chat_patch},
};

/// Writes the 5-byte jump E9 from `site` to `target`.
void write_jump(char *site, const char *target) {
    // The operand counts from the end of the jump, not its start: from 0x401000 to 0x402000 it is
    // 0x402000 - 0x401005 = 0xFFB. For a target below the site the unsigned difference wraps, and
    // the cast makes it the negative offset.
    std::uint8_t jump[5] = {0xE9};
    const auto offset = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(target) -
                                                  (reinterpret_cast<std::uintptr_t>(site) + sizeof(jump)));
    std::memcpy(jump + 1, &offset, sizeof(offset));
    DWORD protection = 0;
    // Code pages are normally not writable, so the copy would fault without this. The old
    // protection is kept to be put back after the copy.
    VirtualProtect(site, sizeof(jump), PAGE_EXECUTE_READWRITE, &protection);
    std::memcpy(site, jump, sizeof(jump));
    VirtualProtect(site, sizeof(jump), protection, &protection);
    // Makes the processor drop instructions it may already have fetched from the site.
    FlushInstructionCache(GetCurrentProcess(), site, sizeof(jump));
}

unsigned address_of(const void *pointer) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}

} // namespace

bool apply_premod(const std::string &site) {
    for(const Premod &premod : premods) {
        if(site == premod.site_name) {
            write_jump(premod.site, premod.patch);
            transcript_printf("premod %s: jump at 0x%08X to 0x%08X", premod.site_name, address_of(premod.site),
                              address_of(premod.patch));
            return true;
        }
    }
    transcript_printf("cannot apply premod %s: no such site", site.c_str());
    return false;
}

// This site is not in the table, so apply_premod cannot reach it by name.
void install_zelk_loader() {
    write_jump(&zelk_loader_site, &zelk_console_loader);
    transcript_printf("zelk loader installed: jump at 0x%08X", address_of(&zelk_loader_site));
}

} // namespace Standin

void standin_record_mod_note(const char *text) {
    Standin::transcript_line(text);
}

void standin_record_zelk_loader(const char *line) {
    Standin::transcript_printf("zelk loader: %s", line);
}
