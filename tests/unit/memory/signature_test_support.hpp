// What the signature tests share: the fixture code they search for, the framework's log lines and
// the message boxes, both recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <vornelt/engine/types.hpp>

#include "engine/console_sink.hpp"
#include "message_box_recorder.hpp"
#include "standin_runner.hpp"
#include "transcript.hpp"

extern "C" {
extern std::byte fixture_signature_code[];  // 17 bytes, once in this executable's code
extern std::byte fixture_signature_twice[]; // 7 bytes, twice in a row
}

namespace VorneltTest {

constexpr std::int16_t W = -1;

inline const std::int16_t code_pattern[] = {0xB8, 0x11, 0xDE, 0xC0, 0x5E, 0x8B, 0x0D, 0x44, 0x33,
                                            0x22, 0x11, 0x3D, 0x77, 0x66, 0x55, 0x44, 0xC3};
inline const std::int16_t code_pattern_with_wildcards[] = {0xB8, W, W, W, W, 0x8B, 0x0D, 0x44, 0x33};
inline const std::int16_t twice_pattern[] = {0xB9, 0x7A, 0xB1, 0xE5, 0x0C, 0x90, 0xC3};
inline const std::int16_t absent_pattern[] = {0x5A, 0x17, 0xC0, 0xDE, 0x00, 0xFF, 0x13, 0x37, 0xAB, 0xCD, 0xEF, 0x01};

/// A log line of the framework's main logger, with the name of its level.
struct LogLine {
    std::string level;
    std::string message;
    bool operator==(const LogLine &) const = default;
};

inline std::ostream &operator<<(std::ostream &stream, const LogLine &line) {
    return stream << line.level << " " << line.message;
}

inline std::vector<LogLine> log_lines;

/// Records the main logger's lines as the game console receives them: "[Vornelt] message\n" in the
/// level's colour.
inline void record_log_line(const std::string &text, const Vornelt::Engine::ColorARGB &color) noexcept {
    try {
        const char *level = color.alpha < 1.0F  ? "DEBUG"
                            : color.blue < 0.2F ? "WARN"
                            : color.blue < 0.3F ? "ERROR"
                            : color.blue < 0.4F ? "FATAL"
                                                : "INFO";
        std::string message = text;
        const std::string prefix = "[Vornelt] ";
        if(message.starts_with(prefix)) {
            message.erase(0, prefix.size());
        }
        if(message.ends_with('\n')) {
            message.pop_back();
        }
        log_lines.push_back({level, message});
    }
    catch(...) {
    }
}

/// Records the log lines and the message boxes of each test.
class SignatureTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        transcript_path_ = fresh_test_directory("-signature-message-boxes") / "transcript.txt";
        ASSERT_TRUE(Standin::open_transcript(transcript_path_.c_str()));
        ASSERT_TRUE(Standin::install_message_box_recorder());
    }
    static void TearDownTestSuite() { Standin::close_transcript(); }

    void SetUp() override {
        boxes_seen_ = read_text_file(transcript_path_).size();
        log_lines.clear();
        previous_sink_ = Vornelt::Engine::set_console_sink(record_log_line);
    }
    void TearDown() override { Vornelt::Engine::set_console_sink(previous_sink_); }

    /// The message boxes shown since the test began, one transcript line each.
    static std::string new_boxes() { return read_text_file(transcript_path_).substr(boxes_seen_); }

    static std::string invalid_signature_boxes(int count) {
        std::string boxes;
        for(int box = 0; box < count; ++box) {
            boxes += "messagebox owner=none caption=\"\" flags=0x0 text=\"Invalid signature\"\n";
        }
        return boxes;
    }

    static inline std::filesystem::path transcript_path_;
    static inline std::size_t boxes_seen_ = 0;
    Vornelt::Engine::ConsoleSink previous_sink_ = nullptr;
};

} // namespace VorneltTest
