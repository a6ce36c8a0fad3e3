// Game state inside a stand-in game (built for each side) with a loaded map of bipeds, a vehicle with
// seats, weapons and a damage effect: the framework's object and player tables against the game's own,
// object creation, deletion and damage through the game's functions, units entering and leaving a
// vehicle, the local player, the other state tables, the pause flag and the camera.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include <vornelt/engine/game_state.hpp>
#include <vornelt/engine/network_game.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/engine/unit_scripting.hpp>
#include <vornelt/side.hpp>

#include "game/objects.hpp"
#include "game_test_support.hpp"
#include "runtime_error_of.hpp"

extern "C" {
// The game's own records (standin/game/object_code.S, network_code.S, objects.cpp).
extern std::byte *game_object_table_pointer;
extern std::byte *game_player_table_pointer;
extern std::byte *game_local_player_pointer;
// Decides the network flag passed to object creation and which server information is read. The
// fixture and several tests swap it with std::exchange and put the old value back, because the
// suite shares one running game.
extern std::uint16_t game_network_server_type;
// A 0x1EC byte header followed by 16 player slots of 32 bytes each, 1004 bytes in all. The client
// record below has the same layout.
extern std::uint8_t game_server_info_host[0x1EC + 16 * 32];
extern std::uint8_t game_server_info_client[0x1EC + 16 * 32];
}

namespace {

using namespace Vornelt::Engine;
using namespace VorneltTest;

// Written out as 0xFFFFFFFF in the transcript, which is why the expected lines for a parentless
// object contain that number.
constexpr ResourceHandle none{ResourceHandle::none};

/// How the lookups answered while the game had no tables, before they were ever read.
struct LookupsWithoutTables {
    // The flags start out false, so a lookup that setup did not reach shows up as a failed
    // expectation, not as a pass.
    bool empty_object_table = false;
    bool empty_player_table = false;
    ResourceHandle client_player;
    bool server_slot_without_player = false;
    bool object_table_after = false;
    bool player_table_after = false;
    bool client_player_after = false;
};

// Setup runs once for the suite, so the tests share one started game and one map, and objects made
// by one test can still exist in the next. Each test therefore works with handles it created
// itself and does not assume an empty table.
class GameStateGame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        start_framework_in_game_with_maps({"scene"});
        // A null table is read again at the next call: take the tables away before the first lookup.
        std::byte *objects = std::exchange(game_object_table_pointer, nullptr);
        std::byte *players = std::exchange(game_player_table_pointer, nullptr);
        std::byte *local = std::exchange(game_local_player_pointer, nullptr);
        // The address must differ from the game's table, so the lookup answered with some other,
        // empty table. With a bound of 0 even index 0 is out of range and gives null. The braced
        // std::uint32_t picks the overload that takes an index instead of a handle.
        without_tables.empty_object_table = &get_object_table() != reinterpret_cast<ObjectTable *>(objects) &&
                                            get_object_table().element_bound == 0 &&
                                            get_object_table().get_object(std::uint32_t{0}) == nullptr;
        without_tables.empty_player_table = &get_player_table() != reinterpret_cast<PlayerTable *>(players) &&
                                            get_player_table().get_player(ResourceHandle{0}) == nullptr;
        without_tables.client_player = get_client_player_handle();
        // The server information is dereferenced on the next line, so the game is made to host one
        // for the length of this lookup. The player table is still absent, which leaves slot 0
        // without a player to resolve to.
        std::uint16_t server_type = std::exchange(game_network_server_type, NETWORK_GAME_SERVER_LOCAL);
        without_tables.server_slot_without_player = network_game_get_server()->players[0].get_player() == nullptr;
        game_network_server_type = server_type;
        // All three pointers go back before the second round of lookups, which must now reach the
        // game's own tables.
        game_object_table_pointer = objects;
        game_player_table_pointer = players;
        game_local_player_pointer = local;
        // The same getters are called a second time. Had the first, tableless answer been kept,
        // the addresses would not match the game's pointers here.
        without_tables.object_table_after = &get_object_table() == reinterpret_cast<ObjectTable *>(objects);
        without_tables.player_table_after = &get_player_table() == reinterpret_cast<PlayerTable *>(players);
        // Nobody has been spawned yet, so even with its record back the game has no local player.
        // This has to run before any test spawns one.
        without_tables.client_player_after = get_client_player_handle() == none;

