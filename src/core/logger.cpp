/*
 * Collects log text piece by piece and writes finished lines to the game console, the process
 * console and a file. Each stream writes into a pending line of its own for the current thread;
 * endl_impl takes that text, clears it and passes it to the write functions. Two locks split the
 * work: one guards the store of pending lines, output_mutex_ guards the outputs and the file
 * settings. The write functions take no lock themselves, so their callers must hold output_mutex_.
 */
#include <vornelt/logger.hpp>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fmt/chrono.h>

#include <vornelt/engine/core.hpp>
#include <vornelt/plugins/dll_plugin.hpp>

#include "core/console_host.hpp"
#include "core/side.hpp"

namespace Vornelt {

Logger logger("Vornelt");

namespace {

using LogLevel = Logger::LogLevel;

// The values that tell the five streams apart.
struct StreamLook {
    const char *name;
    fmt::text_style style;
    Engine::ColorARGB ingame_color;
};

// Rows are picked by the numeric level, so their order must follow LogLevel, and the level is not
// checked here. The table is a function static because the global logger above asks for it while
// it is being constructed.
const StreamLook &look_of(LogLevel level) {
    static const StreamLook looks[] = {
        {"DEBUG", fmt::fg(fmt::rgb(0xD3D3D3)), {0.65F, 1.0F, 1.0F, 1.0F}},
        {"INFO", fmt::fg(fmt::rgb(0x20B2AA)), {1.0F, 1.0F, 1.0F, 1.0F}},
        {"WARN", fmt::fg(fmt::rgb(0xFFFF00)), {1.0F, 1.0F, 1.0F, 0.125F}},
        {"ERROR", fmt::fg(fmt::rgb(0xFF0000)), {1.0F, 1.0F, 0.25F, 0.25F}},
        {"FATAL", fmt::fg(fmt::rgb(0xFF0000)) | fmt::emphasis::bold, {1.0F, 1.0F, 0.35F, 0.35F}},
    };
    return looks[static_cast<std::size_t>(level)];
}

// Levels outside the table get white instead of a read past its end.
Engine::ColorARGB ingame_color_of(LogLevel level) {
    auto index = static_cast<std::int32_t>(level);
    if(index < 0 || index > 4) {
        return {1.0F, 1.0F, 1.0F, 1.0F};
    }
    return look_of(level).ingame_color;
}

// `owner` may still be under construction, as in Logger's constructor; the stream only stores the
// pointer.
Logger::LoggerStream make_stream(LogLevel level, Logger *owner) {
    const StreamLook &look = look_of(level);
    return Logger::LoggerStream(level, look.name, look.style, owner);
}

// Each thread keeps its unfinished lines apart, keyed by the thread and the stream they are written into; a
// line lives here from its first write until it is ended. The store is never destroyed, so lines may still be
// written by exit-time destructors, and each line sits in a heap block of its own, so the owning thread writes
// into it without the lock while other threads add theirs.
struct PendingLines {
    using Key = std::pair<std::thread::id, std::uint64_t>;
    std::mutex mutex;
    std::map<Key, std::unique_ptr<std::ostringstream>> lines;
};

PendingLines &pending_lines() {
    static auto *lines = new PendingLines;
    return *lines;
}

// Initialised at compile time, so it already holds 1 when the global logger, defined above it,
// draws keys for its streams.
std::atomic<std::uint64_t> next_line_key = 1;

std::tm local_time_now() {
    return fmt::localtime(std::time(nullptr));
}

const fmt::text_style time_style = fmt::fg(fmt::rgb(0xADD8E6));
const fmt::text_style white_style = fmt::fg(fmt::rgb(0xFFFFFF));

} // namespace

// The format strings are filled by position: time, stream name, logger name and message for
// console and file, but only logger name and message in the game. A changed format must keep that
// order.
Logger::LoggerStream::LoggerStream(LogLevel level, std::string name, fmt::text_style style, Logger *logger)
    : level_(level), name_(std::move(name)), console_format_("\r{} {} [{}] {}\n"), file_format_("{} {} [{}] {}\n"),
      ingame_format_("[{}] {}\n"), style_(style), line_key_(next_line_key++), logger_(logger) {}

Logger::LoggerStream::LoggerStream(LoggerStream &&other) noexcept
    : level_(other.level_), name_(std::move(other.name_)), console_format_(std::move(other.console_format_)),
      file_format_(std::move(other.file_format_)), ingame_format_(std::move(other.ingame_format_)),
      style_(other.style_), line_key_(other.line_key_), logger_(other.logger_) {
    // The unfinished lines now belong to this stream through the key. The source needs a fresh
    // one, or its destructor would erase them and its later writes would mix with them.
    other.line_key_ = next_line_key++;
}

Logger::LoggerStream &Logger::LoggerStream::operator=(LoggerStream &&other) noexcept {
    // A self-move would otherwise drop the calling thread's unfinished line and change the key.
    if(this != &other) {
        clear_message();
        level_ = other.level_;
        name_ = std::move(other.name_);
        console_format_ = std::move(other.console_format_);
        file_format_ = std::move(other.file_format_);
        ingame_format_ = std::move(other.ingame_format_);
        style_ = other.style_;
        line_key_ = other.line_key_;
        logger_ = other.logger_;
        other.line_key_ = next_line_key++;
    }
    return *this;
}

Logger::LoggerStream::~LoggerStream() {
    // Unfinished lines of every thread go with the stream.
    PendingLines &pending = pending_lines();
    std::lock_guard lock(pending.mutex);
    std::erase_if(pending.lines, [this](const auto &line) { return line.first.second == line_key_; });
}

// The lock covers only the lookup. The returned stream is used without it, which works because map
// changes by other threads do not move the heap block. The reference must not be used after
// clear_message or the end of the line, as both destroy the block.
std::ostream &Logger::LoggerStream::buffer() {
    PendingLines &pending = pending_lines();
    std::lock_guard lock(pending.mutex);
    auto &line = pending.lines[{std::this_thread::get_id(), line_key_}];
    if(!line) {
        line = std::make_unique<std::ostringstream>();
    }
    return *line;
}

std::string Logger::LoggerStream::message() const {
    PendingLines &pending = pending_lines();
    std::lock_guard lock(pending.mutex);
    // Uses find rather than the index operator, so that asking for the text does not create a
    // pending line.
    auto line = pending.lines.find({std::this_thread::get_id(), line_key_});
    return line == pending.lines.end() ? std::string() : line->second->str();
}

void Logger::LoggerStream::clear_message() noexcept {
    PendingLines &pending = pending_lines();
    std::lock_guard lock(pending.mutex);
    pending.lines.erase({std::this_thread::get_id(), line_key_});
}

Logger::Logger(std::string name)
    : debug(make_stream(LogLevel::debug, this)), info(make_stream(LogLevel::info, this)),
      warning(make_stream(LogLevel::warning, this)), error(make_stream(LogLevel::error, this)),
      fatal(make_stream(LogLevel::fatal, this)), name_(std::move(name)) {}

Logger::~Logger() = default;

void Logger::endl_impl(HMODULE, LoggerStream &stream) {
    std::string message = stream.message();
    // Cleared before the mute check; otherwise the text of a muted debug line would stay and
    // appear in front of the next one.
    stream.clear_message();
    if(stream.level() == LogLevel::debug && mute_debug_) {
        return;
    }
    // Held over all three outputs, so lines from different threads come out whole and in the same
    // order everywhere.
    std::lock_guard lock(output_mutex_);
    if(get_vornelt_side() == side_client) {
        write_ingame(stream, message);
    }
    if(is_console_host()) {
        write_console(stream, message);
    }
    write_file(stream, message);
}

// Unlike endl_impl, the three print functions write to one output, leave the pending line in place
// and check neither the side, the console host nor debug muting.
void Logger::print_ingame(LoggerStream &stream) {
    std::lock_guard lock(output_mutex_);
    write_ingame(stream, stream.message());
}

void Logger::print_console(LoggerStream &stream) {
    std::lock_guard lock(output_mutex_);
    write_console(stream, stream.message());
}

void Logger::print_file(LoggerStream &stream) {
    std::lock_guard lock(output_mutex_);
    write_file(stream, stream.message());
}

void Logger::write_ingame(const LoggerStream &stream, const std::string &message) {
    if(mute_ingame_ || message.empty()) {
        return;
    }
    // With the default format the global logger's message "ready" becomes "[Vornelt] ready" and a
    // line feed.
    Engine::console_print(fmt::format(fmt::runtime(stream.ingame_format()), name_, message),
                          ingame_color_of(stream.level()));
}

void Logger::write_console(const LoggerStream &stream, const std::string &message) {
    std::string line;
    if(message.empty()) {
        // An empty message gives a bare line feed here, without time or names, while the other two
        // outputs skip it.
        line = "\n";
    }
    else {
        std::string time = fmt::format("{:%H:%M:%S}", local_time_now());
        line = fmt::format(fmt::runtime(stream.console_format()), fmt::styled(time, time_style),
                           fmt::styled(stream.name(), stream.style()), fmt::styled(name_, white_style),
                           fmt::styled(message, white_style));
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void Logger::write_file(const LoggerStream &stream, const std::string &message) {
    if(!file_.is_open() || message.empty()) {
        return;
    }
    std::string time = fmt::format("{:%Y-%m-%d %H:%M:%S}", local_time_now());
    file_ << fmt::format(fmt::runtime(stream.file_format()), time, stream.name(), name_, message);
    // Flushed for each line, so the last messages are in the file even when the process ends
    // through std::terminate, which does not flush open streams.
    file_.flush();
}

// A plugin's path is checked before anything is changed, so a refused path leaves the current log
// file in use. The framework's own module skips this check.
void Logger::set_file_impl(HMODULE caller, std::filesystem::path path, bool append) {
    if(caller != get_vornelt_module()) {
        if(Plugins::Plugin *plugin = Plugins::get_dll_plugin(caller)) {
            if(!plugin->path_is_valid(path)) {
                throw std::runtime_error("Invalid file path");
            }
            plugin->init_data_directory();
        }
    }

    std::lock_guard lock(output_mutex_);
    file_path_ = path;
    append_ = append;
    // A file set before is closed first, so the new one opens whatever the old one was.
    if(file_.is_open()) {
        file_.close();
    }
    // Drops error bits left by earlier writes or a failed open.
    file_.clear();
    file_.open(path, append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    if(!file_.is_open()) {
        // The previous file is already closed and file_path_ already names the new one, so after
        // this throw write_file skips its output until another call succeeds.
        throw std::runtime_error("Failed to create/open file");
    }
}

std::string Logger::name() const {
    return name_;
}

void Logger::mute_ingame(bool mute) noexcept {
    mute_ingame_ = mute;
}

bool Logger::mute_ingame() const noexcept {
    return mute_ingame_;
}

void Logger::mute_debug(bool mute) noexcept {
    mute_debug_ = mute;
}

bool Logger::mute_debug() const noexcept {
    return mute_debug_;
}

// With try_lock and unlock this lets a Logger be used with std::lock_guard and its like. The
// output functions here do not take mutex_, so holding it keeps out only code that locks the
// logger too.
void Logger::lock() {
    mutex_.lock();
}

bool Logger::try_lock() {
    return mutex_.try_lock();
}

void Logger::unlock() {
    mutex_.unlock();
}

} // namespace Vornelt
