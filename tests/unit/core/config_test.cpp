// The JSON settings store: dotted keys, the read and write walks, the files on disk, and saves that fail.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <vornelt/config.hpp>

#include "core/settings_files.hpp"
#include "engine/console_sink.hpp"
#include "standin_runner.hpp"

namespace Engine = Vornelt::Engine;
namespace Settings = Vornelt::Config;
using Settings::Config;
using VorneltTest::read_text_file;

namespace {

void write_file(const std::filesystem::path &path, const std::string &bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A settings file with the given content, in a fresh folder of the running test.
Config config_holding(const std::string &json) {
    auto path = VorneltTest::fresh_test_directory() / "settings.json";
    write_file(path, json);
    return Config(path, false);
}

// What an operation gave: its result, "empty", or the error it threw ("error 302" for the JSON library's).
template <typename T>
std::string outcome(const std::function<std::optional<T>()> &operation) {
    try {
        auto result = operation();
        if(!result) {
            return "empty";
        }
        return nlohmann::json(*result).dump();
    }
    catch(const nlohmann::json::exception &error) {
        return "error " + std::to_string(error.id);
    }
    catch(const std::runtime_error &error) {
        return error.what();
    }
}

std::string outcome_of(const std::function<void()> &operation) {
    return outcome<bool>([&] {
        operation();
        return std::optional<bool>(true);
    });
}

// The document as the store would save it, on one line.
std::string document_of(const Config &config) {
    auto copy = config;
    copy.save();
    return nlohmann::json::parse(read_text_file(copy.path())).dump();
}

} // namespace

TEST(SettingsKeys, SplitAtEveryDot) {
    using Parts = std::vector<std::string>;
    struct Case {
        const char *key;
        Parts parts;
    } cases[] = {
        {"a.b.c", {"a", "b", "c"}},
        {"a..b", {"a", "", "b"}},
        {"a.", {"a", ""}},
        {"", {""}},
        {".", {"", ""}},
        {" a . b", {" a ", " b"}},
        {"loading_screen.enable", {"loading_screen", "enable"}},
    };
    for(const auto &[key, parts] : cases) {
        EXPECT_EQ(Config::split_key(key), parts) << key;
    }
}

TEST(SettingsStore, ReadsByDottedKey) {
    Config config = config_holding(R"({"a": {"b": null, "n": 5, "t": true, "s": "text", "o": {"x": 1},
                                       "arr": [1, 2], "u": 4294967295},
                                       "x": "str", "": {"": {"e": "empty names"}}})");
    struct Case {
        const char *key;
        bool exists;
        const char *string;  // get
        const char *as_bool; // get<bool>
        const char *as_int;  // get<int>
        const char *as_text; // get<std::string>
    } cases[] = {
        {"a.b", true, "empty", "error 302", "error 302", "error 302"},
        {"a.n", true, "empty", "error 302", "5", "error 302"},
        {"a.t", true, "empty", "true", "1", "error 302"},
        {"a.s", true, "\"text\"", "error 302", "error 302", "\"text\""},
        {"a.o", true, "empty", "empty", "empty", "empty"},
        {"a.arr", true, "empty", "empty", "empty", "empty"},
        {"a.arr.0", false, "empty", "empty", "empty", "empty"},
        {"a.missing", false, "empty", "empty", "empty", "empty"},
        {"x.y", false, "empty", "empty", "empty", "empty"},
        {"..e", true, "\"empty names\"", "error 302", "error 302", "\"empty names\""},
        {"A.n", false, "empty", "empty", "empty", "empty"},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(config.exists(c.key), c.exists);
        EXPECT_EQ(outcome<std::string>([&] { return config.get(c.key); }), c.string);
        EXPECT_EQ(outcome<bool>([&] { return config.get<bool>(c.key); }), c.as_bool);
        EXPECT_EQ(outcome<int>([&] { return config.get<int>(c.key); }), c.as_int);
        EXPECT_EQ(outcome<std::string>([&] { return config.get<std::string>(c.key); }), c.as_text);
    }
    EXPECT_EQ(config.get<unsigned int>("a.u"), 4294967295U);
}

