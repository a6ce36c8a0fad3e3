// The network game inside a stand-in game (built for each side): its state words, the server
// information's slots, and messages encoded by the game and sent (the game records every send with
// its machine, flags and encoded bytes).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <vornelt/engine/game_state.hpp>
#include <vornelt/engine/network_game.hpp>
#include <vornelt/side.hpp>

#include "game/network.hpp"
#include "game/objects.hpp"
#include "game_test_support.hpp"

extern "C" {
// The tests store into this word directly to choose which server information
// network_game_get_server picks, without hosting or joining anything.
extern std::uint16_t game_network_server_type;
// The asm label gives the full symbol name, since one with a dot in it cannot be written as a C++
// identifier. The bytes at this symbol are game code: the four-byte operand that the first test
// overwrites.
extern std::uint8_t server_info_host_site[] asm("signature.server_info_host");
}

namespace {

using namespace Vornelt::Engine;
using namespace VorneltTest;

// The same tests are built for both sides, and this picks the expected values. The branches on it
// are ordinary ifs, so the code in them has to compile on both sides even where it never runs.
constexpr bool client = game_is_client;

/// The bytes as the game's transcript writes them.
std::string hex(const std::vector<std::uint8_t> &bytes) {
    std::string text;
    for(std::uint8_t byte : bytes) {
        // Holds a separating space, two digits and the terminating zero. The first byte has no
        // space before it, so 0F 00 comes out as "0F 00".
        char digits[4];
        std::snprintf(digits, sizeof(digits), "%s%02X", text.empty() ? "" : " ", byte);
        text += digits;
    }
    return text;
}

// Low byte first: 0x38 becomes 38 00. Bits above the sixteenth are dropped without notice.
void put_u16(std::vector<std::uint8_t> &bytes, unsigned value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

// The game's encodings, written out here on their own: the type, then the message's bytes.
std::vector<std::uint8_t> rcon_encoding(const std::string &text) {
    std::vector<std::uint8_t> bytes;
    put_u16(bytes, 0x38);
    // The length is a single byte and counts no terminator. The message is therefore 3 bytes plus
    // the text, so the ten characters of "rcon reply" make 13 bytes. A caller has to cut longer
    // text to 79 characters itself, as this function does not.
    bytes.push_back(static_cast<std::uint8_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// Two bytes of type, one of chat type, one of slot, two of length, then two for each UTF-16 unit:
// "hello" takes 6 + 10 = 16 bytes. The length counts units rather than characters, so a surrogate
// pair adds two to it.
std::vector<std::uint8_t> chat_encoding(unsigned chat_type, unsigned slot, const std::u16string &text) {
    std::vector<std::uint8_t> bytes;
    put_u16(bytes, 15);
    bytes.push_back(static_cast<std::uint8_t>(chat_type));
    bytes.push_back(static_cast<std::uint8_t>(slot));
    put_u16(bytes, static_cast<unsigned>(text.size()));
    for(char16_t unit : text) {
        put_u16(bytes, unit);
    }
    return bytes;
}

std::string sent_to(const std::string &machine, const std::vector<std::uint8_t> &bytes,
                    const std::string &flags = "flags 1 1 0 1, final 2") {
    return "network send to " + machine + ", " + flags + ", " + std::to_string(bytes.size()) + " bytes: " + hex(bytes);
}

// The network state and the transcript belong to the process, not to a test. Each test here
// therefore starts by leaving any game and then reading off the pending lines, in that order, so
// that whatever leaving records is not counted against the test.
class NetworkGame : public testing::Test {
protected:
    static void SetUpTestSuite() { start_framework_in_game(); }

    void SetUp() override {
        Standin::network_leave();
        new_transcript_lines();
    }
};

// Runs first and in a child process of its own: it is about the process's first look at the server
// information. With no server, no server information is looked up: the host's address is read only
// when a host's server information is first asked for, after the game's operand was moved here.
TEST(NetworkGameDeathTest, ServerTypeNoneLooksUpNoServerInformation) {
    // The threadsafe style starts the executable afresh for the child instead of continuing from a
    // copy of this process, so nothing that ran here can have looked up the server information
    // beforehand.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child asks once with type 0 and expects null, then points the operand 8 bytes into its
    // own buffer and asks as a host. The lookup must take those 8 bytes off again: with the buffer
    // at 0x1000 the operand holds 0x1008 and the answer is 0x1000. Had the first call already read
    // and kept the address, the second would return the old one and the exit code would be 1.
    EXPECT_EXIT(
        {
            start_framework_in_game();
            game_network_server_type = 0;
            const bool none = network_game_get_server() == nullptr;
            static std::uint8_t elsewhere[sizeof(NetworkGameServerInfo)];
            const std::uint32_t moved = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(elsewhere)) + 8;
            patch_game_code(server_info_host_site, &moved, sizeof(moved));
            game_network_server_type = 2;
            const bool host = network_game_get_server() == reinterpret_cast<NetworkGameServerInfo *>(elsewhere);
            std::exit(none && host ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(NetworkGame, StateWordsFollowTheGame) {
    EXPECT_FALSE(network_game_is_server());
    EXPECT_FALSE(network_game_is_client());
    // A dedicated server reports its type even before it hosts, so the type alone does not tell
    // whether a game is running.
    EXPECT_EQ(network_game_get_server_type(), client ? NETWORK_GAME_SERVER_NONE : NETWORK_GAME_SERVER_DEDICATED);

    Standin::network_host();
    EXPECT_TRUE(network_game_is_server());
    EXPECT_FALSE(network_game_is_client());
    EXPECT_EQ(network_game_get_server_type(), client ? NETWORK_GAME_SERVER_LOCAL : NETWORK_GAME_SERVER_DEDICATED);
    EXPECT_NE(network_game_get_server(), nullptr);

    // Joining exists on the client alone. The type then describes the server it is connected to,
    // which is why it reads dedicated while network_game_is_server is false.
    if(client) {
        Standin::network_join();
        EXPECT_FALSE(network_game_is_server());
        EXPECT_TRUE(network_game_is_client());
        EXPECT_EQ(network_game_get_server_type(), NETWORK_GAME_SERVER_DEDICATED);
    }

    for(std::uint16_t type = 1; type <= 5; type++) {
        // Both team values are tried with every type, as the team flag is a state word of its own
        // and does not follow from the type.
        for(bool team : {false, true}) {
            Standin::network_set_game_type(type, team);
            EXPECT_EQ(network_game_get_current_game_type(), type);
            EXPECT_EQ(network_game_current_game_is_team(), team);
        }
    }
    // Later tests share this process, so they are not left with the last combination of the loop,
    // type 5 with teams.
    Standin::network_set_game_type(NETWORK_GAME_TYPE_SLAYER, false);
}

TEST_F(NetworkGame, TheServerInformationFollowsTheServerType) {
    // A local host keeps its own server information; a dedicated server's (and a client's of one)
    // is the other.
    game_network_server_type = NETWORK_GAME_SERVER_LOCAL;
    NetworkGameServerInfo *host = network_game_get_server();
    game_network_server_type = NETWORK_GAME_SERVER_DEDICATED;
    NetworkGameServerInfo *dedicated = network_game_get_server();
    game_network_server_type = NETWORK_GAME_SERVER_NONE;
    EXPECT_EQ(network_game_get_server(), nullptr);
    // A value that is neither none, local nor dedicated must give null as well, not fall through
    // to one of the two records.
    game_network_server_type = 3;
    EXPECT_EQ(network_game_get_server(), nullptr);
    // Done before the assertions because a failing ASSERT returns from the test at once, which
    // would leave the made-up type 3 in the game.
    Standin::network_leave();
    ASSERT_NE(host, nullptr);
    ASSERT_NE(dedicated, nullptr);
    EXPECT_NE(host, dedicated);

    Standin::network_host();
    NetworkGameServerInfo *server = network_game_get_server();
    // The same choice reached through real hosting: a client that hosts gets the local record, a
    // dedicated server the other one.
    EXPECT_EQ(server, client ? host : dedicated);
}

TEST_F(NetworkGame, SlotsAreFoundByTheirPlayerIndex) {
    Standin::network_host();
    NetworkGameServerInfo *server = network_game_get_server();
    ASSERT_NE(server, nullptr);
    // Slot and player numbers differ on purpose, so a lookup that mistook one for the other would
    // fail. Slots 5 and 6 share player 9 to show which of two matches wins.
    ASSERT_TRUE(Standin::network_set_slot(2, 7));
    ASSERT_TRUE(Standin::network_set_slot(5, 9));
    ASSERT_TRUE(Standin::network_set_slot(6, 9));
    struct Case {
        std::uint32_t handle;
        int slot; // -1: none
    };
    const Case cases[] = {
        {0x00010007, 2},  {0xABCD0007, 2}, // only the index half counts
        {0x00020009, 5},                   // the first of two slots with the same player
        {0x00000003, -1}, {0x000000FE, -1},
        {0x00000107, -1}, {0xFFFFFFFF, -1}, // empty slots hold 0xFF, which no handle's index below 0x100 but 0xFF names
    };
    // The handle's low 16 bits are compared whole with the slot's byte. 0x00000107 must not find
    // slot 2 although its lowest byte is 07, and the 0xFFFF of a null handle must not match the
    // 0xFF of an empty slot.
    for(const Case &c : cases) {
        SCOPED_TRACE(c.handle);
        NetworkGameServerPlayer *slot = server->get_player(ResourceHandle{c.handle});
        EXPECT_EQ(slot == nullptr ? -1 : static_cast<int>(slot - server->players), c.slot);
    }
    EXPECT_EQ(server->players[3].player_index, 0xFF);
    // Index 0xFF equals the mark of an empty slot, so the lookup returns the first empty one. That
    // is slot 0 here, since hosting without a local player fills none.
    EXPECT_EQ(server->get_player(ResourceHandle{0x000000FF}), &server->players[0]);
}

TEST_F(NetworkGame, NoLocalSlotWithoutALocalPlayer) {
    EXPECT_EQ(network_game_get_local_rcon_id(), -1);
    Standin::network_host();
    EXPECT_EQ(network_game_get_local_rcon_id(), -1);
    if(client) {
        Standin::network_join();
        // Slot 0 now names player 0. A missing local player must not be taken for index 0, or this
        // slot would be reported as its own.
        Standin::network_set_slot(0, 0);
        EXPECT_EQ(network_game_get_local_rcon_id(), -1); // joined, but no player of its own yet
    }
    EXPECT_EQ(chat_get_local_rcon_id(), -1);
}

TEST_F(NetworkGame, RconRepliesAreEncodedAndSentByMachine) {
    Standin::network_host();
    // Hosting may record lines of its own; they are read off here so that the first case compares
    // only its reply.
    new_transcript_lines();
    const std::string text = "rcon reply";
    const std::string long_text(100, 'x');
    const std::string text_79(79, 'y');
    struct Case {
        // The cases include both ends of the type, -128 and 127. The two negative numbers reach
        // all machines, 0 and 15 a single one, and 16 and 127 none.
        signed char machine;
        std::string text;
        std::vector<std::string> lines;
    };
    // The encoded size is 2 + 1 + the text's length: 13 bytes for ten characters, 3 for an empty
    // text, and 82 for both the 79 characters that just fit and the 100 that are cut to 79.
    const Case cases[] = {
        {-1, text, {"network encode: message type 56, 13 bytes", sent_to("all machines", rcon_encoding(text))}},
        {-128, text, {"network encode: message type 56, 13 bytes", sent_to("all machines", rcon_encoding(text))}},
        {0, text, {"network encode: message type 56, 13 bytes", sent_to("machine 0", rcon_encoding(text))}},
        {15, text, {"network encode: message type 56, 13 bytes", sent_to("machine 15", rcon_encoding(text))}},
        {16, text, {"network encode: message type 56, 13 bytes"}}, // encoded, sent to nobody
        {127, text, {"network encode: message type 56, 13 bytes"}},
        // The record ends with a zero: 79 bytes at most.
        {3,
         long_text,
         {"network encode: message type 56, 82 bytes", sent_to("machine 3", rcon_encoding(long_text.substr(0, 79)))}},
        {3, text_79, {"network encode: message type 56, 82 bytes", sent_to("machine 3", rcon_encoding(text_79))}},
        {3, "", {"network encode: message type 56, 3 bytes", sent_to("machine 3", rcon_encoding(""))}},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.machine) + " " + c.text);
        network_game_server_send_rcon_message(c.machine, c.text.c_str());
        EXPECT_EQ(new_transcript_lines(), c.lines);
    }
    // A null text is dropped before encoding, so not even the encode line appears. An empty text,
    // by contrast, is sent as a message of three bytes.
    network_game_server_send_rcon_message(-1, nullptr);
    EXPECT_TRUE(new_transcript_lines().empty());
}

TEST_F(NetworkGame, SendsHappenOnlyWhereTheSideAllowsThem) {
    // A complete chat message of type 15 with chat type 1, slot 2 and no text. The send functions
    // take encoded bytes and must pass them on unchanged.
    const std::vector<std::uint8_t> data = {0x0F, 0x00, 0x01, 0x02, 0x00, 0x00};
    // The two server sends use opposite flags and different last arguments, which shows that these
    // are passed through rather than fixed.
    const std::string to_all = "network send to all machines, flags 0 1 1 0, final -5, 6 bytes: " + hex(data);
    const std::string to_machine = "network send to machine 4, flags 1 0 0 1, final 7, 6 bytes: " + hex(data);
    // A client's send shows up as two writes to its stream, a single byte 01 and then the message,
    // and the order is part of the check.
    const std::vector<std::string> client_stream = {"network client stream write, 1 bytes: 01",
                                                    "network client stream write, 6 bytes: " + hex(data)};
    auto send_all = [&] {
        network_game_server_send_message_to_all_machines(data.data(), 6, false, true, true, false, -5);
    };
    auto send_machine = [&] {
        network_game_server_send_message_to_machine(4, data.data(), 6, true, false, false, true, 7);
    };
    auto send_client = [&] { network_game_client_send_message(data.data(), 6); };
    struct Case {
        const char *state;
        void (*enter)();
        std::vector<std::string> all, machine, client_send;
    };
    // Outside a game nothing may be sent by any of the three functions. While hosting, the two
    // server sends work and the client's does nothing.
    std::vector<Case> cases = {
        {"no game", Standin::network_leave, {}, {}, {}},
        {"hosting", Standin::network_host, {to_all}, {to_machine}, {}},
    };
    if(client) {
        cases.push_back({"joined", [] { Standin::network_join(); }, {}, {}, client_stream});
    }
    for(const Case &c : cases) {
        SCOPED_TRACE(c.state);
        c.enter();
        // Read off after entering the state and before the first send, so lines from hosting or
        // joining do not mix with those of the sends.
        new_transcript_lines();
        const std::uint32_t counter = Standin::network_client_connection_counter();
        send_all();
        EXPECT_EQ(new_transcript_lines(), c.all);
        send_machine();
        EXPECT_EQ(new_transcript_lines(), c.machine);
        send_client();
        EXPECT_EQ(new_transcript_lines(), c.client_send);
        // The connection's counter goes up by one for a client send that happens. It stays put for
        // a refused one, and the server sends must not touch it either.
        EXPECT_EQ(Standin::network_client_connection_counter(), counter + (c.client_send.empty() ? 0 : 1));
    }
}

TEST_F(NetworkGame, ChatLinesAreCutToTheClientsBufferBetweenCharacters) {
    // A dedicated server has no connection to chat over, so the call is refused with a line in the
    // transcript and the cutting cases do not apply.
    if(!client) {
        network_game_client_send_chat_message(0, "hello");
        EXPECT_EQ(new_transcript_lines(), std::vector<std::string>{"network client chat not sent: not connected"});
        return;
    }
    Standin::network_join();
    new_transcript_lines();
    const std::string smile = "\xF0\x9F\x98\x80"; // U+1F600, a surrogate pair in UTF-16
    const std::u16string wide_smile = u"\U0001F600";
    std::string e_acutes; // é: two bytes of UTF-8, one wide character
    for(int i = 0; i < 300; i++) {
        e_acutes += "\xC3\xA9";
    }
    struct Case {
        const char *name;
        std::string text;
        std::u16string sent;
    };
    // The limit is 255 UTF-16 units, not bytes: 300 two-byte characters, 600 bytes of UTF-8, still
    // send 255. A pair after 253 units ends exactly at 255 and is kept; after 254 it would need
    // 256, so it is dropped whole and 254 are sent, never half a pair. An invalid byte becomes one
    // U+FFFD and the text after it survives.
    const Case cases[] = {
        {"short", "hello", u"hello"},
        {"300 characters", std::string(300, 'a'), std::u16string(255, u'a')},
        {"two-byte characters", e_acutes, std::u16string(255, u'\u00E9')},
        {"pair that fits", std::string(253, 'b') + smile, std::u16string(253, u'b') + wide_smile},
        {"pair at the cut", std::string(254, 'c') + smile, std::u16string(254, u'c')},
        {"pair past the cut", std::string(255, 'd') + smile, std::u16string(255, u'd')},
        {"invalid UTF-8",
         "a\xFF"
         "b",
         u"a\uFFFDb"},
        {"empty", "", u""},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.name);
        network_game_client_send_chat_message(2, c.text.c_str());
        // The slot travels as one byte, so -1 is written as 0xFF.
        const std::vector<std::uint8_t> bytes = chat_encoding(2, 0xFF, c.sent); // no local slot: -1
        EXPECT_EQ(
            new_transcript_lines(),
            std::vector<std::string>{"network client chat, " + std::to_string(bytes.size()) + " bytes: " + hex(bytes)});
    }
    // The overload for wide text must produce the same encoding as the narrow one does for the
    // same words.
    const wchar_t *wide = L"wide text";
    network_game_client_send_chat_message(1, wide);
    const std::vector<std::uint8_t> bytes = chat_encoding(1, 0xFF, u"wide text");
    EXPECT_EQ(new_transcript_lines(), std::vector<std::string>{"network client chat, " + std::to_string(bytes.size()) +
                                                               " bytes: " + hex(bytes)});
    // The casts choose the overload, as a bare nullptr would fit both. Null sends nothing, whereas
    // the empty text above still sends its six bytes of header.
    network_game_client_send_chat_message(1, static_cast<const char *>(nullptr));
    network_game_client_send_chat_message(1, static_cast<const wchar_t *>(nullptr));
    EXPECT_TRUE(new_transcript_lines().empty());
}

TEST_F(NetworkGame, MessagesDecodeIntoTheirRecords) {
    const std::vector<std::uint8_t> chat = chat_encoding(3, 6, u"hi there");
    // The header refers to the vector's bytes instead of holding them, so the vector has to stay
    // unchanged until decoding is done.
    Standin::GameMessageHeader chat_header{chat.data(), static_cast<std::uint32_t>(chat.size())};
    NetworkGameChatMessage message{};
    network_game_decode_message(&message, reinterpret_cast<NetworkGameMessages::MessageHeader *>(&chat_header));
    EXPECT_EQ(message.chat_type, 3);
    EXPECT_EQ(message.player_index, 6);
    ASSERT_NE(message.text, nullptr);
    EXPECT_EQ(std::wstring(message.text), L"hi there");

    const std::vector<std::uint8_t> rcon = rcon_encoding("status");
    Standin::GameMessageHeader rcon_header{rcon.data(), static_cast<std::uint32_t>(rcon.size())};
    NetworkGameRconMessage record;
    // Filled with a visible character first, so the zero expected in the last byte can only come
    // from decoding and not from memory that happened to be clear.
    std::memset(&record, 'z', sizeof(record));
    network_game_decode_message(&record, reinterpret_cast<NetworkGameMessages::MessageHeader *>(&rcon_header));
    EXPECT_EQ(std::string(record.text), "status");
    EXPECT_EQ(record.text[79], '\0');

    // What the game's encoder writes, its decoder reads back.
    std::vector<std::uint8_t> buffer(network_game_encode_buffer_size);
    wchar_t text[] = L"round trip";
    NetworkGameChatMessage sent{1, {}, 4, {}, text};
    const std::uint32_t size = network_game_encode_message(buffer.data(), NETWORK_GAME_MESSAGE_TYPE_HUD_CHAT, &sent);
    EXPECT_EQ(size, chat_encoding(1, 4, u"round trip").size());
    // The buffer was made as large as the encoder may need. It is cut to the 6 + 2 * 10 = 26 bytes
    // written, since the comparison covers the vector's length too.
    buffer.resize(size);
    EXPECT_EQ(buffer, chat_encoding(1, 4, u"round trip"));
    Standin::GameMessageHeader header{buffer.data(), size};
    NetworkGameChatMessage received{};
    network_game_decode_message(&received, reinterpret_cast<NetworkGameMessages::MessageHeader *>(&header));
    EXPECT_EQ(received.chat_type, 1);
    EXPECT_EQ(received.player_index, 4);
    EXPECT_EQ(std::wstring(received.text), L"round trip");
}

// Last: the local player it spawns stays for the rest of the process.
TEST_F(NetworkGame, TheLocalPlayersSlotIsItsRconId) {
    const std::uint32_t local = Standin::game_spawn_player("local", Standin::no_handle);
    ASSERT_EQ(get_client_player_handle().handle, local);

    // The host's own player takes the first slot.
    Standin::network_host();
    EXPECT_EQ(network_game_get_local_rcon_id(), 0);
    ASSERT_TRUE(Standin::network_add_player(4, "remote"));
    NetworkGameServerInfo *server = network_game_get_server();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->players[0].get_player(), get_player_table().get_client_player());
    Player *remote = server->players[4].get_player();
    ASSERT_NE(remote, nullptr);
    // The lookup is checked in both directions: from the slot to the player, and from that
    // player's handle back to the same slot.
    EXPECT_EQ(server->get_player(remote->get_handle()), &server->players[4]);
    EXPECT_EQ(server->players[5].get_player(), nullptr); // empty: 0xFF is past the table's bound
    // The bound itself is the first index outside the table and one less is the last inside it.
    // With a bound of 2, slot value 2 finds no player and 1 finds the remote one, the latest
    // added.
    Standin::network_set_slot(5, get_player_table().element_bound);
    EXPECT_EQ(server->players[5].get_player(), nullptr);
    Standin::network_set_slot(5, get_player_table().element_bound - 1);
    EXPECT_EQ(server->players[5].get_player(), remote);

    if(client) {
        // A client is in the slot the server gave it, which its chat carries.
        Standin::network_join();
        EXPECT_EQ(network_game_get_local_rcon_id(), -1);
        // A slot stores the index half of a handle, so the upper 16 bits are masked off before the
        // local player is put into slot 3.
        Standin::network_set_slot(3, local & 0xFFFF);
        EXPECT_EQ(network_game_get_local_rcon_id(), 3);
        EXPECT_EQ(chat_get_local_rcon_id(), 3);
        new_transcript_lines();
        network_game_client_send_chat_message(0, "gg");
        // The slot byte is now 3, where the earlier chat test without a local player had 0xFF.
        const std::vector<std::uint8_t> bytes = chat_encoding(0, 3, u"gg");
        EXPECT_EQ(
            new_transcript_lines(),
            std::vector<std::string>{"network client chat, " + std::to_string(bytes.size()) + " bytes: " + hex(bytes)});
    }
}

} // namespace
