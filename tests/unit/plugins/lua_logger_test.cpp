// The loggers of Lua plugins: their print functions, their files in the plugin's data directory, and
// their life with the Lua table that names them. Also the modules that every plugin state preloads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/text_encoding.hpp"
#include "lua_test_support.hpp"

namespace {

using Vornelt::Plugins::LuaPlugin;
using VorneltTest::expect_lua_error;
using VorneltTest::run_lua;
using Strings = std::vector<std::string>;

// Every test here drives the logger API from Lua source run in a real plugin state, then checks
// three sides: what the chunk returned, what the logger's file holds and what the framework's own
// log received.
class LuaLoggers : public VorneltTest::LuaPluginTest {
protected:
    // The script does nothing except succeed in its init, so any logger in the state was made by
    // the test itself. The name loggers.lua matters, because the expected warnings quote it.
    LuaPlugin &probe() {
        return initialised("loggers.lua",
                           VorneltTest::metadata_of("Logger Probe") + "function PluginInit() return true end\n");
    }
};

TEST_F(LuaLoggers, PrintFunctionsWriteOneLineAtTheirLevel) {
    LuaPlugin &plugin = probe();
    const auto file = plugin.directory() / "probe.log";
    // `log` is a Lua global on purpose: the chunks run later in the same state find the logger
    // through it.
    ASSERT_EQ(run_lua(plugin.state(), "log = Vornelt.logger.createLogger('Probe') log:setFile('probe.log')"), "");
    // Members left out of a row are null or empty, so a row with only a call and a line also
    // expects no framework log. A single argument is written as it stands, which is why '{}' keeps
    // its braces, while further arguments turn the first into a format string and '{' then fails.
    // In log.warning('dot call') the string takes the place of the table, so no message is left
    // and the count is wrong.
    const struct {
        const char *call;
        const char *line;  // written to the file, or null
        const char *error; // the Lua error, or null
        Strings log;       // the framework's log
    } cases[] = {
        {"log:info('a {} b')", "INFO [Probe] a {} b"},
        {"log:debug(42)", "DEBUG [Probe] 42"},
        {"log:warning(1.5)", "WARN [Probe] 1.5"},
        {"log:error('{} and {}', 3, true)", "ERROR [Probe] 3 and true"},
        {"log:fatal('{name} {:>4}', {name = 'x'}, 'y')", nullptr,
         "cannot switch from manual field specification to automatic field numbering"},
        {"log:fatal('{1[name]}: {2:>4}|', {name = 'x'}, 'y')", "FATAL [Probe] x: y   |"},
        {"log:info(true)", nullptr, "bad argument #1 to 'info'"},
        {"log:info('{', 1)", nullptr, "Single '{' encountered in format string"},
        {"log:info('{}')", "INFO [Probe] {}"},
        {"log:info()",
         nullptr,
         "Invalid number of arguments for logger print function.",
         {"WARN [Vornelt] Invalid number of arguments for logger.info."}},
        {"log.warning('dot call')",
         nullptr,
         "Invalid number of arguments for logger print function.",
         {"WARN [Vornelt] Invalid number of arguments for logger.warning."}},
        {"log.error({}, 'no name')", nullptr, "bad argument"},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.call);
        // The file grows from row to row, so each row is judged by the difference from this
        // snapshot and not by the whole content.
        const auto before = VorneltTest::log_file_lines(file);
        std::string result;
        // The pcall turns a Lua error into a returned false and message, and the capture around it
        // collects what the framework logs meanwhile.
        const auto log = lines_during(
            [&] { result = run_lua(plugin.state(), std::string("return pcall(function() ") + c.call + " end)"); });
        auto after = VorneltTest::log_file_lines(file);
        if(c.line != nullptr) {
            EXPECT_EQ(result, "true");
            // This has to be an ASSERT: with no line written, back() below could be called on an
            // empty vector.
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(after.back(), c.line);
        }
        else {
            expect_lua_error(result, c.error);
            EXPECT_EQ(after, before) << "nothing is written";
        }
        // For the rows that succeed this also shows that a plugin's own message does not turn up
        // among the captured framework lines.
        EXPECT_EQ(log, c.log);
    }
}

