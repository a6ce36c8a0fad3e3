/*
 * Holds ini settings as a list of key and value pairs and gives them back as text, booleans or
 * numbers. Loading runs a stream through IniGrammar::read_entries, converts each value from UTF-8
 * to the ANSI code page and stores it through set_value. The getters build on get_value and return
 * an empty result for an absent key. Content that cannot be used is not reported to the caller: an
 * error box is shown and the process ends.
 */
#include <vornelt/ini.hpp>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

#include <vornelt/logger.hpp>

#include "core/ini_grammar.hpp"
#include "core/text_encoding.hpp"

namespace Vornelt::Config {

namespace {

constexpr int exit_unreadable = 1;
constexpr int exit_bad_content = 136;

// Marks a character that the ANSI code page cannot hold.
constexpr char no_ansi_form = '\x06';

[[noreturn]] void end_with_error_box(const char *text, int exit_code) {
    show_error_box("%s", text);
    std::exit(exit_code);
}

[[noreturn]] void end_with_error_box(const std::string &text, int exit_code) {
    end_with_error_box(text.c_str(), exit_code);
}

// The value converted from UTF-8 to the ANSI code page; ends the process when it cannot be.
std::string ansi_value(const std::string &key, std::string_view value) {
    auto wide = TextEncoding::decode(value, TextEncoding::utf8_code_page);
    if(!wide) {
        end_with_error_box("Failed to decode value of '" + key +
                               "' in INI file.\n\nMake sure the file is encoded using UTF-8.",
                           exit_bad_content);
    }
    // Either sign of loss is enough to refuse the value: the cleared flag or the marker in the
    // output. The marker stays in the text shown, at the place of the character that was lost.
    bool complete = true;
    std::string ansi = TextEncoding::encode(*wide, TextEncoding::ansi_code_page, no_ansi_form, complete);
    if(!complete || ansi.find(no_ansi_form) != std::string::npos) {
        end_with_error_box("Invalid character in the value of '" + key + "' in INI file:\n\n" + ansi +
                               "\n\nOnly characters your system can encode in ANSI are valid.",
                           exit_bad_content);
    }
    return ansi;
}

template <typename... Args>
[[noreturn]] void end_with_bad_number(const char *format, Args... arguments) {
    // A longer message is cut to 511 characters and the terminating NUL, so a very long value
    // cannot overrun the buffer.
    char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof(text), format, arguments...);
#pragma GCC diagnostic pop
    end_with_error_box(text, exit_bad_content);
}

// Binary mode leaves CR LF line ends as they are; IniGrammar::line_content cuts each line at its
// CR. A null path is replaced by an empty one.
std::ifstream open_for_reading(const char *path) {
    return std::ifstream(TextEncoding::path_from(path != nullptr ? path : "", TextEncoding::ansi_code_page),
                         std::ios::in | std::ios::binary);
}

} // namespace

Ini::Ini() = default;

// A file that cannot be opened ends the process, so a caller for whom the file is optional has to
// test for it first, as get_drovane_ini does.
Ini::Ini(const char *path) {
    std::ifstream file = open_for_reading(path);
    load_from_stream(file);
}

Ini::Ini(std::istream &stream) {
    load_from_stream(stream);
}

Ini::Ini(const Ini &other) = default;
Ini::Ini(Ini &&other) noexcept = default;
Ini &Ini::operator=(const Ini &other) = default;
Ini &Ini::operator=(Ini &&other) noexcept = default;
Ini::~Ini() = default;

void Ini::load_from_stream(std::istream &stream) {
    if(!stream.good()) {
        end_with_error_box("INI file could not be opened.\n\nMake sure it exists and you have permission to it.",
                           exit_unreadable);
    }
    // Entries are stored while reading goes on, so the last of several equal keys wins: "[a]",
    // "x=1", "x=2" leaves a.x as "2". The value is converted before the key is moved from, because
    // the error box needs the key.
    auto bad_line = IniGrammar::read_entries(stream, [this](std::string key, std::string_view value) {
        std::string converted = ansi_value(key, value);
        set_value({std::move(key), std::move(converted)});
    });
    if(bad_line) {
        char text[1024];
        std::snprintf(text, sizeof(text), "INI file error (line #%zu):\n\n%s\n\nThis line could not be parsed.\n",
                      bad_line->number, bad_line->text.c_str());
        end_with_error_box(text, exit_bad_content);
    }
}