        // A failure here returns from setup at once and leaves the tag handles below unset. The
        // tags are looked up after this call because they belong to the map it loads.
        ASSERT_TRUE(Standin::game_start_map("scene"));
        biped = tag_handle("characters\\cyborg\\cyborg", TAG_CLASS_BIPED);
        vehicle = tag_handle("vehicles\\warthog\\warthog", TAG_CLASS_VEHICLE);
        rifle = tag_handle("weapons\\assault rifle\\assault rifle", TAG_CLASS_WEAPON);
        pistol = tag_handle("weapons\\pistol\\pistol", TAG_CLASS_WEAPON);
        bullet = tag_handle("weapons\\assault rifle\\bullet", TAG_CLASS_DAMAGE_EFFECT);
        cursor = tag_handle("ui\\shell\\bitmaps\\cursor", TAG_CLASS_BITMAP);
    }

    static ResourceHandle tag_handle(const char *path, TagClassInt tag_class) {
        // A missing tag is recorded as a failure with its path and setup carries on with the null
        // handle, so one run reports every missing tag. A fatal assertion would not compile in a
        // function that returns a value.
        const Tag *tag = get_tag(path, tag_class);
        EXPECT_NE(tag, nullptr) << path;
        return tag != nullptr ? tag->handle : none;
    }

    /// Creates an object through the framework, as a plugin would.
    static ResourceHandle create(ResourceHandle tag, Point3D position = {0, 0, 0}, ResourceHandle parent = none) {
        return get_object_table().create_object(tag, position, parent);
    }

    /// What the transcript gained while `action` ran.
    static std::string transcript_of(const std::function<void()> &action) {
        // The transcript grows for the whole process, so its length is noted first and only the
        // added part is returned. An identical line from an earlier test can then not satisfy a
        // search.
        std::size_t before = game_transcript().size();
        action();
        return game_transcript().substr(before);
    }

    static std::string hex(ResourceHandle handle) {
        // Room for "0x", eight digits and the terminator. The upper case digits must match the
        // transcript's spelling, since the tests search for this text literally.
        char text[11];
        std::snprintf(text, sizeof(text), "0x%08X", handle.handle);
        return text;
    }

    static inline LookupsWithoutTables without_tables;
    static inline ResourceHandle biped, vehicle, rifle, pistol, bullet, cursor;
};

// Only reports what setup recorded. By the time a test runs the tables are back in place, so the
// lookups could not be made here.
TEST_F(GameStateGame, ALookupWithoutATableIsReadAgainLater) {
    EXPECT_TRUE(without_tables.empty_object_table);
    EXPECT_TRUE(without_tables.empty_player_table);
    EXPECT_EQ(without_tables.client_player, none);
    EXPECT_TRUE(without_tables.server_slot_without_player);
    EXPECT_TRUE(without_tables.object_table_after);
    EXPECT_TRUE(without_tables.player_table_after);
    EXPECT_TRUE(without_tables.client_player_after);
}

