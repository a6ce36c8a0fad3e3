// The stand-in game's transcript: one line for each thing the game did that a test may look at
// (console prints with their colour, message boxes, calls of game functions).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace Standin {

/// Sends the transcript to `path`, or to standard output when `path` is null.
bool open_transcript(const wchar_t *path);

/// Writes one line (a line feed is added); safe from any thread.
void transcript_line(std::string_view line);

/// printf-style form of `transcript_line`.
void transcript_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

void close_transcript();

/// The transcript's last lines, up to `count` of them, oldest first; empty when another thread holds the
/// transcript (a report of a game that hangs must not wait for it).
std::vector<std::string> transcript_tail(std::size_t count);

} // namespace Standin
