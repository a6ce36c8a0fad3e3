// The network events inside a stand-in game (built for each side): the chat messages that arrive, the
// client's connect to a server, the rcon messages that reach the client. A third build runs the client's
// cases behind another mod's jump at the game's call of its chat message decoder.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/events.hpp>
#include <vornelt/module.hpp>
#include <vornelt/side.hpp>

#include "event/network_game_chat_message_event.hpp"
#include "event/rcon_message_event.hpp"
#include "event/server_connect_event.hpp"
#include "game/connection.hpp"
#include "game/mods.hpp"
#include "game/network.hpp"
#include "game/network_receive.hpp"
#include "game_test_support.hpp"

namespace {

using namespace Vornelt;
using namespace Vornelt::Event;
using namespace VorneltTest;

/// The commands of the framework with that full name: 0 or 1.
const Command *framework_command(const std::string &full_name) {
    // Full names are compared exactly, prefix and case included. The pointer returned belongs to
    // `commands` and is not to be freed.
    for(const auto &command : commands) {
        if(command->full_name == full_name) {
            return command.get();
        }
    }
    // Null is an expected answer too: the dedicated server's cases check that a command is not
    // there.
    return nullptr;
}

/// The transcript lines written since `before` (the whole transcript at some earlier time).
std::string transcript_since(const std::string &before) {
    // Works because the transcript grows at its end. `before` must be an earlier transcript of the
    // same game; a longer one would make `substr` throw.
    return game_transcript().substr(before.size());
}

#ifdef VORNELT_TEST_BEHIND_ANOTHER_MODS_JUMP
// Decides whether the setup applies the other mod's patch, and how many pieces of its work the
// chat tests expect: one for each message with the patch, none without.
constexpr bool behind_another_mods_jump = true;
#else
constexpr bool behind_another_mods_jump = false;
#endif
// Names the patched call in two places, which have to agree: in the request to apply the patch,
// and in the transcript line that the patch writes.
constexpr const char *chat_decoding_site = "network_game_client_decode_hud_message_call";

/// How often the other mod's patch at the chat decoding call did its work since `before`: once for each
/// message that reaches the client behind its jump, whatever the framework does with the message.
std::size_t other_mods_work_since(const std::string &before) {
    return occurrences(transcript_since(before),
                       "premod " + std::string(chat_decoding_site) + ": a chat message decoded");
}

/// The framework's log lines without their time stamps.
std::vector<std::string> log_lines() {
    // Reads the log file anew at each call, so lines written since the last call are included.
    return log_file_lines(game_directory / "vornelt" / "vornelt.log");
}

/// The log lines after the first `count`.
std::vector<std::string> log_lines_after(std::size_t count) {
    const auto lines = log_lines();
    // `std::min` keeps the start of the range within the vector. If the log has fewer than `count`
    // lines, the result is empty.
    return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(count, lines.size())), lines.end()};
}

// The game and the framework start once for all the tests, and the setup also records what happens
// to a chat message before the first tick. That state cannot be reached again later, so it is kept
// in static members for the first test.
class NetworkEventGame : public testing::Test {
protected:
    // The order matters: the other mod's patch, the framework, a counting listener, a chat
    // message, and then the first tick. With the tick earlier, the event would already be
    // installed when the message arrives.
    static void SetUpTestSuite() {
        if(behind_another_mods_jump) {
            // The other mod patches the game before the framework loads.
            ASSERT_TRUE(Standin::apply_premod(chat_decoding_site));
        }
        start_framework_in_game();
        // The chat message event is installed on the first tick: a message before it raises nothing.
        EventHandler<NetworkGameChatMessageEvent>::add_listener_const(
            [](const NetworkGameChatMessageEvent &) { ++chats_seen; }, EVENT_PRIORITY_LOWEST);
        const std::string before = game_transcript();
        Standin::network_receive_chat(2, 0, "before the first tick");
        // The counts are saved now because the listener stays registered and goes on counting in
        // the later tests.
        chats_before_the_first_tick = chats_seen;
        shown_before_the_first_tick =
            transcript_since(before).find("chat shown: before the first tick") != std::string::npos;
        other_mods_work_before_the_first_tick = other_mods_work_since(before);
        // Installs the chat message event, on which the remaining chat tests depend.
        game_main_loop_tick();
    }

