#include <vornelt/config.hpp>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>

#include "core/file_replace.hpp"
#include "core/text_encoding.hpp"

namespace Vornelt::Config {

namespace {

// The JSON text with each line break stored as CR LF, as a Windows text file has it.
std::string with_crlf_line_ends(const std::string &text) {
    std::string stored;
    stored.reserve(text.size() + text.size() / 8);
    for(char c : text) {
        if(c == '\n') {
            stored += '\r';
        }
        stored += c;
    }
    return stored;
}

/// A path as a log line shows it.
std::string printable(const std::filesystem::path &path) {
    bool complete = true;
    return TextEncoding::log_safe_text(
        TextEncoding::encode(path.wstring(), TextEncoding::utf8_code_page, '?', complete));
}

/// Why a settings document cannot take the framework's saved command arguments ("commands.<name>"),
/// which every autosave would then fail to store; empty when it can. A null document becomes an object
/// at the first store, as does a null "commands".
std::string settings_fault(const nlohmann::json &document) {
    if(document.is_null()) {
        return {};
    }
    if(!document.is_object()) {
        return fmt::format("holds a JSON {}, not an object", document.type_name());
    }
    auto commands = document.find("commands");
    if(commands != document.end() && !commands->is_object() && !commands->is_null()) {
        return fmt::format("holds a JSON {} as \"commands\", not an object", commands->type_name());
    }
    return {};
}

/// The deepest nesting of arrays and objects that a settings document may have (the top level counts as
/// one). Real settings need a handful; a deeper document is refused as one that is not JSON is, before
/// anything that walks a document recursively (copies, saves) could run out of stack on it.
constexpr std::size_t settings_depth_limit = 512;

/// A reader of the JSON library's events that refuses a document whose arrays and objects nest deeper than
/// the limit, and every document that the library refuses, with the library's own exception.
class SettingsDepthCheck {
public:
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(nlohmann::json::number_integer_t) { return true; }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
    bool number_float(nlohmann::json::number_float_t, const nlohmann::json::string_t &) { return true; }
    bool string(nlohmann::json::string_t &) { return true; }
    bool binary(nlohmann::json::binary_t &) { return true; }
    bool key(nlohmann::json::string_t &) { return true; }
    bool start_object(std::size_t) { return enter(); }
    bool end_object() {
        depth_--;
        return true;
    }
    bool start_array(std::size_t) { return enter(); }
    bool end_array() {
        depth_--;
        return true;
    }
    /// Text that is not JSON, a number beyond the range of a double: whatever the library refuses is thrown
    /// as the library made it (a parse_error, an out_of_range).
    template <typename Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &refusal) {
        throw refusal;
    }

private:
    bool enter() {
        if(++depth_ > settings_depth_limit) {
            throw nlohmann::json::parse_error::create(
                101, 0, fmt::format("arrays and objects nested deeper than {} levels", settings_depth_limit), nullptr);
        }
        return true;
    }

    std::size_t depth_ = 0;
};

/// The first JSON document of a settings file; text after it is not read. Every file that the framework
/// reads as JSON is read here. Throws the JSON library's exception (a nlohmann::json::exception) when the
/// library refuses the document or it nests too deeply.
nlohmann::json read_settings_document(std::istream &file) {
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The text is checked through the library's event reader first, then read into a document by the
    // library as it reads any. (Its reader with a parse callback, which is given the depth, would do both
    // at once, but takes time that grows with the square of the objects that one array or object holds.)
    SettingsDepthCheck check;
    nlohmann::json::sax_parse(text, &check, nlohmann::json::input_format_t::json, false);
    std::istringstream checked(text);
    nlohmann::json document;
    checked >> document;
    return document;
}

} // namespace

Config::Config(std::filesystem::path path, bool create) : path_(std::move(path)) {
    std::error_code error;
    if(!create && !std::filesystem::exists(path_, error)) {
        throw std::runtime_error("Config file does not exist!");
    }
    create_file();
    load();
}

