// The network events in the stand-in client with the real vornelt.dll, driven by the scenario's network
// commands: connects to a server, heard and cancelled by a Lua plugin, and a chat message and an rcon
// message received; the debug toggles log each of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

namespace {

// One run of the client is checked against three records: the transcript for what the game did,
// the plugin's own log for what its listener saw, and the framework's log for what the debug
// toggles wrote. The listener cancels a connect only in its "before" call and only when the
// password is "cancel", so the script picks which connect is stopped through the password it
// sends. The lists are compared whole, so a line too many fails the test just as a missing one
// does, and this is how the cancelled connect is proved to go no further.
constexpr const char *network_probe_script = R"(
function PluginMetadata()
    return {name = 'Network', author = 'Tests', version = '1.0.0', targetApi = '1.0.0', reloadable = false}
end
function PluginInit()
    local log = Vornelt.logger.createLogger('Network')
    log:setFile('network.log')
    Vornelt.event.serverConnect.subscribe(function(event)
        local args = event.args
        log:info('serverConnect {} {}:{} [{}]', event.time, args.address, args.port, args.password)
        if event.time == 'before' and args.password == 'cancel' then
            event:cancel()
        end
    end, 'default')
    return true
end
)";

/// The lines of `lines` that contain `text`, from it on.
std::vector<std::string> lines_with(const std::vector<std::string> &lines, const std::string &text) {
    std::vector<std::string> found;
    for(const auto &line : lines) {
        // Cutting at the first match drops whatever the log puts ahead of the text, so the
        // expected strings need no level or logger name. A line gives at most one entry, even if
        // the text occurs in it twice.
        if(const auto at = line.find(text); at != std::string::npos) {
            found.push_back(line.substr(at));
        }
    }
    return found;
}

TEST(NetworkEventScenario, TheClientsNetworkEventsReachAPluginAndTheLog) {
    const fs::path game = fresh_test_directory();
    write_framework_file(game, "plugins/network.lua", network_probe_script);
    // Each toggle comes before the events it should log. The chat toggle is switched on only after
    // the join, the rcon message and the tick, so the single message line expected below belongs
    // to what follows it. The three connects cover a password with a space, a cancelled connect
    // and an empty password.
    const auto run = run_standin({.script = "console vornelt_debug_server_connect_event 1\n"
                                            "console vornelt_debug_rcon_message_event 1\n"
                                            "connect 192.168.0.10 2302 secret word\n"
                                            "connect 10.0.0.1 2303 cancel\n"
                                            "connect 127.0.0.1 2304\n"
                                            "join\n"
                                            "receive_rcon sv_players\n"
                                            "tick\n"
                                            "console vornelt_debug_network_game_chat_message_event 1\n"
                                            "receive_chat 3 hello there\n"
                                            "quit\n",
                                  .game_directory = game,
                                  .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript << run.log();

    EXPECT_EQ(run.transcript_lines_with("network connect"),
              (std::vector<std::string>{"network connect 192.168.0.10:2302, password \"secret word\": no network",
                                        "network connect 127.0.0.1:2304, password \"\": no network"}))
        << run.transcript;
    // The cancelled connect has a "before" line but no "after", since the "after" event follows
    // only a connect that went ahead.
    EXPECT_EQ(log_file_lines(game / "vornelt" / "plugins" / "lua_Network" / "network.log"),
              (std::vector<std::string>{
                  "INFO [Network] serverConnect before 192.168.0.10:2302 [secret word]",
                  "INFO [Network] serverConnect after 192.168.0.10:2302 [secret word]",
                  "INFO [Network] serverConnect before 10.0.0.1:2303 [cancel]",
                  "INFO [Network] serverConnect before 127.0.0.1:2304 []",
                  "INFO [Network] serverConnect after 127.0.0.1:2304 []",
              }));
    // The debug log still records the "before" event of the cancelled connect. Because the lines
    // are compared to their end, this also checks that the password, which the plugin does
    // receive, is not written after the port.
    EXPECT_EQ(lines_with(lines_of(run.log()), "Server connect event"),
              (std::vector<std::string>{
                  "Server connect event (before): address: 192.168.0.10, port: 2302",
                  "Server connect event (after): address: 192.168.0.10, port: 2302",
                  "Server connect event (before): address: 10.0.0.1, port: 2303",
                  "Server connect event (before): address: 127.0.0.1, port: 2304",
                  "Server connect event (after): address: 127.0.0.1, port: 2304",
              }))
        << run.log();
    EXPECT_EQ(lines_with(lines_of(run.log()), "Rcon message event"),
              (std::vector<std::string>{"Rcon message event (before): message: sv_players",
                                        "Rcon message event (after): message: sv_players"}));
    // Unlike the other two events, this line carries no "before" or "after", and one chat message
    // gives exactly one line.
    EXPECT_EQ(lines_with(lines_of(run.log()), "Network game message event"),
              (std::vector<std::string>{"Network game message event: message type: 0"}));
    EXPECT_TRUE(run.transcript_has("console a=1.00 r=0.90 g=0.90 b=0.90: sv_players")) << run.transcript;
    EXPECT_TRUE(run.transcript_has("chat shown: hello there")) << run.transcript;
}

} // namespace