    // Counts events and not messages: a message that is not cancelled adds two, one before and one
    // after.
    static inline int chats_seen = 0;
    // Starts at -1, a value that counting cannot give, so the test for 0 fails if the setup
    // stopped before it got this far.
    static inline int chats_before_the_first_tick = -1;
    static inline bool shown_before_the_first_tick = false;
    static inline std::size_t other_mods_work_before_the_first_tick = 0;
};

// What one listener call saw of a connect. The password is held as a string of its own, so it can
// be compared after the event is gone.
struct ConnectSeen {
    EventTime time;
    std::uint32_t address;
    std::uint16_t port;
    std::wstring password;

    // Lets whole vectors of records be compared at once, which checks the number and the order of
    // the events along with their contents.
    bool operator==(const ConnectSeen &) const = default;
};

std::uint32_t ip(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return a | b << 8 | c << 16 | static_cast<std::uint32_t>(d) << 24;
}

// What one listener call saw of a chat message. The text is copied, since the event holds just a
// pointer to the game's record, which may not outlast the call.
struct ChatSeen {
    EventTime time;
    int chat_type;
    int player_index;
    std::wstring text;

    bool operator==(const ChatSeen &) const = default;
};

/// What the game showed of the chat since `before` (the transcript at some earlier time).
std::vector<std::string> chat_shown_since(const std::string &before) {
    std::vector<std::string> shown;
    for(const std::string &line : lines_of(transcript_since(before))) {
        if(line.rfind("chat shown: ", 0) == 0) {
            // 12 is the length of "chat shown: ". An empty message still gives one empty string,
            // which differs from an empty list, where nothing was shown.
            shown.push_back(line.substr(12));
        }
    }
    return shown;
}

// Checks values that the setup recorded, so it gives the same result wherever it runs among the
// tests.
TEST_F(NetworkEventGame, NoChatMessageRaisesTheEventBeforeTheFirstTick) {
    EXPECT_EQ(chats_before_the_first_tick, 0);
    EXPECT_TRUE(shown_before_the_first_tick) << "the game handles it itself";
    EXPECT_EQ(other_mods_work_before_the_first_tick, behind_another_mods_jump ? 1U : 0U);
}