TEST(SettingsStore, WritesByDottedKeyCreatingLevels) {
    struct Case {
        const char *document;
        std::function<void(Config &)> change;
        const char *result; // the error, or "done"
        const char *after;
    } cases[] = {
        {R"({})", [](Config &c) { c.set("a.b.c", "x"); }, "done", R"({"a":{"b":{"c":"x"}}})"},
        {R"({"a":{"b":1}})", [](Config &c) { c.set("a.c", "x"); }, "done", R"({"a":{"b":1,"c":"x"}})"},
        {R"({"a":{"b":1}})", [](Config &c) { c.set("a", "x"); }, "done", R"({"a":"x"})"},
        {R"({"a":"text"})", [](Config &c) { c.set("a.b", "x"); }, "error 305", R"({"a":"text"})"},
        {R"({"k":[1]})", [](Config &c) { c.set("n.m.k.z", "x"); }, "done", R"({"k":[1],"n":{"m":{"k":{"z":"x"}}}})"},
        {R"({"k":[1]})", [](Config &c) { c.set("new.k.z", "x"); }, "done", R"({"k":[1],"new":{"k":{"z":"x"}}})"},
        {R"({"n":{"k":5}})", [](Config &c) { c.set("n.new.more", "x"); }, "done",
         R"({"n":{"k":5,"new":{"more":"x"}}})"},
        {R"({"n":{"k":5}})", [](Config &c) { c.set("n.fresh.k.z", "x"); }, "done",
         R"({"n":{"fresh":{"k":{"z":"x"}},"k":5}})"},
        {R"({"a":{"n":5}})", [](Config &c) { c.set("a.n.z", "x"); }, "error 305", R"({"a":{"n":5}})"},
        {R"({"a":{}})", [](Config &c) { c.set("a.b.c", "x"); }, "done", R"({"a":{"b":{"c":"x"}}})"},
        {R"(null)", [](Config &c) { c.set("a", "x"); }, "done", R"({"a":"x"})"},
        {R"(5)", [](Config &c) { c.set("a", "x"); }, "error 305", R"(5)"},
        {R"({})", [](Config &c) { c.set("a..b", "1"); }, "done", R"({"a":{"":{"b":"1"}}})"},
        {R"({})", [](Config &c) { c.set<bool>("loading_screen.enable", false); }, "done",
         R"({"loading_screen":{"enable":false}})"},
        {R"({"a":{"b":1}})", [](Config &c) { c.set<int>("a.b", -3); }, "done", R"({"a":{"b":-3}})"},
        {R"({"a":{"b":1}})", [](Config &c) { c.remove("a.b"); }, "done", R"({"a":{}})"},
        {R"({"a":{"b":1}})", [](Config &c) { c.remove("a.c"); }, "Key does not exist!", R"({"a":{"b":1}})"},
        {R"({"a":{"b":1}})", [](Config &c) { c.remove("x.b"); }, "Key does not exist!", R"({"a":{"b":1}})"},
        {R"({"a":"s"})", [](Config &c) { c.remove("a.b"); }, "Key does not exist!", R"({"a":"s"})"},
        {R"({"a":{"b":1},"c":2})", [](Config &c) { c.remove("c"); }, "done", R"({"a":{"b":1}})"},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.document);
        Config config = config_holding(c.document);
        EXPECT_EQ(outcome_of([&] { c.change(config); }), std::string(c.result) == "done" ? "true" : c.result);
        EXPECT_EQ(document_of(config), c.after);
    }
}