Config::~Config() = default;
Config::Config(const Config &other) = default;
Config::Config(Config &&other) noexcept = default;
Config &Config::operator=(const Config &other) = default;
Config &Config::operator=(Config &&other) noexcept = default;

void Config::create_file() {
    std::error_code error;
    if(std::filesystem::exists(path_, error)) {
        return;
    }
    if(path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path());
    }
    std::ofstream file(path_, std::ios::out | std::ios::trunc | std::ios::binary);
    if(!file.is_open()) {
        throw std::runtime_error("Failed to create config file!");
    }
    file << "{}";
}

void Config::load() {
    std::ifstream file(path_, std::ios::in | std::ios::binary);
    if(!file.is_open()) {
        throw std::runtime_error("Failed to load config file!");
    }
    document_ = read_settings_document(file);
}

void Config::save() {
    // Made in full before the file is touched: a string that is not UTF-8 fails here and the file stays.
    std::string text = document_.dump(4, ' ', false, nlohmann::json::error_handler_t::strict);
    if(!replace_file_contents(path_, with_crlf_line_ends(text))) {
        throw std::runtime_error("Failed to save config file!");
    }
}

std::vector<std::string> Config::split_key(std::string key) {
    std::vector<std::string> parts;
    std::string part;
    for(char c : key) {
        if(c == '.') {
            parts.push_back(std::move(part));
            part.clear();
        }
        else {
            part += c;
        }
    }
    parts.push_back(std::move(part));
    return parts;
}

const nlohmann::json *Config::find_value(std::string key) const {
    const nlohmann::json *value = &document_;
    for(const auto &part : split_key(std::move(key))) {
        if(!value->is_object()) {
            return nullptr;
        }
        auto member = value->find(part);
        if(member == value->end()) {
            return nullptr;
        }
        value = &*member;
    }
    return value;
}

nlohmann::json &Config::make_value(std::string key) {
    nlohmann::json *value = &document_;
    for(const auto &part : split_key(std::move(key))) {
        if(value->is_object()) {
            auto member = value->find(part);
            if(member != value->end()) {
                value = &*member;
                continue;
            }
        }
        // A null becomes an object here; a string, number, boolean or array throws type error 305.
        value = &((*value)[part] = nlohmann::json::object());
    }
    return *value;
}

bool Config::exists(std::string key) const {
    return find_value(std::move(key)) != nullptr;
}

std::optional<std::string> Config::get(std::string key) const {
    const nlohmann::json *value = find_value(std::move(key));
    if(value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

void Config::set(std::string key, std::string value) {
    make_value(std::move(key)) = std::move(value);
}

void Config::remove(std::string key) {
    auto parts = split_key(std::move(key));
    nlohmann::json *parent = &document_;
    for(std::size_t i = 0; i + 1 < parts.size(); i++) {
        auto member = parent->is_object() ? parent->find(parts[i]) : parent->end();
        if(!parent->is_object() || member == parent->end()) {
            throw std::runtime_error("Key does not exist!");
        }
        parent = &*member;
    }
    if(!parent->is_object() || !parent->contains(parts.back())) {
        throw std::runtime_error("Key does not exist!");
    }
    parent->erase(parts.back());
}

Config open_settings_file(const std::filesystem::path &path) {
    std::string fault;
    try {
        Config config(path, true);
        fault = settings_fault(config.document_);
        if(fault.empty()) {
            return config;
        }
    }
    catch(const nlohmann::json::exception &refusal) {
        fault = fmt::format("is not valid JSON ({})", refusal.what());
    }
    // What the user wrote is kept beside the new, empty file.
    auto aside = move_file_aside(path, L".bad");
    if(!aside) {
        logger.error.logger_stream_print_formatted("Config file {} {} and cannot be moved aside", printable(path),
                                                   fault);
        throw std::runtime_error("Failed to move malformed config file aside!");
    }
    logger.error.logger_stream_print_formatted("Config file {} {}; it was moved to {}", printable(path), fault,
                                               printable(*aside));
    return Config(path, true);
}

} // namespace Vornelt::Config