// The steps share one Lua state and build on each other's globals, so their order matters. 'Main'
// is refused while `first` holds it and free again once that table is collected.
TEST_F(LuaLoggers, ALoggerNameIsTheTablesWhileTheTableLives) {
    LuaPlugin &plugin = probe();
    // Several return values are joined with '|', so a failed pcall reads as "false|message".
    const struct {
        const char *code;
        const char *result;
    } steps[] = {
        {"return pcall(Vornelt.logger.createLogger, '')", "false|Invalid logger name: name is empty."},
        {"return select(2, pcall(Vornelt.logger.createLogger, {})):match('bad argument') ~= nil", "true"},
        {"first = Vornelt.logger.createLogger('Main', 'ignored') return first._name, type(first.setFile), "
         "type(getmetatable(first).__gc)",
         "Main|function|function"},
        {"return pcall(Vornelt.logger.createLogger, 'Main')",
         "false|Could not create logger in function create_logger: logger already exists."},
        {"numbered = Vornelt.logger.createLogger(5) return numbered._name", "5"},
        {"first = nil collectgarbage() collectgarbage() again = Vornelt.logger.createLogger('Main') return again._name",
         "Main"},
        // A renamed table addresses the logger of its new name.
        {"again._name = 'Other' return pcall(again.info, again, 'x')", "false|Unknown logger."},
        // The collector hook of a logger that is gone does nothing, also when run by hand.
        {"getmetatable(again).__gc(again) again = nil collectgarbage() return 'collected'", "collected"},
        {"local gc = getmetatable(numbered).__gc gc(numbered) gc(numbered) gc({}) "
         "return pcall(numbered.info, numbered, 'x')",
         "false|Unknown logger."},
    };
    for(const auto &step : steps) {
        EXPECT_EQ(run_lua(plugin.state(), step.code), step.result) << step.code;
    }
    // The Lua error says only "Unknown logger."; the name that was looked up appears in this
    // warning.
    EXPECT_TRUE(logged("WARN [Vornelt] Could not get logger Other for plugin loggers.lua")) << log_text();
    // The collector hook goes by the table's current _name. It looked for 'Other', found nothing
    // and left 'Main' registered.
    EXPECT_NE(plugin.get_logger("Main"), nullptr) << "the renamed table never removed Main";
    // The number 5 became the name "5", and running the hook by hand removed that logger although
    // its table was still alive.
    EXPECT_EQ(plugin.get_logger("5"), nullptr);
}

TEST_F(LuaLoggers, SetFileWritesInsideTheDataDirectoryOnly) {
    LuaPlugin &plugin = probe();
    const auto directory = plugin.directory();
    // The old line tells appending from truncating. Its time stamp is missing from the
    // expectations below because log_file_lines leaves it out.
    VorneltTest::write_file(directory / "kept.log", "2000-01-01 00:00:00 an old line\n");
    ASSERT_EQ(run_lua(plugin.state(), "log = Vornelt.logger.createLogger('Files')"), "");
    // `set_file` is raw Lua argument text that starts with its own comma. The message is logged
    // even when setFile fails, so the file shows where output goes after a refusal. On success
    // `why` is nil, hence "true|nil".
    const auto write = [&](const std::string &set_file, const std::string &text) {
        return run_lua(plugin.state(), "local ok, why = pcall(log.setFile, log" + set_file + ") log:info('" + text +
                                           "') return ok, why");
    };
    // Without a third argument the file is appended to; false in that place empties it first.
    EXPECT_EQ(write(", 'kept.log'", "appended"), "true|nil");
    EXPECT_EQ(VorneltTest::log_file_lines(directory / "kept.log"), (Strings{"an old line", "INFO [Files] appended"}));
    EXPECT_EQ(write(", 'kept.log', false", "truncated"), "true|nil");
    EXPECT_EQ(VorneltTest::log_file_lines(directory / "kept.log"), Strings{"INFO [Files] truncated"});
    // Passing nil differs from leaving the argument out: the omitted one appends, the explicit nil
    // truncates.
    EXPECT_EQ(write(", 'kept.log', nil", "again"), "true|nil") << "an explicit nil counts as false";
    EXPECT_EQ(VorneltTest::log_file_lines(directory / "kept.log"), Strings{"INFO [Files] again"});
    // In Lua every value but nil and false is true, even a number, so 1 appends.
    EXPECT_EQ(write(", 'kept.log', 1", "one"), "true|nil");
    EXPECT_EQ(VorneltTest::log_file_lines(directory / "kept.log"), (Strings{"INFO [Files] again", "INFO [Files] one"}));

    const auto refused =
        lines_during([&] { EXPECT_EQ(write(", '../escape.log'", "still kept"), "false|Invalid file path."); });
    EXPECT_EQ(refused, Strings{"WARN [Vornelt] Could not set logger file to ../escape.log for plugin loggers.lua "
                               "because it is not in the plugin directory."});
    // The path goes into a Lua long bracket string, where backslashes are not escapes.
    const std::string outside = Vornelt::TextEncoding::utf8_from(plugins_ / "outside.log");
    EXPECT_EQ(write(", [[" + outside + "]]", "still kept"), "false|Invalid file path.");
    // Device names would open the device.
    for(const char *device : {"NUL", "nul.log", "COM1", "sub/Lpt2.txt", "con/x.log"}) {
        // The names are refused in any letter case, with an extension, and as a directory or file
        // part of a longer path.
        EXPECT_EQ(write(std::string(", '") + device + "'", "still kept"), "false|Invalid file path.") << device;
    }
    EXPECT_FALSE(std::filesystem::exists(plugins_ / "escape.log"));
    EXPECT_FALSE(std::filesystem::exists(plugins_ / "outside.log"));
    // Seven lines were kept: one from the '..' path, one from the absolute path and five from the
    // device names.
    EXPECT_EQ(VorneltTest::log_file_lines(directory / "kept.log"),
              (Strings{"INFO [Files] again", "INFO [Files] one", "INFO [Files] still kept", "INFO [Files] still kept",
                       "INFO [Files] still kept", "INFO [Files] still kept", "INFO [Files] still kept",
                       "INFO [Files] still kept", "INFO [Files] still kept"}))
        << "a refused path keeps the file that was set";

    const auto missing = directory / "missing" / "x.log";
    // This path lies inside the data directory, so it passes the path check and fails only at
    // opening, since the subdirectory does not exist. The error therefore differs from that of a
    // refused path.
    const auto failed =
        lines_during([&] { EXPECT_EQ(write(", 'missing/x.log'", "nowhere"), "false|Could not set logger file."); });
    ASSERT_EQ(failed.size(), 1u);
    // Only the start is compared, because the exception's text follows it. rfind with position 0
    // can match only at the beginning. The path is joined from "missing/x.log" in one piece to
    // keep the slash as the plugin wrote it.
    EXPECT_EQ(failed[0].rfind("WARN [Vornelt] Could not set logger file to " +
                                  Vornelt::TextEncoding::utf8_from(directory / "missing/x.log") +
                                  " for plugin loggers.lua because of an exception: ",
                              0),
              0u)
        << failed[0];
    EXPECT_FALSE(std::filesystem::exists(missing));

    // Counting the table itself, these calls pass one and four arguments, just outside the two and
    // three accepted above.
    for(const char *arguments : {"", ", 'a.log', true, 'more'"}) {
        const auto lines = lines_during([&] {
            EXPECT_EQ(run_lua(plugin.state(), std::string("return pcall(log.setFile, log") + arguments + ")"),
                      "false|Invalid number of arguments for logger.set_file.");
        });
        EXPECT_EQ(lines, Strings{"WARN [Vornelt] Invalid number of arguments for logger.set_file."});
    }
}