TEST(SettingsFiles, CreatedLoadedAndSaved) {
    auto directory = VorneltTest::fresh_test_directory();
    auto path = directory / "vornelt" / "config" / "settings.json";

    EXPECT_EQ(outcome_of([&] { Config(path, false); }), "Config file does not exist!");
    EXPECT_FALSE(std::filesystem::exists(path.parent_path()));

    Config created(path, true);
    EXPECT_EQ(read_text_file(path), "{}");

    write_file(path, "{\"z\": 1, \"a\": {\"y\": \"caf\xc3\xa9\", \"b\": [1, true]}}  and text after it");
    Config loaded(path, false);
    loaded.save();
    EXPECT_EQ(read_text_file(path), "{\r\n"
                                    "    \"a\": {\r\n"
                                    "        \"b\": [\r\n"
                                    "            1,\r\n"
                                    "            true\r\n"
                                    "        ],\r\n"
                                    "        \"y\": \"caf\xc3\xa9\"\r\n"
                                    "    },\r\n"
                                    "    \"z\": 1\r\n"
                                    "}");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    // A copy is a document of its own with the same path.
    Config copy = loaded;
    copy.set("z", "changed");
    EXPECT_EQ(loaded.get<int>("z"), 1);
    EXPECT_EQ(copy.path(), loaded.path());

    // A folder where the file should be cannot be read.
    std::filesystem::create_directories(directory / "folder.json");
    EXPECT_EQ(outcome_of([&] { Config(directory / "folder.json", true); }), "Failed to load config file!");

    // Not JSON: the library's parse error, the file left as it is.
    write_file(directory / "bad.json", "{\"a\": ");
    EXPECT_EQ(outcome_of([&] { Config(directory / "bad.json", false); }), "error 101");
    EXPECT_EQ(read_text_file(directory / "bad.json"), "{\"a\": ");
}

TEST(SettingsFiles, ASaveThatFailsLeavesTheOldFileByteForByte) {
    auto path = VorneltTest::fresh_test_directory() / "settings.json";
    const std::string old_bytes = "{ \"kept\" : \"exactly\" ,\n \"as\": [\"written\"] }";
    write_file(path, old_bytes);
    Config config(path, false);
    config.set("new.value", "not on disk");

    // The new text is written in full beside the file, and putting it in place fails: another program holds
    // the file open.
    HANDLE holder =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(outcome_of([&] { config.save(); }), "Failed to save config file!");
    CloseHandle(holder);
    EXPECT_EQ(read_text_file(path), old_bytes);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    // A string that is not UTF-8 (ANSI text typed in the console) fails before the file is touched.
    config.set("ansi", "caf\xe9");
    EXPECT_EQ(outcome_of([&] { config.save(); }), "error 316");
    EXPECT_EQ(read_text_file(path), old_bytes);

    config.remove("ansi");
    config.save();
    EXPECT_EQ(Config(path, false).get("new.value"), "not on disk");
}

namespace {

std::vector<std::string> logged_lines;
void record_line(const std::string &text, const Engine::ColorARGB &) noexcept {
    logged_lines.push_back(text);
}

} // namespace

TEST(SettingsFiles, AMalformedFileIsMovedAsideAndReplacedByAnEmptyOne) {
    auto directory = VorneltTest::fresh_test_directory();
    auto path = directory / "settings.json";
    auto previous = Engine::set_console_sink(record_line);
    logged_lines.clear();

    for(const std::string &content : {std::string(""), std::string("{\"unfinished\": [1, 2"), std::string("\xff{}")}) {
        SCOPED_TRACE(content);
        write_file(path, content);
        Config config = Settings::open_settings_file(path);
        EXPECT_EQ(document_of(config), "{}");
        EXPECT_EQ(read_text_file(path), "{}");
    }
    Engine::set_console_sink(previous);

    // What the user wrote is kept, never overwritten by a later bad file.
    EXPECT_EQ(read_text_file(directory / "settings.json.bad"), "");
    EXPECT_EQ(read_text_file(directory / "settings.json.bad.2"), "{\"unfinished\": [1, 2");
    EXPECT_EQ(read_text_file(directory / "settings.json.bad.3"), "\xff{}");
    ASSERT_EQ(logged_lines.size(), 3U);
    EXPECT_THAT(logged_lines[0], testing::StartsWith("[Vornelt] Config file "));
    EXPECT_THAT(logged_lines[0], testing::HasSubstr("settings.json is not valid JSON"));
    EXPECT_THAT(logged_lines[0], testing::HasSubstr("moved to "));
    EXPECT_THAT(logged_lines[0], testing::HasSubstr("settings.json.bad\n"));

    // A good file is opened as it is.
    write_file(path, R"({"a": 1})");
    EXPECT_EQ(Settings::open_settings_file(path).get<int>("a"), 1);
}