TEST_F(GameStateGame, CreatesAnObjectOfALoadedTagThroughTheGame) {
    ResourceHandle handle;
    // The coordinates have exact float values, so the stored position can be compared with plain
    // equality further down. In the transcript they appear with two decimals, -2 as -2.00.
    std::string calls = transcript_of([&] { handle = create(rifle, {1.5F, -2, 3}); });
    ASSERT_NE(handle, none) << calls;
    EXPECT_NE(calls.find("create object query: tag " + hex(rifle) + ", parent 0xFFFFFFFF\n"), std::string::npos)
        << calls;
    // The client hosts the scene's multiplayer game (network flag 0); the dedicated server serves it (3).
    bool hosting = network_game_get_server_type() == NETWORK_GAME_SERVER_LOCAL;
    // Side 0 is the client. This ties the flag expected in the transcript to the side the test was
    // built for.
    EXPECT_EQ(hosting, Vornelt::get_vornelt_side() == 0);
    EXPECT_NE(calls.find("create object: tag " + hex(rifle) + ", parent 0xFFFFFFFF, position (1.50, -2.00, 3.00), " +
                         (hosting ? "network flag 0\n" : "network flag 3\n")),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("object " + hex(handle) + " created: weapon"), std::string::npos) << calls;

    // The framework's records read what the game wrote.
    auto *weapon = static_cast<WeaponObject *>(get_object_table().get_object(handle));
    // The cast to a weapon is unchecked and keeps a null as null, so this has to hold before any
    // field is read. The type field is compared afterwards to show that the cast was right.
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->tag_handle, rifle);
    EXPECT_EQ(weapon->type, OBJECT_TYPE_WEAPON);
    EXPECT_EQ(weapon->position.x, 1.5F);
    EXPECT_EQ(weapon->position.y, -2.0F);
    EXPECT_EQ(weapon->position.z, 3.0F);
    EXPECT_EQ(weapon->vitals.health, 1.0F);
    EXPECT_EQ(weapon->parent_object, none);
    const ObjectTable &table = get_object_table();
    // Goes past the lookup and reads the slot directly. The low half of a handle picks the slot
    // and the high half must equal the id stored there.
    EXPECT_EQ(table.first_element[handle.index()].id, handle.id());
    EXPECT_LT(handle.index(), table.element_bound);

    // A child of the weapon, and the flag of the other kind of game.
    std::uint16_t server_type =
        std::exchange(game_network_server_type, hosting ? NETWORK_GAME_SERVER_NONE : NETWORK_GAME_SERVER_LOCAL);
    // The server type is read at each creation, so swapping it changes the flag within one
    // process: a hosting client now reports 3 and the dedicated server reports 0.
    ResourceHandle child;
    calls = transcript_of([&] { child = create(pistol, {0, 0, 1}, handle); });
    // Put back before the checks, so a failed assertion below cannot leave the other kind of game
    // set for later tests.
    game_network_server_type = server_type;
    EXPECT_NE(calls.find("parent " + hex(handle) + ", position (0.00, 0.00, 1.00), network flag " +
                         (hosting ? "3\n" : "0\n")),
              std::string::npos)
        << calls;
    ASSERT_NE(get_object_table().get_object(child), nullptr);
    EXPECT_EQ(get_object_table().get_object(child)->parent_object, handle);

    // A tag of no object class, and no tag at all: nothing is made.
    EXPECT_EQ(create(cursor), none);
    EXPECT_EQ(create(none), none);
    EXPECT_NE(game_transcript().find("object not created: tag " + hex(cursor) + " is of no object class"),
              std::string::npos);
}

// Follows one slot through use, deletion and reuse, to show what a handle lookup compares that an
// index lookup does not.
TEST_F(GameStateGame, LooksObjectsUpByHandleAndByIndex) {
    ResourceHandle first = create(biped);
    ASSERT_NE(first, none);
    BaseObject *object = get_object_table().get_object(first);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(get_object_table().get_object(std::uint32_t{first.index()}), object);

    std::string calls = transcript_of([&] { get_object_table().delete_object(first); });
    EXPECT_NE(calls.find("delete object: " + hex(first) + "\nobject " + hex(first) + " deleted\n"), std::string::npos)
        << calls;
    EXPECT_EQ(get_object_table().get_object(first), nullptr);
    EXPECT_EQ(get_object_table().get_object(std::uint32_t{first.index()}), nullptr) << "the slot is free";

    // The next object takes the freed slot with a fresh id: the old handle is stale.
    ResourceHandle second = create(biped);
    // The stale handle case below needs the same slot with another id. If the game had picked a
    // different slot, that case would prove nothing, so the test stops here.
    ASSERT_EQ(second.index(), first.index());
    ASSERT_NE(second.id(), first.id());
    // A handle is the id shifted up 16 bits, joined with the index: id 0xABCD and index 5 give
    // 0xABCD0005. The third case keeps a valid id and uses the bound as index, so only the range
    // check can reject it.
    const struct {
        const char *what;
        ResourceHandle handle;
        bool found;
    } handles[] = {
        {"the new handle", second, true},
        {"the stale handle: right index, old id", first, false},
        {"an index at the bound", ResourceHandle{std::uint32_t{second.id()} << 16 | get_object_table().element_bound},
         false},
        {"no handle", none, false},
    };
    for(const auto &c : handles) {
        EXPECT_EQ(get_object_table().get_object(c.handle) != nullptr, c.found) << c.what;
    }
    EXPECT_EQ(get_object_table().get_object(std::uint32_t{first.index()}), get_object_table().get_object(second))
        << "by index only the bound is compared";
    // The bound is one past the last usable index, so the index lookup must refuse it as well.
    EXPECT_EQ(get_object_table().get_object(std::uint32_t{get_object_table().element_bound}), nullptr);

    // Deleting by the bare index.
    calls = transcript_of([&] { get_object_table().delete_object(std::uint32_t{second.index()}); });
    // The bare index reaches the game with a zero id half. substr(6) drops "0x" and the four id
    // digits, so 0xABCD0005 becomes 0x00000005. The second line carries the full handle, which
    // shows that the game found the object from its index alone.
    EXPECT_NE(calls.find("delete object: 0x0000" + hex(second).substr(6) + "\nobject " + hex(second) + " deleted\n"),
              std::string::npos)
        << calls;
    EXPECT_EQ(get_object_table().get_object(second), nullptr);
}