// Compares keys byte for byte, so case matters. The pointer refers to the stored string; do not
// keep it across a change to this object.
const char *Ini::get_value(const char *key) const {
    if(key == nullptr) {
        return nullptr;
    }
    std::string_view wanted(key);
    for(const auto &[entry_key, value] : entries_) {
        if(entry_key == wanted) {
            return value.c_str();
        }
    }
    return nullptr;
}

std::optional<std::string> Ini::get_value_string(const char *key) const {
    const char *value = get_value(key);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Empty only for an absent key. A value that is present but not "1" or "true", such as "yes",
// gives false.
std::optional<bool> Ini::get_value_bool(const char *key) const {
    const char *value = get_value(key);
    if(value == nullptr) {
        return std::nullopt;
    }
    return IniGrammar::read_bool(value);
}

std::optional<double> Ini::get_value_float(const char *key) const {
    const char *value = get_value(key);
    if(value == nullptr) {
        return std::nullopt;
    }
    auto number = IniGrammar::read_real(value);
    if(!number) {
        end_with_bad_number("%s (=> %s) is not a valid real number", key, value);
    }
    return number;
}

// Trailing text is accepted, so "12abc" gives 12. On Windows long has 32 bits, so "3000000000" is
// out of range and ends the process.
std::optional<long> Ini::get_value_long(const char *key) const {
    const char *value = get_value(key);
    if(value == nullptr) {
        return std::nullopt;
    }
    auto number = IniGrammar::read_long(value);
    if(!number) {
        end_with_bad_number("%s (=> %s) is not a valid integer or is out of range (%li - %li)", key, value,
                            static_cast<long>(LONG_MIN), static_cast<long>(LONG_MAX));
    }
    return number;
}

std::optional<std::uint64_t> Ini::get_value_size(const char *key) const {
    const char *value = get_value(key);
    if(value == nullptr) {
        return std::nullopt;
    }
    auto number = IniGrammar::read_size(value);
    if(!number) {
        end_with_bad_number("%s (=> %s) is not a valid integer or is out of range (0 - %llu)", key, value,
                            static_cast<unsigned long long>(ULLONG_MAX));
    }
    return number;
}

void Ini::set_value(const char *key, const char *value) {
    if(key == nullptr || value == nullptr) {
        return;
    }
    set_value({key, value});
}

// Keeps keys unique, which the lookups and delete_value rely on. A replaced value stays at its old
// place in the list; a new key goes to the end.
void Ini::set_value(std::pair<std::string, std::string> entry) {
    for(auto &[key, value] : entries_) {
        if(key == entry.first) {
            value = std::move(entry.second);
            return;
        }
    }
    entries_.push_back(std::move(entry));
}

void Ini::delete_value(const char *key) {
    if(key == nullptr) {
        return;
    }
    std::string_view wanted(key);
    for(auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if(entry->first == wanted) {
            // Erasing invalidates the iterator, so the loop must be left at once; with unique keys
            // there is nothing more to find.
            entries_.erase(entry);
            return;
        }
    }
}

Ini get_drovane_ini() {
    // Built on the first call and kept, so later changes to the file are not seen. Callers get a
    // copy and cannot alter the shared one.
    static const Ini reading = [] {
        std::error_code error;
        if(std::filesystem::exists(std::filesystem::path(L"drovane.ini"), error)) {
            return Ini("drovane.ini");
        }
        return Ini(); // a missing file, or one whose state cannot be determined
    }();
    return reading;
}

} // namespace Vornelt::Config