TEST(SettingsFiles, JsonThatCannotHoldSettingsIsMovedAsideLikeMalformedText) {
    struct Case {
        const char *content;
        const char *reason; // empty: opened as it is
    };
    const Case cases[] = {
        {"[1,2]", "holds a JSON array, not an object"},
        {"\"text\"", "holds a JSON string, not an object"},
        {"5", "holds a JSON number, not an object"},
        {R"({"commands": [1]})", "holds a JSON array as \"commands\", not an object"},
        {R"({"commands": "x"})", "holds a JSON string as \"commands\", not an object"},
        {R"({"commands": null, "other": [1]})", ""},
        {"null", ""},
    };
    auto previous = Engine::set_console_sink(record_line);
    for(const Case &c : cases) {
        SCOPED_TRACE(c.content);
        auto directory = VorneltTest::fresh_test_directory();
        auto path = directory / "settings.json";
        write_file(path, c.content);
        logged_lines.clear();
        Config config = Settings::open_settings_file(path);
        // Whatever the file held, the arguments of a command can be saved now.
        config.set("commands.debug_tick_event", "true");
        EXPECT_NO_THROW(config.save());
        if(*c.reason == '\0') {
            EXPECT_TRUE(logged_lines.empty());
            EXPECT_FALSE(std::filesystem::exists(directory / "settings.json.bad"));
            continue;
        }
        EXPECT_EQ(read_text_file(directory / "settings.json.bad"), c.content);
        ASSERT_EQ(logged_lines.size(), 1U);
        EXPECT_THAT(logged_lines[0],
                    testing::HasSubstr(std::string("settings.json ") + c.reason + "; it was moved to "));
    }
    Engine::set_console_sink(previous);
}