TEST_F(GameStateGame, DamageLowersTheVitalsByTheEffectsDamageTimesTheMultiplier) {
    ResourceHandle target = create(biped);
    ResourceHandle shooter = create(biped);
    // The player is tied to the shooter's biped. Player and causing object are separate handles in
    // the call, and each must arrive in its own place.
    ResourceHandle player{Standin::game_spawn_player("Shooter", shooter.handle)};
    ASSERT_NE(player, none);
    std::string calls = transcript_of([&] { apply_damage(target, bullet, 1.5F, player, shooter); });
    EXPECT_NE(calls.find("apply damage: object " + hex(target) + ", effect " + hex(bullet) +
                         ", multiplier 1.50, player " + hex(player) + ", causing object " + hex(shooter) +
                         ", then 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF 0x00000000\n"),
              std::string::npos)
        << calls;
    // The damage record, byte for byte: the effect, 0, the player, the causing object, 0, three words of
    // 0x0000FFFF around a 0, zeros, 1.0 and the multiplier, zeros.
    auto word = [](std::uint32_t value) {
        // Lowest byte first, as the value lies in memory: 0x3F800000 becomes 0000803F. The buffer
        // holds eight digits and the terminator.
        char text[9];
        std::snprintf(text, sizeof(text), "%02X%02X%02X%02X", value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF,
                      value >> 24);
        return std::string(text);
    };
    // Two digits stand for one byte, hence the doubled zero counts. Nine words fill 36 bytes and
    // 28 zero bytes lead to offset 64, where 1.0 stands, with the multiplier 1.5 (0x3FC00000) at
    // 68. Eight more zero bytes make 80.
    std::string record = word(bullet.handle) + word(0) + word(player.handle) + word(shooter.handle) + word(0) +
                         word(0xFFFF) + word(0) + word(0xFFFF) + word(0xFFFF) + std::string(28 * 2, '0') +
                         word(0x3F800000) + word(0x3FC00000) + std::string(8 * 2, '0');
    // The line break at the end is part of the search, so a record with extra bytes after the
    // expected ones would not match.
    EXPECT_NE(calls.find("damage record: " + record + "\n"), std::string::npos) << calls;
    BaseObject *object = get_object_table().get_object(target);
    ASSERT_NE(object, nullptr);
    // 25 damage times 1.5 out of a base health of 100.
    EXPECT_FLOAT_EQ(object->vitals.health, 1.0F - 37.5F / 100);
    // Recent damage is kept in points, not as a fraction of the base health.
    EXPECT_FLOAT_EQ(object->vitals.recent_health_damage, 37.5F);
    EXPECT_FALSE(object->vitals.flags.killed);

    // 25 times 3 is 75 points, or 0.75, more than the 0.625 left. Health stops at exactly 0
    // instead of going to -0.125, and the killed flag is set. Null player and causing object
    // handles are accepted.
    apply_damage(target, bullet, 3, none, none);
    EXPECT_EQ(object->vitals.health, 0.0F);
    EXPECT_TRUE(object->vitals.flags.killed);

    // An effect that is no damage effect changes nothing.
    ResourceHandle other = create(biped);
    calls = transcript_of([&] { apply_damage(other, rifle, 1, none, none); });
    EXPECT_NE(calls.find("no damage: not a damage effect"), std::string::npos) << calls;
    // A fresh biped is used, so untouched health is exactly 1 and even slight damage would show.
    EXPECT_EQ(get_object_table().get_object(other)->vitals.health, 1.0F);
}

