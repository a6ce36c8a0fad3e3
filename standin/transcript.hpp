// The stand-in game's transcript: one line for each thing the game did that a test may look at
// (console prints with their colour, message boxes, calls of game functions).
#pragma once

#include <cstdio>
#include <string_view>

namespace Standin {

/// Sends the transcript to `path`, or to standard output when `path` is null.
bool open_transcript(const wchar_t *path);

/// Writes one line (a line feed is added); safe from any thread.
void transcript_line(std::string_view line);

/// printf-style form of `transcript_line`.
void transcript_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

void close_transcript();

} // namespace Standin