TEST_F(NetworkEventGame, AReceivedChatMessageReachesListenersWithTheGamesRecord) {
    enum class Change { none, text, cancel };
    // Both listeners stay registered for all the cases. The changer reads this variable by
    // reference, and the loop sets it before each message.
    Change change = Change::none;
    // The listener stores a pointer to this text in the record without copying it, so the string
    // must outlive each message that uses it.
    const std::wstring other_text = L"a listener's text";
    // Has the highest priority, so it acts before the recorder, which then sees the replaced text
    // already in the "before" event.
    ScopedListener<NetworkGameChatMessageEvent> changer(
        [&](NetworkGameChatMessageEvent &event) {
            // Changes belong to the "before" event. In the text case the "after" event shows the
            // new text too, because the game's own record was altered.
            if(event.time != EVENT_TIME_BEFORE) {
                return;
            }
            if(change == Change::text) {
                event.args.chat_message->text = const_cast<wchar_t *>(other_text.c_str());
            }
            else if(change == Change::cancel) {
                event.cancel();
            }
        },
        EVENT_PRIORITY_HIGHEST);
    std::vector<ChatSeen> seen;
    // The address of the record is read again at each event, and its fields are copied at that
    // moment, so a later change cannot alter what was recorded.
    ScopedListener<NetworkGameChatMessageEvent> recorder([&seen](NetworkGameChatMessageEvent &event) {
        const auto *message = event.args.chat_message;
        seen.push_back({event.time, message->chat_type, message->player_index, message->text});
    });
    // `events` is what the recorder must see, in order, and `shown` is what the game must print. A
    // cancelled message has one event and an empty `shown`.
    struct Case {
        const char *name;
        Change change;
        std::uint8_t slot;
        std::uint8_t chat_type;
        std::string text;
        std::vector<ChatSeen> events;
        std::vector<std::string> shown;
    };
    // The order of the cases counts: "after a cancelled one" follows the cancelled message and
    // shows that the cancelling does not carry over.
    const Case cases[] = {
        {"received",
         Change::none,
         3,
         0,
         "hello there",
         {{EVENT_TIME_BEFORE, 0, 3, L"hello there"}, {EVENT_TIME_AFTER, 0, 3, L"hello there"}},
         {"hello there"}},
        {"team chat, beyond ASCII",
         Change::none,
         15,
         1,
         "\xC3\xA9quipe \xF0\x9F\x98\x80",
         {{EVENT_TIME_BEFORE, 1, 15, L"\u00E9quipe \U0001F600"}, {EVENT_TIME_AFTER, 1, 15, L"\u00E9quipe \U0001F600"}},
         {"\xC3\xA9quipe \xF0\x9F\x98\x80"}},
        // A "before" listener's text is what the game shows.
        {"text replaced",
         Change::text,
         4,
         0,
         "original",
         {{EVENT_TIME_BEFORE, 0, 4, L"a listener's text"}, {EVENT_TIME_AFTER, 0, 4, L"a listener's text"}},
         {"a listener's text"}},
        // Cancelled: no "after", and the game does not handle it; the next message is handled.
        {"cancelled", Change::cancel, 5, 0, "not shown", {{EVENT_TIME_BEFORE, 0, 5, L"not shown"}}, {}},
        {"after a cancelled one",
         Change::none,
         5,
         2,
         "shown again",
         {{EVENT_TIME_BEFORE, 2, 5, L"shown again"}, {EVENT_TIME_AFTER, 2, 5, L"shown again"}},
         {"shown again"}},
        {"empty", Change::none, 6, 0, "", {{EVENT_TIME_BEFORE, 0, 6, L""}, {EVENT_TIME_AFTER, 0, 6, L""}}, {""}},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        change = c.change;
        // Taken anew for each case, so the lines of earlier messages don't count.
        const std::string before = game_transcript();
        ASSERT_TRUE(Standin::network_receive_chat(c.slot, c.chat_type, c.text));
        EXPECT_EQ(seen, c.events);
        EXPECT_EQ(chat_shown_since(before), c.shown) << transcript_since(before);
        // Behind another mod's jump the event replaces the jump's target, the mod's own decoding call, so
        // the message is decoded once and the mod's work after it still runs.
        EXPECT_EQ(other_mods_work_since(before), behind_another_mods_jump ? 1U : 0U) << transcript_since(before);
    }
}

// A decoding failure has to stay the game's own affair: no listener is called, nothing is shown,
// and the next message passes as usual.
TEST_F(NetworkEventGame, AChatMessageThatTheGameCannotDecodeRaisesNothing) {
    std::vector<EventTime> seen;
    ScopedListener<NetworkGameChatMessageEvent> recorder(
        [&seen](NetworkGameChatMessageEvent &event) { seen.push_back(event.time); });
    // Encodes a complete message by hand, so that it can be cut short afterwards. The encoding
    // happens inside the lambda because the record holds just the address of `text`, which ends
    // with the lambda.
    std::vector<std::uint8_t> bytes = [] {
        const std::wstring text = L"whole";
        // The record has 12 bytes: the 3 is at byte 4, the text's 32-bit address goes to byte 8,
        // and the rest is zero.
        std::uint8_t record[12] = {0, 0, 0, 0, 3};
        const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text.c_str()));
        std::memcpy(record + 8, &address, sizeof(address));
        return Standin::network_encode(Standin::message_type_chat, record);
    }();
    bytes.pop_back(); // half a character short
    const std::string before = game_transcript();
    Standin::network_receive(bytes);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(chat_shown_since(before).empty()) << transcript_since(before);
    // The other mod's work counts here as well, since it runs on each message that reaches the
    // call, even on one that cannot be decoded.
    EXPECT_EQ(other_mods_work_since(before), behind_another_mods_jump ? 1U : 0U) << transcript_since(before);
    // The game goes on: the next message is decoded, raised and shown.
    Standin::network_receive_chat(3, 0, "next");
    // `seen` was still empty after the damaged message, so this pair comes from the new message
    // alone.
    EXPECT_EQ(seen, (std::vector<EventTime>{EVENT_TIME_BEFORE, EVENT_TIME_AFTER}));
}