TEST_F(LuaLoggers, TheDataDirectoryIsCreatedForTheFirstFile) {
    LuaPlugin &plugin = probe();
    // Unlike a missing subdirectory, a missing data directory is made when a file is set.
    std::filesystem::remove_all(plugin.directory());
    EXPECT_EQ(run_lua(plugin.state(), "local log = Vornelt.logger.createLogger('Fresh') log:setFile('fresh.log') "
                                      "log:info('first')"),
              "");
    EXPECT_EQ(VorneltTest::log_file_lines(plugin.directory() / "fresh.log"), Strings{"INFO [Fresh] first"});
}

TEST_F(LuaLoggers, ClosingTheStateRemovesItsLoggers) {
    // The logger is held by a global, so its table stays reachable and is not collected before the
    // state goes away.
    LuaPlugin &plugin = initialised("closing.lua", VorneltTest::metadata_of("Closing", true) +
                                                       "function PluginInit() log = "
                                                       "Vornelt.logger.createLogger('Kept') return true end\n"
                                                       "function PluginLoad() end\nfunction PluginUnload() end\n");
    // Without this check the final one would also pass if the logger had never been created.
    ASSERT_NE(plugin.get_logger("Kept"), nullptr);
    plugin.load();
    plugin.unload();
    // The plugin object outlives its Lua state, so it can still be asked for the logger after the
    // unload.
    EXPECT_EQ(plugin.get_logger("Kept"), nullptr);
}

TEST_F(LuaLoggers, EveryStatePreloadsTheFormatter) {
    LuaPlugin &plugin = probe();
    // The preload entry is a loader function. The first require runs it and Lua keeps the result,
    // so both later calls give the same table. The width in {:3} pads the number 1 to "  1".
    EXPECT_EQ(run_lua(plugin.state(), "return type(package.preload.lfmt), require('lfmt').format('{:3}|{}', 1, 'x'), "
                                      "require('lfmt') == require('lfmt')"),
              "function|  1|x|true");
}

} // namespace
