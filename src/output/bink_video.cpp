#include <windows.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include <vornelt/memory/hook.hpp>
#include <vornelt/output/bink_video.hpp>

#include "engine/signature_access.hpp"

extern "C" {
BinkFunction2 bik_open_addr = nullptr;
BinkFunction2 bik_pause_addr = nullptr;
BinkFunction1 bik_next_frame_addr = nullptr;
BinkFunction1 bik_do_frame_addr = nullptr;
BinkFunction7 bik_copy_to_buffer_addr = nullptr;
BinkFunction1 bik_wait_addr = nullptr;
BinkFunction1 bik_close_addr = nullptr;
BinkFunction3 bik_go_to_addr = nullptr;
BinkFunction3 bik_set_volume_addr = nullptr;

std::uint32_t bik_video_width = 0;
std::uint32_t bik_video_height = 0;
bool override_bik_video_res = false;

std::uint32_t bik_open(std::uint32_t name, std::uint32_t flags) {
    return bik_open_addr(name, flags);
}

std::uint32_t bik_pause(std::uint32_t video, std::uint32_t pause) {
    return bik_pause_addr(video, pause);
}

std::uint32_t bik_next_frame(std::uint32_t video) {
    return bik_next_frame_addr(video);
}

std::uint32_t bik_do_frame(std::uint32_t video) {
    return bik_do_frame_addr(video);
}

std::uint32_t bik_copy_to_buffer(std::uint32_t video, std::uint32_t destination, std::uint32_t pitch,
                                 std::uint32_t height, std::uint32_t x, std::uint32_t y, std::uint32_t flags) {
    return bik_copy_to_buffer_addr(video, destination, pitch, height, x, y, flags);
}

std::uint32_t bik_wait(std::uint32_t video) {
    return bik_wait_addr(video);
}

std::uint32_t bik_close(std::uint32_t video) {
    return bik_close_addr(video);
}

std::uint32_t bik_go_to(std::uint32_t video, std::uint32_t frame, std::uint32_t flags) {
    return bik_go_to_addr(video, frame, flags);
}

std::uint32_t bik_set_volume(std::uint32_t video, std::uint32_t track, std::uint32_t volume) {
    return bik_set_volume_addr(video, track, volume);
}
} // extern "C"

namespace Vornelt {

namespace {

template <typename Function>
void bind(HMODULE library, Function &pointer, unsigned ordinal) {
    pointer =
        library == nullptr
            ? nullptr
            : reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
}

/// The hook at the game's resolution site, installed by the first video played.
Memory::Hook *resolution_hook = nullptr;

/// Clears the one-shot override however play_bik_video ends, so that it can never reach one of the
/// game's own videos.
struct OverrideGuard {
    OverrideGuard() { override_bik_video_res = true; }
    ~OverrideGuard() { override_bik_video_res = false; }
    OverrideGuard(const OverrideGuard &) = delete;
    OverrideGuard &operator=(const OverrideGuard &) = delete;
};

constexpr const char *missing_video_signature = "Could not find signature for BIK video playback";

std::uint32_t little_endian_u32(const unsigned char *bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The largest frame that the game's player can hold in a 32-bit process: it allocates a buffer of 4
// bytes a pixel for it. A 3840 x 2160 video fits.
constexpr std::uint32_t largest_video_side = 8192;
constexpr std::uint64_t largest_frame_bytes = 64ULL * 1024 * 1024;

/// Refuses a size from a file's header that the game's player cannot play: a frame without pixels, or
/// one that it cannot allocate.
void check_video_size(std::uint32_t width, std::uint32_t height) {
    if(width == 0 || height == 0) {
        throw std::runtime_error(
            fmt::format("Failed to play BIK video: its size of {} x {} has no pixels", width, height));
    }
    if(width > largest_video_side || height > largest_video_side ||
       std::uint64_t{width} * height * 4 > largest_frame_bytes) {
        throw std::runtime_error(fmt::format("Failed to play BIK video: its size of {} x {} is larger than the "
                                             "game can play (at most {} on a side and {} MiB a frame)",
                                             width, height, largest_video_side, largest_frame_bytes >> 20));
    }
}

} // namespace

void load_bik_functions() {
    HMODULE library = LoadLibraryA("binkw32.dll");
    bind(library, bik_open_addr, 36);
    bind(library, bik_pause_addr, 41);
    bind(library, bik_next_frame_addr, 35);
    bind(library, bik_do_frame_addr, 22);
    bind(library, bik_copy_to_buffer_addr, 18);
    bind(library, bik_wait_addr, 57);
    bind(library, bik_close_addr, 16);
    bind(library, bik_go_to_addr, 32);
    bind(library, bik_set_volume_addr, 56);
}

void play_bik_video(const std::filesystem::path &path) {
    using Player = void(__cdecl *)(const char *);
    auto player =
        reinterpret_cast<Player>(Engine::required_location("play_bik_video_function", missing_video_signature));
    std::byte *resolution_site =
        resolution_hook == nullptr ? Engine::required_location("play_bik_video_resolution_set", missing_video_signature)
                                   : nullptr;

    // The width and height lie at 20 and 24 in the header. A file that cannot be read that far has no
    // size to give: the game's player would get 0 × 0, so it is not called at all.
    unsigned char size[8] = {};
    try {
        std::ifstream file(path, std::ios::binary);
        if(!file || !file.seekg(20) || !file.read(reinterpret_cast<char *>(size), sizeof size)) {
            throw std::runtime_error("unreadable");
        }
    }
    catch(const std::exception &) {
        throw std::runtime_error("Failed to get BIK video resolution");
    }
    const std::uint32_t width = little_endian_u32(size);
    const std::uint32_t height = little_endian_u32(size + 4);
    check_video_size(width, height);
    std::u8string narrow_path = path.u8string();

    OverrideGuard override;
    bik_video_width = width;
    bik_video_height = height;
    if(resolution_hook == nullptr) {
        resolution_hook = Memory::hook_function(resolution_site,
                                                Memory::HookBeforeFunction{std::function<void()>(&play_bik_video_hook)},
                                                std::nullopt, false);
    }
    player(reinterpret_cast<const char *>(narrow_path.c_str()));
}

} // namespace Vornelt