// Turns the toggle on, sends two messages, turns it off and sends a third. The comparison covers
// all log lines since the start, so a missing line fails the test and so does an extra one.
TEST_F(NetworkEventGame, TheChatToggleLogsTheTypeOfEachMessageOnce) {
    const Command *toggle = framework_command("vornelt_debug_network_game_chat_message_event");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->help, "Sets whenever to log when a network game chat message is received.");
    EXPECT_EQ(toggle->category, "debug");
    EXPECT_TRUE(toggle->autosave);
    // The log also holds the lines of the start and of earlier tests, so its length is noted first
    // and those lines are skipped.
    const std::size_t before = log_lines().size();
    Command::execute_command_impl(get_vornelt_module(), "vornelt_debug_network_game_chat_message_event 1");
    Standin::network_receive_chat(3, 2, "vehicle");
    // The type is logged as a signed byte: 0xFE is 254, and 254 - 256 gives the -2 expected below.
    Standin::network_receive_chat(3, 0xFE, "a type past 127");
    Command::execute_command_impl(get_vornelt_module(), "vornelt_debug_network_game_chat_message_event 0");
    Standin::network_receive_chat(3, 0, "not logged");
    // Two messages give two lines, although each raises a "before" and an "after" event. The name
    // in the toggle's own lines is shorter than the name of the command.
    EXPECT_EQ(log_lines_after(before), (std::vector<std::string>{
                                           "INFO [Vornelt] debug_network_game_message_event: true",
                                           "DEBUG [Vornelt] Network game message event: message type: 2",
                                           "DEBUG [Vornelt] Network game message event: message type: -2",
                                           "INFO [Vornelt] debug_network_game_message_event: false",
                                       }));
}