TEST_F(GameStateGame, SeatsAUnitByLabelOrNumberAndRefusesWhatIsNoSeat) {
    ResourceHandle chief = create(biped);
    ResourceHandle hog = create(vehicle, {5, 0, 0});
    ResourceHandle rifle_object = create(rifle);
    // Created and deleted at once to get a stale handle. No further object is created in this
    // test, so nothing takes over its slot.
    ResourceHandle gone = create(vehicle);
    get_object_table().delete_object(gone);
    // The pointer is kept for the whole test. Each enter and exit is judged by the parent and seat
    // number the game writes into this same record.
    auto *unit = static_cast<UnitObject *>(get_object_table().get_object(chief));
    ASSERT_NE(unit, nullptr);

    std::string calls = transcript_of([&] { unit_scripting_enter_vehicle(chief, hog, "W-gunner"); });
    EXPECT_NE(calls.find("unit enter vehicle: unit " + hex(chief) + ", vehicle " + hex(hog) + ", seat \"W-gunner\"\n"),
              std::string::npos)
        << calls;
    EXPECT_EQ(unit->parent_object, hog);
    // The game turns the label into a seat number, counted from 0.
    EXPECT_EQ(unit->vehicle_seat_id, 1);

    calls = transcript_of([&] { unit_scripting_exit_vehicle(chief); });
    EXPECT_NE(calls.find("unit exit vehicle: unit " + hex(chief) + "\n"), std::string::npos) << calls;
    EXPECT_EQ(unit->parent_object, none);
    // Seat 0 is a real seat, so a unit outside any vehicle is marked with -1.
    EXPECT_EQ(unit->vehicle_seat_id, -1);

    // By number the game is given that seat's label.
    calls = transcript_of([&] { unit_scripting_enter_vehicle(chief, hog, std::uint32_t{2}); });
    EXPECT_NE(calls.find("seat \"W-passenger\"\n"), std::string::npos) << calls;
    EXPECT_EQ(unit->vehicle_seat_id, 2);
    // The unit must be outside before the refusals start, otherwise the final check of its parent
    // would not show that they seated nobody.
    unit_scripting_exit_vehicle(chief);

    // The vehicle's tag taken away for a moment, through the object's own record.
    auto without_tag = [&](const std::function<void()> &action) {
        BaseObject *hog_object = get_object_table().get_object(hog);
        ResourceHandle tag = std::exchange(hog_object->tag_handle, none);
        action();
        hog_object->tag_handle = tag;
    };
    // Labels must match in full and in letter case, so a prefix, an extended label and a lower
    // case one all fail. Seat numbers run from 0 to 2 on this vehicle, which makes 3 the first one
    // out of range. The closures run only in the loop below.
    const struct {
        const char *what;
        std::function<void()> enter;
        const char *error;
    } refusals[] = {
        {"a biped as the vehicle", [&] { unit_scripting_enter_vehicle(chief, chief, "W-driver"); },
         "object is not a vehicle"},
        {"a weapon as the vehicle", [&] { unit_scripting_enter_vehicle(chief, rifle_object, std::uint32_t{0}); },
         "object is not a vehicle"},
        {"a stale vehicle handle", [&] { unit_scripting_enter_vehicle(chief, gone, "W-driver"); },
         "vehicle object not found"},
        {"no vehicle", [&] { unit_scripting_enter_vehicle(chief, none, std::uint32_t{0}); },
         "vehicle object not found"},
        {"the first characters of a longer label", [&] { unit_scripting_enter_vehicle(chief, hog, "W-drive"); },
         "seat not found"},
        {"a label longer than the seat's", [&] { unit_scripting_enter_vehicle(chief, hog, "W-driverX"); },
         "seat not found"},
        {"a label in other letter case", [&] { unit_scripting_enter_vehicle(chief, hog, "w-driver"); },
         "seat not found"},
        {"a seat number equal to the seat count", [&] { unit_scripting_enter_vehicle(chief, hog, std::uint32_t{3}); },
         "seat index out of bounds"},
        {"a vehicle without its tag",
         [&] { without_tag([&] { unit_scripting_enter_vehicle(chief, hog, "W-driver"); }); }, "vehicle tag not found"},
    };
    for(const auto &refusal : refusals) {
        std::string error;
        // The exception is turned into text inside the recorded action, so transcript_of still
        // gets to return what was written before the throw.
        calls = transcript_of([&] { error = runtime_error_of(refusal.enter); });
        EXPECT_EQ(error, refusal.error) << refusal.what;
        // The arguments are checked before the game's function is called, so a refused request
        // leaves no entry line in the transcript.
        EXPECT_EQ(calls.find("unit enter vehicle"), std::string::npos) << refusal.what << ": nothing is called";
    }
    EXPECT_EQ(unit->parent_object, none);
}

