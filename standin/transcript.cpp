/*
 * Writes text lines to a file or standard output and keeps the latest ones in memory. Formatted
 * lines and those from the exported C function both end in transcript_line, which takes the mutex,
 * writes, flushes and then stores the line. While no transcript is open, lines are dropped and not
 * kept either.
 */
#include "transcript.hpp"

#include <cstdarg>
#include <deque>
#include <mutex>
#include <string>

namespace Standin {

namespace {
std::mutex transcript_mutex;
FILE *transcript_file = nullptr;
// True for a file opened here, so that closing the transcript leaves standard output open.
bool transcript_owned = false;

// The last lines written, for the report of a game that hangs.
constexpr std::size_t kept_lines = 20;
std::deque<std::string> last_lines;
} // namespace

bool open_transcript(const wchar_t *path) {
    std::lock_guard lock(transcript_mutex);
    if(path == nullptr) {
        transcript_file = stdout;
        transcript_owned = false;
        return true;
    }
    transcript_file = _wfopen(path, L"wb");
    transcript_owned = transcript_file != nullptr;
    return transcript_file != nullptr;
}

void transcript_line(std::string_view line) {
    std::lock_guard lock(transcript_mutex);
    if(transcript_file == nullptr) {
        return;
    }
    std::fwrite(line.data(), 1, line.size(), transcript_file);
    std::fputc('\n', transcript_file);
    std::fflush(transcript_file);
    if(last_lines.size() == kept_lines) {
        last_lines.pop_front();
    }
    last_lines.emplace_back(line);
}

void transcript_printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Formatting uses up an argument list, so the measuring pass gets the copy. For "%d" with 42
    // it returns 2, and the second pass may write 3 bytes, the last being the string's own
    // terminator. A formatting error gives an empty line.
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if(length > 0) {
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    transcript_line(text);
}

void close_transcript() {
    std::lock_guard lock(transcript_mutex);
    if(transcript_owned && transcript_file != nullptr) {
        std::fclose(transcript_file);
    }
    transcript_file = nullptr;
    transcript_owned = false;
}

std::vector<std::string> transcript_tail(std::size_t count) {
    std::unique_lock lock(transcript_mutex, std::try_to_lock);
    if(!lock.owns_lock()) {
        return {};
    }
    // With 20 lines kept, a count of 5 skips 15; a count of 50 skips none, as the comparison keeps
    // the subtraction from wrapping.
    const std::size_t skipped = last_lines.size() > count ? last_lines.size() - count : 0;
    return {last_lines.begin() + static_cast<std::ptrdiff_t>(skipped), last_lines.end()};
}

} // namespace Standin

// What other modules of the game (its video library) record, by the game's export of this name.
extern "C" __declspec(dllexport) void standin_record(const char *line) {
    Standin::transcript_line(line);
}