TEST_F(NetworkEventGame, TheConnectCommandReadsDottedAddresses) {
    struct Case {
        const char *text;
        std::optional<std::uint32_t> address;
    };
    // The good addresses include both ends of the range. The refused ones have too few or too many
    // parts, a part over 255, a sign, an empty part, letters, or a space at the end. "1.2.3.0004"
    // is refused for its four digits, although its value would fit.
    const Case cases[] = {
        {"192.168.0.10", ip(192, 168, 0, 10)},
        {"0.0.0.0", 0U},
        {"255.255.255.255", 0xFFFFFFFFU},
        {"192.168.0", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"256.0.0.1", std::nullopt},
        {"1.2.3.-4", std::nullopt},
        {"1..2.3", std::nullopt},
        {"1.2.3.0004", std::nullopt},
        {"", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
    };
    for(const Case &c : cases) {
        EXPECT_EQ(Standin::parse_ipv4_address(c.text), c.address) << c.text;
    }
}

// On the client, one connect must give one "before" and one "after" event, both with the address,
// port and password that the game was given.
TEST_F(NetworkEventGame, AConnectRaisesBeforeAndAfterWithTheGamesArguments) {
    if(!on_client()) {
        GTEST_SKIP() << "client only";
    }
    std::vector<ConnectSeen> seen;
    ScopedListener<ServerConnectEvent> recorder([&seen](ServerConnectEvent &event) {
        seen.push_back({event.time, event.args.address, event.args.port, event.args.password});
    });
    struct Case {
        std::uint32_t address;
        std::uint16_t port;
        std::string password;
        std::wstring seen_password;
        const char *transcript_line;
    };
    // Long enough to show that the password reaches the listeners whole and is not cut to some
    // fixed length.
    const std::string long_password(1000, 'x');
    // The cases cover both ends of the port range, an empty password, and one beyond ASCII that
    // arrives as UTF-8 and is seen as wide text. For the last two, the transcript is checked up to
    // the port.
    const Case cases[] = {
        {ip(192, 168, 0, 10), 2302, "secret", L"secret", "network connect 192.168.0.10:2302, password \"secret\""},
        {ip(127, 0, 0, 1), 0, "", L"", "network connect 127.0.0.1:0, password \"\""},
        {ip(10, 0, 0, 255), 65535, "\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9", "network connect 10.0.0.255:65535"},
        {0, 2303, long_password, std::wstring(1000, L'x'), "network connect 0.0.0.0:2303"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.transcript_line);
        seen.clear();
        const std::string before = game_transcript();
        ASSERT_TRUE(Standin::game_connect(c.address, c.port, c.password));
        EXPECT_EQ(seen, (std::vector<ConnectSeen>{{EVENT_TIME_BEFORE, c.address, c.port, c.seen_password},
                                                  {EVENT_TIME_AFTER, c.address, c.port, c.seen_password}}));
        EXPECT_NE(transcript_since(before).find(c.transcript_line), std::string::npos) << transcript_since(before);
    }
}

// Unlike a chat listener, which changes the game's record, a connect listener changes a copy that
// the listeners share. The game goes on with its own arguments.
TEST_F(NetworkEventGame, ListenersChangeOnlyTheirCopyAndACancelledConnectIsNotMade) {
    if(!on_client()) {
        GTEST_SKIP() << "client only";
    }
    // Read by the changer through a reference, so each connect below can be let through or
    // cancelled without registering a new listener.
    bool cancel = false;
    ScopedListener<ServerConnectEvent> changer(
        [&cancel](ServerConnectEvent &event) {
            if(event.time == EVENT_TIME_BEFORE) {
                event.args.address = ip(1, 2, 3, 4);
                event.args.port = 1;
                event.args.password = L"changed";
                if(cancel) {
                    event.cancel();
                }
            }
        },
        EVENT_PRIORITY_HIGHEST);
    std::vector<ConnectSeen> seen;
    // The lowest priority puts the recorder behind the changer, so it sees the arguments as the
    // changer left them.
    ScopedListener<ServerConnectEvent> recorder(
        [&seen](ServerConnectEvent &event) {
            seen.push_back({event.time, event.args.address, event.args.port, event.args.password});
        },
        EVENT_PRIORITY_LOWEST);

    std::string before = game_transcript();
    Standin::game_connect(ip(192, 168, 0, 10), 2302, "secret");
    EXPECT_NE(transcript_since(before).find("network connect 192.168.0.10:2302, password \"secret\""),
              std::string::npos)
        << transcript_since(before);
    // The next two lines index `seen`, so a wrong number of events must end the test here.
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0], (ConnectSeen{EVENT_TIME_BEFORE, ip(1, 2, 3, 4), 1, L"changed"})) << "later listeners see it";
    // The "after" event starts again from the game's arguments; what the changer wrote in the
    // "before" event is gone.
    EXPECT_EQ(seen[1], (ConnectSeen{EVENT_TIME_AFTER, ip(192, 168, 0, 10), 2302, L"secret"}));

    // Cancelled: the game's connect function does not run, no "after" follows, and an "after" raised
    // now finds nothing kept.
    cancel = true;
    seen.clear();
    before = game_transcript();
    Standin::game_connect(ip(192, 168, 0, 11), 2302, "other");
    // Raised by hand, to see whether the cancelled connect left its arguments behind. If it had, a
    // second record would appear in `seen` and the comparison below would fail.
    dispatch_server_connect_event_after();
    EXPECT_EQ(transcript_since(before).find("network connect"), std::string::npos) << transcript_since(before);
    EXPECT_EQ(seen, (std::vector<ConnectSeen>{{EVENT_TIME_BEFORE, ip(1, 2, 3, 4), 1, L"changed"}}));

    // The next connect raises both events again, with its own arguments.
    cancel = false;
    seen.clear();
    Standin::game_connect(ip(192, 168, 0, 12), 2304, "third");
    ASSERT_EQ(seen.size(), 2U);
    // The arguments are those of the third connect and not those of the cancelled one before it.
    EXPECT_EQ(seen[1], (ConnectSeen{EVENT_TIME_AFTER, ip(192, 168, 0, 12), 2304, L"third"}));
}