TEST_F(GameStateGame, PlayersAndTheLocalPlayer) {
    ResourceHandle body = create(biped);
    std::uint32_t spawned = Standin::game_spawn_player("Chief", body.handle);
    // The spawn function returns a plain number, so it is compared with the game-side constant
    // before being wrapped in a handle.
    ASSERT_NE(spawned, Standin::no_handle);
    const ResourceHandle chief{spawned};
    PlayerTable &players = get_player_table();
    // The first player spawned in this process is the local one.
    ResourceHandle client = get_client_player_handle();
    // The local player need not be Chief: if the damage test ran earlier, it is that test's
    // Shooter. The checks therefore only require the local player lookups to agree with each
    // other.
    ASSERT_NE(client, none);
    Player *client_player = players.get_client_player();
    ASSERT_NE(client_player, nullptr);
    EXPECT_EQ(client_player->get_handle(), client);
    EXPECT_EQ(players.get_player(client), client_player);

    Player *player = players.get_player(chief);
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->name, "Chief");
    EXPECT_EQ(player->object_handle, body);
    EXPECT_EQ(player->get_handle(), chief);
    // The link runs both ways: the player record names its body and the body's object record names
    // the player.
    EXPECT_EQ(get_object_table().get_object(body)->player, chief);

    // The stale case flips the lowest bit of the id, 0xABCD to 0xABCC for example, so it is sure
    // to differ while the index stays valid. The last case keeps the id and puts the index just
    // out of range.
    const struct {
        const char *what;
        ResourceHandle handle;
    } missing[] = {
        {"no handle", none},
        {"a stale id", ResourceHandle{(chief.id() ^ 1U) << 16 | chief.index()}},
        {"an index at the bound", ResourceHandle{std::uint32_t{chief.id()} << 16 | players.element_bound}},
    };
    for(const auto &c : missing) {
        EXPECT_EQ(players.get_player(c.handle), nullptr) << c.what;
    }
}

