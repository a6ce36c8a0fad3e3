// The logger and the message boxes: the framework's channels to the user.
//
// A logger has five level streams. A line is written into a stream with << (or formatted in one call) and
// sent when it is ended with Logger::endl: to the game console on the client (unless muted in game), to
// standard output when the game is a console program (the dedicated server) and to the logger's file.
//
//     Vornelt::logger.info << "loaded " << count << " maps" << Vornelt::Logger::endl;
//     Vornelt::logger.warning.logger_stream_print_formatted("map {} not found", name);
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/color.h>
#include <fmt/format.h>

#include "api.hpp"
#include "module.hpp"

namespace Vornelt {

class Logger {
public:
    /// The level of a stream, printed as DEBUG, INFO, WARN, ERROR and FATAL.
    enum class LogLevel : std::int32_t { debug = 0, info = 1, warning = 2, error = 3, fatal = 4 };

    /// One level of a logger. Each thread that writes into a stream has a line of its own in it, so lines
    /// of two threads never mix; the line exists from the first write until it is ended.
    class LoggerStream {
    public:
        VORNELT_API LoggerStream(LogLevel level, std::string name, fmt::text_style style, Logger *logger);
        VORNELT_API LoggerStream(LoggerStream &&other) noexcept;
        VORNELT_API LoggerStream &operator=(LoggerStream &&other) noexcept;
        LoggerStream(const LoggerStream &) = delete;
        LoggerStream &operator=(const LoggerStream &) = delete;
        VORNELT_API ~LoggerStream();

        /// Writes anything that a standard output stream accepts into the calling thread's line.
        template <typename T>
        LoggerStream &operator<<(const T &value) {
            buffer() << value;
            return *this;
        }
        LoggerStream &operator<<(std::ostream &(*manipulator)(std::ostream &)) {
            buffer() << manipulator;
            return *this;
        }
        LoggerStream &operator<<(std::ios_base &(*manipulator)(std::ios_base &)) {
            buffer() << manipulator;
            return *this;
        }
        /// Logger::endl and other manipulators of the logger itself.
        LoggerStream &operator<<(LoggerStream &(*manipulator)(LoggerStream &)) { return manipulator(*this); }

        /// Formats `arguments` into the "{}" placeholders of `format`, writes the result and ends the line.
        template <typename... Args>
        void logger_stream_print_formatted(fmt::format_string<Args...> format, Args &&...arguments) {
            buffer() << fmt::format(format, std::forward<Args>(arguments)...);
            end_line();
        }

        /// Writes a ready text and ends the line.
        void logger_stream_print_line(std::string_view text) {
            buffer() << text;
            end_line();
        }

        /// The calling thread's line in this stream (created by the first write).
        VORNELT_API std::ostream &buffer();
        /// A copy of the calling thread's line; empty when it has none.
        VORNELT_API std::string message() const;
        /// Throws away the calling thread's line.
        VORNELT_API void clear_message() noexcept;

        LogLevel level() const noexcept { return level_; }
        const std::string &name() const noexcept { return name_; }
        const std::string &console_format() const noexcept { return console_format_; }
        const std::string &file_format() const noexcept { return file_format_; }
        const std::string &ingame_format() const noexcept { return ingame_format_; }
        const fmt::text_style &style() const noexcept { return style_; }
        Logger &logger() const noexcept { return *logger_; }

    private:
        inline void end_line();

        LogLevel level_;
        std::string name_;
        std::string console_format_;
        std::string file_format_;
        std::string ingame_format_;
        fmt::text_style style_;
        std::uint64_t line_key_; ///< finds this stream's line in each thread's pending lines
        Logger *logger_;
    };

    /// A logger named `name` (it appears in every line), without a file, echoing in game and debug lines.
    VORNELT_API explicit Logger(std::string name);
    VORNELT_API ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    LoggerStream debug;
    LoggerStream info;
    LoggerStream warning;
    LoggerStream error;
    LoggerStream fatal;

    /// Ends the stream's current line and sends it. Compiled into each module, so the calling module is known.
    static LoggerStream &endl(LoggerStream &stream) {
        stream.logger().endl_impl(get_current_module(), stream);
        return stream;
    }

    /// Sends the calling thread's line of `stream` to the outputs and starts a new line. A debug line is dropped
    /// while debug lines are muted. `module` is the calling module.
    VORNELT_API void endl_impl(HMODULE module, LoggerStream &stream);

    /// The three outputs of the calling thread's line of `stream`; endl_impl decides which run.
    VORNELT_API void print_ingame(LoggerStream &stream);
    VORNELT_API void print_console(LoggerStream &stream);
    VORNELT_API void print_file(LoggerStream &stream);

    /// Sends lines to the file at `path` from now on, appended to it or truncating it; a file set before is
    /// closed first. A DLL plugin (`caller`) may only name a path in its data directory, which is created.
    /// Throws std::runtime_error "Invalid file path" or "Failed to create/open file".
    VORNELT_API void set_file_impl(HMODULE caller, std::filesystem::path path, bool append);

    VORNELT_API std::string name() const;

    VORNELT_API void mute_ingame(bool mute) noexcept;
    VORNELT_API bool mute_ingame() const noexcept;
    VORNELT_API void mute_debug(bool mute) noexcept;
    VORNELT_API bool mute_debug() const noexcept;

    /// A mutex offered to callers that want several lines of theirs kept together. The logger itself never
    /// takes it: each line is sent whole anyway.
    VORNELT_API void lock();
    VORNELT_API bool try_lock();
    VORNELT_API void unlock();

private:
    void write_ingame(const LoggerStream &stream, const std::string &message);
    void write_console(const LoggerStream &stream, const std::string &message);
    void write_file(const LoggerStream &stream, const std::string &message);

    std::string name_;
    std::optional<std::filesystem::path> file_path_;
    std::mutex mutex_;
    bool append_ = false;
    std::atomic<bool> mute_ingame_ = false;
    std::atomic<bool> mute_debug_ = false;
    std::ofstream file_;
    std::recursive_mutex output_mutex_; ///< keeps the outputs of one line together; never offered to callers
};

void Logger::LoggerStream::end_line() {
    Logger::endl(*this);
}

/// The framework's main logger, named "Vornelt".
VORNELT_API extern Logger logger;

/// Shows `text` in a message box captioned "Vornelt" with the type flags `type`, owned by the game window when
/// there is one; from a thread other than the window's, ownerless and topmost. The button pressed is not returned.
/// Never throws.
VORNELT_API void show_message_box_raw(unsigned type, const char *text) noexcept;

/// Formats printf-style (at most 255 characters are kept) and shows the result in an error box.
template <typename T>
void show_error_box(const char *format, T argument) noexcept;

extern template VORNELT_API void show_error_box<const char *>(const char *format, const char *argument) noexcept;
extern template VORNELT_API void show_error_box<char *>(const char *format, char *argument) noexcept;

} // namespace Vornelt