// On the dedicated server the command must be missing, and a connect is turned down with a line in
// the transcript. On the client, the toggle is switched on and off around a connect.
TEST_F(NetworkEventGame, TheServerConnectToggleLogsAddressAndPort) {
    const Command *toggle = framework_command("vornelt_debug_server_connect_event");
    if(!on_client()) {
        EXPECT_EQ(toggle, nullptr) << "neither the event nor its toggle on the dedicated server";
        const std::string before = game_transcript();
        EXPECT_FALSE(Standin::game_connect(ip(192, 168, 0, 10), 2302, ""));
        EXPECT_NE(transcript_since(before).find("the dedicated server connects to no server"), std::string::npos);
        return;
    }
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->help, "Sets whenever to log server connect event.");
    EXPECT_EQ(toggle->category, "debug");
    const std::size_t before = log_lines().size();
    Command::execute_command_impl(get_vornelt_module(), "vornelt_debug_server_connect_event 1");
    // The password is a marker: the log lines are compared whole, so they would differ if it were
    // written to the log.
    Standin::game_connect(ip(192, 168, 0, 10), 2302, "not logged");
    Command::execute_command_impl(get_vornelt_module(), "vornelt_debug_server_connect_event 0");
    // The same connect with the toggle off must add nothing; the log ends with the toggle's own
    // line.
    Standin::game_connect(ip(192, 168, 0, 10), 2302, "not logged");
    EXPECT_EQ(log_lines_after(before),
              (std::vector<std::string>{
                  "INFO [Vornelt] debug_server_connect_event: true",
                  "DEBUG [Vornelt] Server connect event (before): address: 192.168.0.10, port: 2302",
                  "DEBUG [Vornelt] Server connect event (after): address: 192.168.0.10, port: 2302",
                  "INFO [Vornelt] debug_server_connect_event: false",
              }));
}

// What one listener call saw of an rcon message, with the text held as a string of its own.
struct RconSeen {
    EventTime time;
    std::string message;

    bool operator==(const RconSeen &) const = default;
};

// The start of the console line, with its colour values, that the game prints for an rcon message.
// The cases append the text and a line break.
const std::string rcon_print = "console a=1.00 r=0.90 g=0.90 b=0.90: ";

