// Bink video: playing a video file through the game's own player at the file's width and height, and
// the video library's functions for plugins that drive it themselves.
#pragma once

#include <cstdint>
#include <filesystem>

#include "../api.hpp"

namespace Vornelt {

/// Loads "binkw32.dll" and binds the nine functions below by their ordinals; a missing library or
/// function leaves its pointer null.
VORNELT_API void load_bik_functions();

/// Plays the video through the game's player (client only) at the width and height in the file's
/// header, and returns when the player returns. Throws std::runtime_error "Failed to get BIK video
/// resolution" for a file that cannot be opened or is too short for its header, "Failed to play BIK
/// video: " and the reason for a size that the game's player cannot play (a width or height of 0, a
/// side above 8192, or a frame of more than 64 MiB at 4 bytes a pixel; the game's player is not called
/// in either case), "Could not find signature for BIK video playback" where the game has no such
/// player (the dedicated server), and the hook's errors.
VORNELT_API void play_bik_video(const std::filesystem::path &path);

} // namespace Vornelt

extern "C" {

// The video library's functions (the callee pops its arguments), null until load_bik_functions binds them.
using BinkFunction1 = std::uint32_t(__stdcall *)(std::uint32_t);
using BinkFunction2 = std::uint32_t(__stdcall *)(std::uint32_t, std::uint32_t);
using BinkFunction3 = std::uint32_t(__stdcall *)(std::uint32_t, std::uint32_t, std::uint32_t);
using BinkFunction7 = std::uint32_t(__stdcall *)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                 std::uint32_t, std::uint32_t, std::uint32_t);

VORNELT_API extern BinkFunction2 bik_open_addr;           ///< ordinal 36
VORNELT_API extern BinkFunction2 bik_pause_addr;          ///< ordinal 41
VORNELT_API extern BinkFunction1 bik_next_frame_addr;     ///< ordinal 35
VORNELT_API extern BinkFunction1 bik_do_frame_addr;       ///< ordinal 22
VORNELT_API extern BinkFunction7 bik_copy_to_buffer_addr; ///< ordinal 18
VORNELT_API extern BinkFunction1 bik_wait_addr;           ///< ordinal 57
VORNELT_API extern BinkFunction1 bik_close_addr;          ///< ordinal 16
VORNELT_API extern BinkFunction3 bik_go_to_addr;          ///< ordinal 32
VORNELT_API extern BinkFunction3 bik_set_volume_addr;     ///< ordinal 56

// The same functions for callers that clean up their own arguments: each passes its arguments on and
// returns the library's result. Call them only after load_bik_functions has bound their pointer.
VORNELT_API std::uint32_t __cdecl bik_open(std::uint32_t name, std::uint32_t flags);
VORNELT_API std::uint32_t __cdecl bik_pause(std::uint32_t video, std::uint32_t pause);
VORNELT_API std::uint32_t __cdecl bik_next_frame(std::uint32_t video);
VORNELT_API std::uint32_t __cdecl bik_do_frame(std::uint32_t video);
VORNELT_API std::uint32_t __cdecl bik_copy_to_buffer(std::uint32_t video, std::uint32_t destination,
                                                     std::uint32_t pitch, std::uint32_t height, std::uint32_t x,
                                                     std::uint32_t y, std::uint32_t flags);
VORNELT_API std::uint32_t __cdecl bik_wait(std::uint32_t video);
VORNELT_API std::uint32_t __cdecl bik_close(std::uint32_t video);
VORNELT_API std::uint32_t __cdecl bik_go_to(std::uint32_t video, std::uint32_t frame, std::uint32_t flags);
VORNELT_API std::uint32_t __cdecl bik_set_volume(std::uint32_t video, std::uint32_t track, std::uint32_t volume);

/// The width and height read from the last video's header.
VORNELT_API extern std::uint32_t bik_video_width;
VORNELT_API extern std::uint32_t bik_video_height;
/// Set by play_bik_video; the hook clears it once it has put the size in place.
VORNELT_API extern bool override_bik_video_res;

/// Called from the hook's cave at the game's resolution site with the game's stack as it is there: when
/// override_bik_video_res is set, writes the width and height into the two stack slots 4 and 8 bytes
/// above the game's stack pointer and clears the flag. Keeps every general register; not the flags.
VORNELT_API void play_bik_video_hook();

} // extern "C"
