// The game's video player: what its code calls at the resolution site. It sizes a frame buffer to the
// width and height it is handed, and plays the file through the video library (binkw32.dll from the
// game's folder, bound by ordinal as the game imports it), frame by frame.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "game/game.hpp"
#include "transcript.hpp"

namespace {

using Function1 = std::uint32_t(__stdcall *)(std::uint32_t);
using OpenFunction = std::uint32_t(__stdcall *)(const char *, std::uint32_t);
using CopyFunction = std::uint32_t(__stdcall *)(std::uint32_t, void *, std::uint32_t, std::uint32_t, std::uint32_t,
                                                std::uint32_t, std::uint32_t);

template <typename Function>
Function bound(HMODULE library, unsigned ordinal) {
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal))));
}

/// The video library's record starts with the video's width, height and frame count.
struct VideoHeader {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t frames;
};

} // namespace

extern "C" void standin_play_video(const char *path, std::uint32_t width, std::uint32_t height) {
    Standin::transcript_printf("video: play \"%s\" at %ux%u", path, static_cast<unsigned>(width),
                               static_cast<unsigned>(height));
    HMODULE library = LoadLibraryA("binkw32.dll");
    if(library == nullptr) {
        Standin::transcript_line("video: no video library");
        return;
    }
    auto open = bound<OpenFunction>(library, 36);
    auto decode = bound<Function1>(library, 22);
    auto copy = bound<CopyFunction>(library, 18);
    auto next = bound<Function1>(library, 35);
    auto wait = bound<Function1>(library, 57);
    auto close = bound<Function1>(library, 16);
    if(open == nullptr || decode == nullptr || copy == nullptr || next == nullptr || wait == nullptr ||
       close == nullptr) {
        Standin::transcript_line("video: the video library lacks a function");
        FreeLibrary(library);
        return;
    }
    if(std::uint32_t video = open(path, 0)) {
        const auto *header = reinterpret_cast<const VideoHeader *>(static_cast<std::uintptr_t>(video));
        std::vector<std::uint32_t> frame_buffer(static_cast<std::size_t>(width) * height);
        for(std::uint32_t frame = 0; frame < header->frames; frame++) {
            decode(video);
            copy(video, frame_buffer.data(), width * 4, height, 0, 0, 0);
            next(video);
            while(wait(video) != 0) {
            }
        }
        // What the last frame left in the buffer: a frame of the video's own size fills it.
        std::size_t covered = 0;
        for(std::uint32_t pixel : frame_buffer) {
            covered += pixel != 0 ? 1 : 0;
        }
        Standin::transcript_printf("video: the last frame covered %u of %u pixels", static_cast<unsigned>(covered),
                                   static_cast<unsigned>(frame_buffer.size()));
        close(video);
    }
    else {
        Standin::transcript_line("video: the file cannot be played");
    }
    FreeLibrary(library);
}