// On the client, the events surround the game's own handling of the message. On the dedicated
// server the same routine is called, and no event may come of it.
TEST_F(NetworkEventGame, RconMessagesRaiseBeforeAndAfterInsideTheGamesRoutine) {
    std::vector<RconSeen> seen;
    bool cancel = false;
    ScopedListener<RconMessageEvent> changer(
        [&cancel](RconMessageEvent &event) {
            if(event.time == EVENT_TIME_BEFORE) {
                event.args.message = "changed";
                if(cancel) {
                    event.cancel();
                }
            }
        },
        EVENT_PRIORITY_HIGHEST);
    ScopedListener<RconMessageEvent> recorder([&seen](RconMessageEvent &event) {
        seen.push_back({event.time, event.args.message});
    });
    struct Case {
        const char *text; // null: no text at all
        bool cancel;
        std::vector<RconSeen> events;
        std::string printed; // what the game's routine printed; empty: nothing
    };
    // 20 characters more than the 80 that the event reads. It is a named string because its case
    // keeps just a pointer to the characters, which must stay valid through the loop.
    const std::string long_text(100, 'r');
    // In the long case the two expected lengths differ: the "after" event carries 80 characters,
    // while the game prints all 100. The last case asks for a cancel that cannot happen, since no
    // event is raised, so the game still prints.
    const Case cases[] = {
        // A listener's change stays in its copy: the game prints the text, the "after" carries it.
        {"sv_players",
         false,
         {{EVENT_TIME_BEFORE, "changed"}, {EVENT_TIME_AFTER, "sv_players"}},
         rcon_print + "sv_players\n"},
        // Cancelled: the game does not print it, and no "after" follows.
        {"kick 2", true, {{EVENT_TIME_BEFORE, "changed"}}, ""},
        {"", false, {{EVENT_TIME_BEFORE, "changed"}, {EVENT_TIME_AFTER, ""}}, rcon_print + "\n"},
        // A text is read no further than the game's 80-character record.
        {long_text.c_str(),
         false,
         {{EVENT_TIME_BEFORE, "changed"}, {EVENT_TIME_AFTER, long_text.substr(0, 80)}},
         rcon_print + long_text + "\n"},
        // No text: no event, and the game goes on with its own handling.
        {nullptr, true, {}, rcon_print + "(null)\n"},
    };
    for(const Case &c : cases) {
        // The case without text needs a name of its own here, as the trace is built from the
        // pointer.
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        seen.clear();
        cancel = c.cancel;
        const std::string before = game_transcript();
        game_network_rcon_message(c.text);
        const std::string printed = transcript_since(before);
        // The printed line is compared on the client alone; for the server it is enough that no
        // listener was called.
        if(!on_client()) {
            EXPECT_TRUE(seen.empty()) << "the dedicated server raises no rcon message event";
            continue;
        }
        EXPECT_EQ(seen, c.events);
        EXPECT_EQ(printed, c.printed);
    }
}

// Here each message gives two log lines, one before and one after, unlike the chat toggle with its
// one line for a message.
TEST_F(NetworkEventGame, TheRconToggleLogsEachMessage) {
    const Command *toggle = framework_command("vornelt_debug_rcon_message_event");
    if(!on_client()) {
        EXPECT_EQ(toggle, nullptr);
        return;
    }
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->help, "Sets whenever to log rcon message event.");
    // Noted before the toggle is switched on, so the toggle's own line is the first one compared.
    const std::size_t before = log_lines().size();
    Command::execute_command_impl(get_vornelt_module(), "vornelt_debug_rcon_message_event true");
    game_network_rcon_message("sv_map bloodgulch");
    // The server's text stays one line of the log.
    game_network_rcon_message("a\r\n2026-12-28 00:00:00 FATAL [Vornelt] forged\x0B");
    // A null text raises no event, so the expected lines hold nothing between the second message
    // and the line that switches the toggle off.
    dispatch_rcon_message_event_before(nullptr);
    Command::execute_command_impl(get_vornelt_module(), "vornelt_debug_rcon_message_event false");
    game_network_rcon_message("not logged");
    // The carriage return, the line feed and the 0x0B byte are expected as visible escapes such as
    // \r and \x0B. A raw line break would split the entry, and the lines would no longer match.
    EXPECT_EQ(log_lines_after(before), (std::vector<std::string>{
                                           "INFO [Vornelt] debug_rcon_message_event: true",
                                           "DEBUG [Vornelt] Rcon message event (before): message: sv_map bloodgulch",
                                           "DEBUG [Vornelt] Rcon message event (after): message: sv_map bloodgulch",
                                           "DEBUG [Vornelt] Rcon message event (before): message: a\\r\\n2026-12-28 "
                                           "00:00:00 FATAL [Vornelt] forged\\x0B",
                                           "DEBUG [Vornelt] Rcon message event (after): message: a\\r\\n2026-12-28 "
                                           "00:00:00 FATAL [Vornelt] forged\\x0B",
                                           "INFO [Vornelt] debug_rcon_message_event: false",
                                       }));
}

} // namespace