namespace {

// `depth` arrays, one inside the other, around `inside`.
std::string nested_arrays(std::size_t depth, const std::string &inside = "") {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

// The start of an object that holds `count` empty objects ("o0" to "oN"), left open for more members.
std::string sibling_objects(std::size_t count) {
    std::string text = "{";
    for(std::size_t i = 0; i < count; i++) {
        text += (i == 0 ? "\"o" : ", \"o") + std::to_string(i) + "\": {}";
    }
    return text;
}

} // namespace

// A document nested deeper than any settings need is refused as text that is not JSON is, before anything
// walks it recursively: copying or saving 200,000 nested arrays runs out of stack.
TEST(SettingsFiles, ADocumentNestedTooDeeplyIsRefusedLikeOneThatIsNotJson) {
    struct Case {
        std::string content;
        std::string outcome; // the value of "pause_button", or the error
    };
    const std::string objects_513 = [] {
        std::string text;
        for(int i = 0; i < 512; i++) {
            text += "{\"a\": ";
        }
        return "{\"pause_button\": 3, \"a\": " + text + "1" + std::string(512, '}') + "}";
    }();
    const Case cases[] = {
        // The top level counts as one: 512 levels load, 513 do not.
        {"{\"pause_button\": 3, \"a\": " + nested_arrays(511, "1") + "}", "3"},
        {"{\"pause_button\": 3, \"a\": " + nested_arrays(512, "1") + "}", "error 101"},
        {objects_513, "error 101"},
        // The depth is that of one path through the document, not a sum over its members.
        {"{\"a\": " + nested_arrays(511) + ", \"b\": " + nested_arrays(511) + ", \"pause_button\": 3}", "3"},
        {sibling_objects(601) + ", \"pause_button\": 3}", "3"},
        {nested_arrays(300, "1, " + nested_arrays(212)), "empty"},
        // Text after the document is not read, however deep.
        {"{\"pause_button\": 3} " + nested_arrays(1000), "3"},
        {"{\"pause_button\": 3, \"a\": " + nested_arrays(200000) + "}", "error 101"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.content.substr(0, 60));
        EXPECT_EQ(outcome<int>([&] {
                      const Config loaded = config_holding(c.content);
                      // A copy walks the whole document.
                      const Config copy = loaded; // NOLINT(performance-unnecessary-copy-initialization)
                      return copy.get<int>("pause_button");
                  }),
                  c.outcome);
    }

    // The main settings and a plugin's settings file are moved aside and replaced, as for any text that
    // is not JSON.
    auto directory = VorneltTest::fresh_test_directory();
    auto path = directory / "settings.json";
    const std::string deep = nested_arrays(200000);
    write_file(path, deep);
    auto previous = Engine::set_console_sink(record_line);
    logged_lines.clear();
    Config config = Settings::open_settings_file(path);
    Engine::set_console_sink(previous);
    EXPECT_EQ(document_of(config), "{}");
    EXPECT_EQ(read_text_file(directory / "settings.json.bad"), deep);
    ASSERT_EQ(logged_lines.size(), 1U);
    EXPECT_THAT(logged_lines[0], testing::HasSubstr("settings.json is not valid JSON ([json.exception.parse_error.101] "
                                                    "parse error: arrays and objects nested deeper than 512 levels)"));
}

// Whatever the JSON library refuses, after reading the syntax or before, is refused as text that is not JSON
// is: the main settings and a plugin's settings file are moved aside and replaced.
TEST(SettingsFiles, EveryDocumentTheLibraryRefusesIsMovedAsideLikeTextThatIsNotJson) {
    struct Case {
        std::string content;
        int error;           // the library's exception, as the store throws it
        std::string refusal; // its text
    };
    const Case cases[] = {
        {R"({"x": 1e400})", 406, "[json.exception.out_of_range.406] number overflow parsing '1e400'"},
        {R"({"a": {"b": [1, -1e400]}})", 406, "[json.exception.out_of_range.406] number overflow parsing '-1e400'"},
        {"1e999999", 406, "[json.exception.out_of_range.406] number overflow parsing '1e999999'"},
        {"{\"a\": " + nested_arrays(512) + "}", 101,
         "[json.exception.parse_error.101] parse error: arrays and objects nested deeper than 512 levels"},
        {R"({"a": 1,})", 101,
         "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error while parsing object key - "
         "unexpected '}'; expected string literal"},
    };
    auto previous = Engine::set_console_sink(record_line);
    for(const Case &c : cases) {
        SCOPED_TRACE(c.content.substr(0, 60));
        EXPECT_EQ(outcome_of([&] { config_holding(c.content); }), "error " + std::to_string(c.error));

        auto directory = VorneltTest::fresh_test_directory();
        auto path = directory / "settings.json";
        write_file(path, c.content);
        logged_lines.clear();
        std::optional<Config> config;
        EXPECT_NO_THROW(config.emplace(Settings::open_settings_file(path)));
        if(!config) {
            continue;
        }
        config->set("commands.debug_tick_event", "true");
        EXPECT_NO_THROW(config->save());
        EXPECT_EQ(document_of(Config(path, false)), R"({"commands":{"debug_tick_event":"true"}})");
        EXPECT_EQ(read_text_file(directory / "settings.json.bad"), c.content);
        EXPECT_THAT(logged_lines, testing::ElementsAre(testing::HasSubstr("settings.json is not valid JSON (" +
                                                                          c.refusal + "); it was moved to ")));
    }
    Engine::set_console_sink(previous);

    // The numbers of a double's range load, and what follows the document is not read.
    EXPECT_EQ(config_holding(R"({"x": 1e308, "y": -1e-400})").get<double>("x"), 1e308);
    EXPECT_EQ(config_holding(R"({"x": 1} 1e400)").get<int>("x"), 1);
}

TEST(GamepadProfiles, NamesThatLeaveTheFolderAreRefused) {
    struct Case {
        std::string name;
        bool plain;
    } cases[] = {
        {"xbox", true},
        {"my pad (v2)", true},
        {"caf\xc3\xa9", true},
        {"", true},
        {"a.b", true},
        {"../settings", false},
        {"..", false},
        {"a..b", false},
        {"sub/pad", false},
        {"sub\\pad", false},
        {"C:pad", false},
        {"\\\\server\\share", false},
        {std::string("pad\0../x", 8), false},
        // Device names open the device, in any case and whatever extension follows.
        {"NUL", false},
        {"con", false},
        {"Aux.json", false},
        {"prn ", false},
        {"COM1", false},
        {"lpt9.x", false},
        {"com\xc2\xb9", false},
        {"COM0", true},
        {"COM10", true},
        {"console", true},
        {"nul_pad", true},
    };
    for(const auto &[name, plain] : cases) {
        EXPECT_EQ(Settings::is_plain_profile_name(name), plain) << name;
    }
}