TEST_F(GameStateGame, PlayersOfTheServerSlots) {
    PlayerTable &players = get_player_table();
    // Both players are spawned without a body, since slot lookups go through the player table and
    // need no object.
    ResourceHandle first{Standin::game_spawn_player("Slot", Standin::no_handle)};
    ResourceHandle second{Standin::game_spawn_player("Gone", Standin::no_handle)};
    ASSERT_NE(first, none);
    ASSERT_NE(second, none);
    std::uint16_t server_type = std::exchange(game_network_server_type, NETWORK_GAME_SERVER_NONE);
    // With no network game there is no server information to search, so even a valid slot number
    // gives null.
    EXPECT_EQ(players.get_player_by_rcon_handle(0), nullptr) << "no server information without a network game";

    // The side's server information: the host's in the game the client hosts, the client's words on
    // the dedicated server.
    bool server = Vornelt::get_vornelt_side() == 1;
    game_network_server_type = server ? NETWORK_GAME_SERVER_DEDICATED : NETWORK_GAME_SERVER_LOCAL;
    // The bytes have to be written to the record the framework reads on this side, or the lookups
    // below would not see them.
    std::uint8_t *information = server ? game_server_info_client : game_server_info_host;
    // The last byte of a slot holds the player's index. For slot 2 that is 0x1EC + 64 + 0x1F =
    // 0x24B, and for slot 15 it is the final byte of the array. A reference is returned so that
    // the slots can be assigned.
    auto slot_index = [&](int slot) -> std::uint8_t & { return information[0x1EC + 32 * slot + 0x1F]; };
    slot_index(0) = static_cast<std::uint8_t>(first.index());
    slot_index(1) = 0xFF;
    slot_index(2) = static_cast<std::uint8_t>(second.index());
    slot_index(15) = static_cast<std::uint8_t>(first.index());
    // The pointer is fetched while the handle is still valid. Once the id is overwritten below, a
    // lookup by that handle would fail.
    Player *gone = players.get_player(second);
    ASSERT_NE(gone, nullptr);
    // An id of 0xFFFF marks the player record as free, although slot 2 still holds its index.
    std::uint16_t id = std::exchange(gone->player_id, 0xFFFF);

    // The argument is a slot number, not a player index: slots 0 and 15 carry the same index and
    // give the same player.
    EXPECT_EQ(players.get_player_by_rcon_handle(0), players.get_player(first));
    EXPECT_EQ(players.get_player_by_rcon_handle(15), players.get_player(first));
    EXPECT_EQ(players.get_player_by_rcon_handle(1), nullptr) << "an index byte not below the bound";
    EXPECT_EQ(players.get_player_by_rcon_handle(2), nullptr) << "a free player";
    // Slots run from 0 to 15, so 16 is the first number past the end.
    EXPECT_EQ(players.get_player_by_rcon_handle(16), nullptr);
    // The search in the other direction finds a player who stands in both slot 0 and slot 15, and
    // answers with the lower one.
    EXPECT_EQ(network_game_get_server()->get_player(first), &network_game_get_server()->players[0]);

    gone->player_id = id;
    // Only the id has changed since the null answer for this slot, so the id alone decided it.
    EXPECT_EQ(players.get_player_by_rcon_handle(2), players.get_player(second));
    game_network_server_type = server_type;
}

TEST_F(GameStateGame, TheOtherStateTablesThePauseFlagAndTheCamera) {
    bool client = Vornelt::get_vornelt_side() == 0;
    EXPECT_NE(get_antenna_table(), nullptr);
    EXPECT_NE(get_flag_table(), nullptr);
    EXPECT_NE(get_light_table(), nullptr);
    // Decals, effects and particles exist only on the client. The comparison also demands null on
    // the dedicated server.
    EXPECT_EQ(get_decal_table() != nullptr, client);
    EXPECT_EQ(get_effect_table() != nullptr, client);
    EXPECT_EQ(get_particle_table() != nullptr, client);

    EXPECT_FALSE(game_paused());
    // The flag is set on both sides. On the dedicated server the framework must answer false in
    // spite of it.
    Standin::game_set_paused(true);
    EXPECT_EQ(game_paused(), client) << "the dedicated server is never paused";
    // Cleared again so that later tests in the same process do not run in a paused game.
    Standin::game_set_paused(false);
    EXPECT_FALSE(game_paused());

    Standin::game_move_camera(10, -20, 30.5F);
    CameraData &camera = get_camera_data();
    EXPECT_EQ(camera.position.x, 10.0F);
    EXPECT_EQ(camera.position.y, -20.0F);
    EXPECT_EQ(camera.position.z, 30.5F);
    camera.fov = 1.25F;
    // The field was written through the returned reference and is read through a new call, so
    // writes to the camera data last beyond the reference they were made with.
    EXPECT_EQ(get_camera_data().fov, 1.25F);
    // Each type is set and read back in turn, so an answer remembered from an earlier call would
    // fail from the second type on.
    for(std::uint16_t type : {CAMERA_CINEMATIC, CAMERA_DEBUG, CAMERA_FIRST_PERSON}) {
        Standin::game_set_camera_type(type);
        EXPECT_EQ(get_camera_type(), type);
    }
}

} // namespace
