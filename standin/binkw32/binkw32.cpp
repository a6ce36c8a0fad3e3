// The stand-in of the game's video library: it opens a video file, hands out its frames and records each
// call into the game's transcript (through the game's export "standin_record"), so that tests see what
// the game and the framework asked of it.
//
// A video file of the stand-in is the header of a real one, 36 bytes, little-endian:
//   0 "BIKi", 4 size of the rest of the file, 8 frame count, 12 largest frame size, 16 frame count
//   again, 20 width, 24 height, 28 and 32 the frame rate as dividend and divisor.
// A frame is drawn as one colour: blue 0x40, green the frame number, red 0x80, alpha 0xFF.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

/// The first fields of the library's video record, the ones a player reads.
struct Video {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t frames;
    std::uint32_t frame_number; // 1-based, as the library counts
    std::uint32_t last_frame_number;
    std::uint32_t paused;
    std::uint32_t volume;
};

void record(const char *format, ...) __attribute__((format(printf, 1, 2)));

void record(const char *format, ...) {
    using Recorder = void (*)(const char *);
    static auto recorder = reinterpret_cast<Recorder>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(nullptr), "standin_record")));
    if(recorder == nullptr) {
        return;
    }
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    recorder(line);
}

std::wstring wide_from_utf8(const char *text) {
    int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if(size <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide.data(), size);
    wide.pop_back();
    return wide;
}

std::uint32_t read_u32(const unsigned char *at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint32_t handle_of(const Video *video) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(video));
}

Video *video_of(std::uint32_t handle) {
    return reinterpret_cast<Video *>(static_cast<std::uintptr_t>(handle));
}

} // namespace

// Exported by ordinal through binkw32.def.
extern "C" {

/// (file name in UTF-8, flags): the video, or 0 for a file that cannot be opened or is no video.
std::uint32_t __stdcall BinkOpen(const char *name, std::uint32_t flags) {
    unsigned char header[36] = {};
    std::size_t read = 0;
    if(FILE *file = _wfopen(wide_from_utf8(name).c_str(), L"rb")) {
        read = std::fread(header, 1, sizeof header, file);
        std::fclose(file);
    }
    if(read != sizeof header || std::memcmp(header, "BIKi", 4) != 0) {
        record("bink: open \"%s\" flags 0x%X: no video", name, static_cast<unsigned>(flags));
        return 0;
    }
    auto *video = new Video{read_u32(header + 20), read_u32(header + 24), read_u32(header + 8), 1, 0, 0, 32768};
    record("bink: open \"%s\" flags 0x%X: %ux%u, %u frames", name, static_cast<unsigned>(flags),
           static_cast<unsigned>(video->width), static_cast<unsigned>(video->height),
           static_cast<unsigned>(video->frames));
    return handle_of(video);
}

std::uint32_t __stdcall BinkPause(std::uint32_t handle, std::uint32_t pause) {
    video_of(handle)->paused = pause;
    record("bink: pause %u", static_cast<unsigned>(pause));
    return pause;
}

std::uint32_t __stdcall BinkDoFrame(std::uint32_t handle) {
    Video *video = video_of(handle);
    video->last_frame_number = video->frame_number;
    record("bink: decode frame %u", static_cast<unsigned>(video->frame_number));
    return 0;
}

std::uint32_t __stdcall BinkNextFrame(std::uint32_t handle) {
    Video *video = video_of(handle);
    video->frame_number = video->frame_number < video->frames ? video->frame_number + 1 : 1;
    record("bink: next frame");
    return video->frame_number;
}

/// Copies the decoded frame into a 32-bit buffer of `height` rows `pitch` bytes apart, at (x, y); the
/// frame is cut to the buffer. Returns 0.
std::uint32_t __stdcall BinkCopyToBuffer(std::uint32_t handle, void *destination, std::uint32_t pitch,
                                         std::uint32_t height, std::uint32_t x, std::uint32_t y, std::uint32_t flags) {
    Video *video = video_of(handle);
    std::uint32_t pixel = 0xFF800040u | (video->last_frame_number & 0xFF) << 8;
    std::uint32_t columns = pitch / 4 > x ? pitch / 4 - x : 0;
    columns = columns < video->width ? columns : video->width;
    for(std::uint32_t row = y; row < height && row - y < video->height; row++) {
        auto *line = reinterpret_cast<std::uint32_t *>(static_cast<char *>(destination) + row * pitch) + x;
        for(std::uint32_t column = 0; column < columns; column++) {
            line[column] = pixel;
        }
    }
    record("bink: copy frame %u to %u rows of %u bytes at %u,%u flags 0x%X",
           static_cast<unsigned>(video->last_frame_number), static_cast<unsigned>(height), static_cast<unsigned>(pitch),
           static_cast<unsigned>(x), static_cast<unsigned>(y), static_cast<unsigned>(flags));
    return 0;
}

/// 0: the next frame is due (the stand-in never makes a player wait).
std::uint32_t __stdcall BinkWait(std::uint32_t) {
    record("bink: wait");
    return 0;
}

std::uint32_t __stdcall BinkClose(std::uint32_t handle) {
    delete video_of(handle);
    record("bink: close");
    return 0;
}

std::uint32_t __stdcall BinkGoto(std::uint32_t handle, std::uint32_t frame, std::uint32_t flags) {
    Video *video = video_of(handle);
    video->frame_number = frame >= 1 && frame <= video->frames ? frame : 1;
    record("bink: go to frame %u flags 0x%X", static_cast<unsigned>(frame), static_cast<unsigned>(flags));
    return video->frame_number;
}

std::uint32_t __stdcall BinkSetVolume(std::uint32_t handle, std::uint32_t track, std::uint32_t volume) {
    video_of(handle)->volume = volume;
    record("bink: volume of track %u to %u", static_cast<unsigned>(track), static_cast<unsigned>(volume));
    return volume;
}

} // extern "C"
