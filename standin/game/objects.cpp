// The game's object and player tables, the objects' memory, and what the game's object functions do
// (object_code.S calls in here): creating an object of a loaded tag, deleting it, damaging it, seating a
// unit in a vehicle and taking it out. Each call of a game function is recorded in the transcript with
// its arguments, then what the game did.
#include "game/objects.hpp"

#include <array>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "game/game.hpp"
#include "game/game_table.hpp"
#include "game/maps.hpp"
#include "game/records.hpp"
#include "game/tags.hpp"
#include "transcript.hpp"

namespace Standin {

// One slot of the object table. A null object pointer marks a free slot; the id is the upper half
// of the handle of the object in it. The size of 12 holds only with 4-byte pointers, so the build
// must be 32-bit.
struct ObjectElement {
    std::uint16_t id;
    std::uint8_t unread_2[6];
    std::byte *object;
};
static_assert(sizeof(ObjectElement) == 12);

// Also the number of memory blocks in object_memory, as element n always uses block n.
inline constexpr std::size_t object_capacity = 64;
inline constexpr std::size_t player_capacity = 16;
inline constexpr std::size_t player_size = 512;

} // namespace Standin

extern "C" {
// The tables' headers, the local player (its handle at +4), the camera data and directors (object_code.S);
// the pause state (client_code.S).
extern Standin::GameTable game_object_table;
extern Standin::GameTable game_player_table;
extern std::uint32_t game_local_player[2];
extern std::byte game_camera_data[0x60];
extern std::byte game_camera_directors[0x60 * 4];
#ifdef STANDIN_CLIENT
extern std::uint8_t game_time_state[4];
#endif
// The game's code that deals damage through its damage routine (object_code.S): the damage record, the
// object and four more words.
void game_deal_damage(const std::byte *record, std::uint32_t object, std::uint32_t word_3, std::uint32_t word_4,
                      std::uint32_t word_5, std::uint32_t word_6);

// The tables' elements, which object_code.S points the headers at.
Standin::ObjectElement game_object_elements[Standin::object_capacity];
// Raw bytes, because the fields are reached through the offsets in the Player namespace below.
std::byte game_player_elements[Standin::player_capacity][Standin::player_size];
}

namespace Standin {

namespace {

constexpr std::size_t object_size = 0x600; // room for the largest kind, a vehicle

// Where the game keeps what it keeps in an object, by the kind of object.
namespace Object {
// Offsets in bytes from the start of the object's memory block, for use with get and put.
constexpr std::size_t tag_handle = 0x000;
constexpr std::size_t position = 0x05C;
constexpr std::size_t type = 0x0B4;
constexpr std::size_t player = 0x0C0;
constexpr std::size_t owner_object = 0x0C4;
constexpr std::size_t vitals = 0x0D8;
constexpr std::size_t parent_object = 0x11C;
// Units.
constexpr std::size_t vehicle_seat = 0x2F0;
constexpr std::size_t weapons = 0x2F8;
} // namespace Object

namespace Vitals {
// These count from the start of the vitals, not of the object: health lies at 0x0D8 + 0x08 = 0x0E0
// of the object.
constexpr std::size_t base_health = 0x00;
constexpr std::size_t base_shield = 0x04;
// A fraction of the base value, not points: 1.0 is full health whatever base_health holds.
constexpr std::size_t health = 0x08;
constexpr std::size_t shield = 0x0C;
constexpr std::size_t current_health_damage = 0x14;
constexpr std::size_t recent_health_damage = 0x20;
constexpr std::size_t flags = 0x2E;
// A bit of the 16-bit flags word, so it has to be combined with the bits already there.
constexpr std::uint16_t killed = 1 << 5;
} // namespace Vitals

namespace Player {
constexpr std::size_t id = 0x000;
constexpr std::size_t local_handle = 0x002;
constexpr std::size_t name = 0x004;
// Includes the terminating zero, which leaves 23 bytes for the name itself.
constexpr std::size_t name_size = 24;
constexpr std::size_t object_handle = 0x034;
constexpr std::size_t previous_object_handle = 0x038;
constexpr std::size_t index = 0x067;
} // namespace Player

// Vehicle tags keep their seats as a block at 0x2E4 (count) and 0x2E8 (address); a seat is 284 bytes with
// its 32-character label at 4. Damage effect tags keep their damage at 0x1D0.
constexpr std::size_t vehicle_seat_count = 0x2E4;
constexpr std::size_t vehicle_seats = 0x2E8;
// Seat n starts n * 284 bytes into the block, so the label of seat 2 is at 568 + 4 = 572.
constexpr std::size_t vehicle_seat_size = 284;
constexpr std::size_t vehicle_seat_label = 4;
constexpr std::size_t vehicle_seat_label_size = 32;
constexpr std::size_t damage_effect_damage = 0x1D0;

// Ties a tag's class code to the type number written into the object and the name shown in the
// transcript. The unit flag decides whether an object gets seat and weapon fields and may enter or
// leave a vehicle.
struct ObjectClass {
    std::uint32_t code;
    std::uint16_t type;
    const char *name;
    bool unit;
};
constexpr std::array<ObjectClass, 12> object_classes = {{
    {tag_class("bipd"), 0, "biped", true},
    {tag_class("vehi"), 1, "vehicle", true},
    {tag_class("weap"), 2, "weapon", false},
    {tag_class("eqip"), 3, "equipment", false},
    {tag_class("garb"), 4, "garbage", false},
    {tag_class("proj"), 5, "projectile", false},
    {tag_class("scen"), 6, "scenery", false},
    {tag_class("mach"), 7, "device_machine", false},
    {tag_class("ctrl"), 8, "device_control", false},
    {tag_class("lifi"), 9, "device_light_fixture", false},
    {tag_class("plac"), 10, "placeholder", false},
    {tag_class("ssce"), 11, "sound_scenery", false},
}};
constexpr std::uint32_t damage_effect_class = tag_class("jpt!");

// The first object id the game hands out; every creation takes the next.
constexpr std::uint16_t first_object_id = 0xE174;
constexpr std::uint16_t first_player_id = 0xEC70;

// Shared by all creations, so an element that is reused gets a different id from the one its last
// object had.
std::uint16_t next_object_id = first_object_id;
std::uint16_t next_player_id = first_player_id;

// Static storage for the objects, so creating one allocates nothing. The block size is a multiple
// of 16, which keeps every block aligned and not just the first.
alignas(16) std::array<std::array<std::byte, object_size>, object_capacity> object_memory;

// Null means that the tag is of a class from which no object can be made, such as a damage effect.
const ObjectClass *object_class_of(const GameTag &tag) {
    for(const auto &object_class : object_classes) {
        if(object_class.code == tag.primary_class) {
            return &object_class;
        }
    }
    return nullptr;
}

// Splits a handle into index (low 16 bits) and id (high 16 bits): 0xE1740003 is element 3 with id
// 0xE174. The id must match as well, so a handle kept after its object was deleted does not find
// the next object in the same element.
ObjectElement *object_element(std::uint32_t handle) {
    auto &table = game_object_table;
    std::uint32_t index = handle & 0xFFFF;
    if(index >= table.element_bound) {
        return nullptr;
    }
    ObjectElement &element = game_object_elements[index];
    return element.object != nullptr && element.id == handle >> 16 ? &element : nullptr;
}

std::byte *object_of(std::uint32_t handle) {
    ObjectElement *element = object_element(handle);
    return element != nullptr ? element->object : nullptr;
}

// The index comes from the element's address, so this must be given a reference into the table and
// never a copy.
std::uint32_t handle_of(const ObjectElement &element) {
    return static_cast<std::uint32_t>(element.id) << 16 | static_cast<std::uint32_t>(&element - game_object_elements);
}

// The class is looked up through the object's tag each time; the result is null when that tag is
// not found.
const ObjectClass *class_of_object(const std::byte *object) {
    const GameTag *tag = game_tag(get<std::uint32_t>(object, Object::tag_handle));
    return tag != nullptr ? object_class_of(*tag) : nullptr;
}

// Does the work for both ways of creating an object. It checks the tag first, so a refused
// creation changes neither the table nor the id counter.
std::uint32_t create(std::uint32_t tag_handle, float x, float y, float z, std::uint32_t parent) {
    const GameTag *tag = game_tag(tag_handle);
    const ObjectClass *object_class = tag != nullptr ? object_class_of(*tag) : nullptr;
    if(object_class == nullptr) {
        transcript_printf("object not created: tag 0x%08X is %s", tag_handle,
                          tag == nullptr ? "not loaded" : "of no object class");
        return no_handle;
    }
    auto &table = game_object_table;
    // Takes the first gap before growing the table. With a bound of 4 and element 2 free it stops
    // at 2; with all four in use it stops at 4, the bound itself.
    std::size_t index = 0;
    while(index < table.element_bound && game_object_elements[index].object != nullptr) {
        index++;
    }
    // Has to come before the bound is raised, or a full table would grow past its 64 elements.
    if(index == object_capacity) {
        transcript_line("object not created: the object table is full");
        return no_handle;
    }
    if(index == table.element_bound) {
        // Nothing in this file lowers the bound again: deletion only leaves a gap for a later
        // creation.
        table.element_bound++;
    }
    std::byte *object = object_memory[index].data();
    // The block may still hold a deleted object's data. Clearing it also gives every field not set
    // below a value of zero.
    std::memset(object, 0, object_size);
    put(object, Object::tag_handle, tag_handle);
    put(object, Object::position + 0, x);
    put(object, Object::position + 4, y);
    put(object, Object::position + 8, z);
    put(object, Object::type, object_class->type);
    // The links need an explicit no_handle, since the zeros left by the clearing are not how this
    // code marks a missing object or player.
    put(object, Object::player, no_handle);
    put(object, Object::owner_object, no_handle);
    // A parent that is not a live object is dropped without a message, and the object is created
    // with no parent.
    put(object, Object::parent_object, object_of(parent) != nullptr ? parent : no_handle);
    put(object, Object::vitals + Vitals::base_health, 100.0F);
    put(object, Object::vitals + Vitals::base_shield, 100.0F);
    put(object, Object::vitals + Vitals::health, 1.0F);
    put(object, Object::vitals + Vitals::shield, 1.0F);
    // Only units have these fields. A seat of -1 means none, as 0 is the first seat of a vehicle.
    if(object_class->unit) {
        put<std::int16_t>(object, Object::vehicle_seat, -1);
        for(std::size_t weapon = 0; weapon < 4; weapon++) {
            put(object, Object::weapons + 4 * weapon, no_handle);
        }
    }
    ObjectElement &element = game_object_elements[index];
    // Ids run from 0xE174 to 0xFFFE and then start over. An id is therefore never 0, which lets
    // game_delete_object tell a bare index from a handle.
    element.id = next_object_id++;
    if(next_object_id == 0xFFFF) {
        next_object_id = first_object_id;
    }
    // This is what marks the element as in use.
    element.object = object;
    std::uint32_t handle = handle_of(element);
    transcript_printf("object 0x%08X created: %s \"%s\" at (%.2f, %.2f, %.2f)", handle, object_class->name,
                      game_tag_path(tag->handle, "?"), x, y, z);
    return handle;
}

} // namespace

// The same creation that standin_create_object performs, but without the transcript line for a
// call by the game.
std::uint32_t game_create_object(std::uint32_t tag, float x, float y, float z, std::uint32_t parent) {
    return create(tag, x, y, z, parent);
}

// Frees the element but leaves the object's memory as it is until the element is used again.
// Players, children and others that hold the handle are not told; their handle simply stops
// finding an object.
void game_delete_object(std::uint32_t handle_or_index) {
    std::uint32_t index = handle_or_index & 0xFFFF;
    // A bare index (no id) deletes whatever the element holds.
    ObjectElement *element = handle_or_index >> 16 == 0 && index < game_object_table.element_bound &&
                                     game_object_elements[index].object != nullptr
                                 ? &game_object_elements[index]
                                 : object_element(handle_or_index);
    if(element == nullptr) {
        transcript_printf("no object 0x%08X to delete", handle_or_index);
        return;
    }
    // Must be built before the id is cleared, or the transcript would show only the index.
    std::uint32_t handle = handle_of(*element);
    element->id = 0;
    element->object = nullptr;
    transcript_printf("object 0x%08X deleted", handle);
}

namespace {

// Players are appended and none is removed here, so the index of a new player is the old bound.
// The player is linked to its object in both directions when that object is live.
std::uint32_t spawn_player(const std::string &name, std::uint32_t object, bool may_be_local) {
    auto &table = game_player_table;
    if(table.element_bound == player_capacity) {
        transcript_line("player not spawned: the player table is full");
        return no_handle;
    }
    std::uint16_t index = table.element_bound++;
    std::byte *player = game_player_elements[index];
    std::memset(player, 0, player_size);
    std::uint16_t id = next_player_id++;
    put(player, Player::id, id);
    put(player, Player::local_handle, index);
    // A name longer than 23 bytes is cut; the terminating zero comes from the clearing above.
    std::memcpy(player + Player::name, name.c_str(), std::min(name.size(), Player::name_size - 1));
    put(player, Player::object_handle, object);
    put(player, Player::previous_object_handle, no_handle);
    put<std::uint8_t>(player, Player::index, static_cast<std::uint8_t>(index));
    // Built like an object handle: id 0xEC70 at index 0 gives 0xEC700000, and the next player is
    // 0xEC710001.
    std::uint32_t handle = static_cast<std::uint32_t>(id) << 16 | index;
    // Finds nothing for a remote player, who starts with no_handle. The player's own record keeps
    // the given handle even when it names no live object.
    if(std::byte *controlled = object_of(object)) {
        put(controlled, Object::player, handle);
    }
    // The first player who may be local takes the place, and later ones do not replace it while it
    // is held.
    if(may_be_local && game_local_player[1] == no_handle) {
        game_local_player[1] = handle;
    }
    transcript_printf("player 0x%08X \"%s\" spawned with object 0x%08X%s", handle, name.c_str(), object,
                      game_local_player[1] == handle ? " (the local player)" : "");
    return handle;
}

} // namespace

std::uint32_t game_spawn_player(const std::string &name, std::uint32_t object) {
    return spawn_player(name, object, true);
}

// The player has no object and can never become the local player, even when there is none yet.
std::uint32_t game_spawn_remote_player(const std::string &name) {
    return spawn_player(name, no_handle, false);
}

// Turns the no_handle result of the lookup into an empty optional, so callers need not compare
// against it.
std::optional<std::uint32_t> game_find_tag(std::uint32_t tag_class, const std::string &path) {
    std::uint32_t handle = game_tag_handle(tag_class, path.c_str());
    return handle != no_handle ? std::optional(handle) : std::nullopt;
}

// Builds the 80-byte damage record and hands it to the game's own damage code instead of changing
// the object's health here. Offsets 0x00, 0x08, 0x0C and 0x44 are the ones standin_apply_damage
// reads back, so the two must agree.
void game_damage_object(std::uint32_t object, std::uint32_t damage_effect, float multiplier,
                        std::uint32_t causer_object) {
    std::array<std::byte, 80> record{};
    const std::byte *causer = object_of(causer_object);
    put(record.data(), 0x00, damage_effect);
    // The player blamed for the damage is whoever controls the causing object, or no one when that
    // object is not live.
    put(record.data(), 0x08, causer != nullptr ? get<std::uint32_t>(causer, Object::player) : no_handle);
    put(record.data(), 0x0C, causer_object);
    put(record.data(), 0x40, 1.0F);
    put(record.data(), 0x44, multiplier);
    game_deal_damage(record.data(), object, no_handle, no_handle, no_handle, 0);
}

void game_move_camera(float x, float y, float z) {
    // The camera's position is the first twelve bytes of its data, copied one coordinate at a
    // time.
    std::memcpy(game_camera_data + 0, &x, sizeof(x));
    std::memcpy(game_camera_data + 4, &y, sizeof(y));
    std::memcpy(game_camera_data + 8, &z, sizeof(z));
    transcript_printf("camera moved to (%.2f, %.2f, %.2f)", x, y, z);
}

void game_set_camera_type(std::uint16_t type) {
    // Writes to the first of the four 0x60-byte directors; the other three keep their type.
    std::memcpy(game_camera_directors + 0x56, &type, sizeof(type));
    transcript_printf("camera type %u", type);
}

// Has an effect only in the client; in the server build it does nothing and records nothing.
void game_set_paused(bool paused) {
#ifdef STANDIN_CLIENT
    game_time_state[2] = paused ? 1 : 0;
    transcript_line(paused ? "game paused" : "game unpaused");
#else
    (void)paused;
#endif
}

// Goes up to the bound and not to a count of objects, since deleted ones leave gaps between live
// ones. An object whose tag is not found is still listed, with "?" for its class and path.
void game_list_objects() {
    for(std::size_t index = 0; index < game_object_table.element_bound; index++) {
        const ObjectElement &element = game_object_elements[index];
        if(element.object == nullptr) {
            continue;
        }
        const std::byte *object = element.object;
        const ObjectClass *object_class = class_of_object(object);
        const GameTag *tag = game_tag(get<std::uint32_t>(object, Object::tag_handle));
        transcript_printf(
            "object 0x%08X: %s \"%s\" at (%.2f, %.2f, %.2f), health %.2f, parent 0x%08X, "
            "seat %d",
            handle_of(element), object_class != nullptr ? object_class->name : "?",
            tag != nullptr ? game_tag_path(tag->handle, "?") : "?", get<float>(object, Object::position),
            get<float>(object, Object::position + 4), get<float>(object, Object::position + 8),
            get<float>(object, Object::vitals + Vitals::health), get<std::uint32_t>(object, Object::parent_object),
            object_class != nullptr && object_class->unit ? get<std::int16_t>(object, Object::vehicle_seat) : -1);
    }
}

} // namespace Standin

using namespace Standin;

extern "C" {

// Only notes the query; the record is neither read nor changed.
void standin_create_object_query(std::byte *record, std::uint32_t tag, std::uint32_t parent) {
    (void)record;
    transcript_printf("create object query: tag 0x%08X, parent 0x%08X", tag, parent);
}

// Takes the tag, parent and position from their places in the game's record. The network flag is
// recorded but has no influence on the creation.
std::uint32_t standin_create_object(const std::byte *record, std::uint32_t network_flag) {
    auto tag = get<std::uint32_t>(record, 0x0);
    auto parent = get<std::uint32_t>(record, 0xC);
    auto x = get<float>(record, 0x18), y = get<float>(record, 0x1C), z = get<float>(record, 0x20);
    transcript_printf("create object: tag 0x%08X, parent 0x%08X, position (%.2f, %.2f, %.2f), network flag %u", tag,
                      parent, x, y, z, network_flag);
    return create(tag, x, y, z, parent);
}

void standin_delete_object(std::uint32_t handle_or_index) {
    // Recorded before the deletion, so that the transcript shows the call first and its outcome
    // after it.
    transcript_printf("delete object: 0x%08X", handle_or_index);
    game_delete_object(handle_or_index);
}

// Applies a damage record to an object's health and records both. The shield is left alone, and
// the four trailing words go to the transcript only. The record must have 80 readable bytes, as
// all of them are written out, even when the damage is then refused.
void standin_apply_damage(const std::byte *record, std::uint32_t object_handle, std::uint32_t word_3,
                          std::uint32_t word_4, std::uint32_t word_5, std::uint32_t word_6) {
    auto effect = get<std::uint32_t>(record, 0x00);
    auto multiplier = get<float>(record, 0x44);
    transcript_printf("apply damage: object 0x%08X, effect 0x%08X, multiplier %.2f, player 0x%08X, causing object "
                      "0x%08X, then 0x%08X 0x%08X 0x%08X 0x%08X",
                      object_handle, effect, multiplier, get<std::uint32_t>(record, 0x08),
                      get<std::uint32_t>(record, 0x0C), word_3, word_4, word_5, word_6);
    std::string bytes;
    for(std::size_t offset = 0; offset < 80; offset++) {
        // Two digits and the terminating zero; the whole record becomes 160 digits without spaces.
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02X", std::to_integer<unsigned>(record[offset]));
        bytes += digits;
    }
    transcript_printf("damage record: %s", bytes.c_str());
    std::byte *object = object_of(object_handle);
    const GameTag *tag = game_tag(effect);
    // The order matters: the tag is tested for null before its class is read, and the damage value
    // must lie inside the tag data region before it is read below.
    if(object == nullptr || tag == nullptr || tag->primary_class != damage_effect_class ||
       !inside_tag_data(tag->data + damage_effect_damage, sizeof(float))) {
        transcript_printf("no damage: %s", object == nullptr ? "no such object" : "not a damage effect");
        return;
    }
    std::byte *vitals = object + Object::vitals;
    // Damage is in points while health is a fraction. An effect of 50 with a multiplier of 1.5
    // does 75 points; with a base of 100 that takes 0.75, so full health falls to 0.25. A base of
    // zero or less would make the division meaningless, so health then stays as it was.
    float damage = get<float>(tag->data, damage_effect_damage) * multiplier;
    float base = get<float>(vitals, Vitals::base_health);
    float health = get<float>(vitals, Vitals::health) - (base > 0 ? damage / base : 0);
    // Health never goes below zero. Reaching it sets the killed bit and keeps the other flags, but
    // the object stays in the table until it is deleted.
    if(health <= 0) {
        health = 0;
        put<std::uint16_t>(vitals, Vitals::flags, get<std::uint16_t>(vitals, Vitals::flags) | Vitals::killed);
    }
    put(vitals, Vitals::health, health);
    // This value adds up over all hits, while the recent damage below holds just the last one.
    // Both are in points.
    put(vitals, Vitals::current_health_damage, get<float>(vitals, Vitals::current_health_damage) + damage);
    put(vitals, Vitals::recent_health_damage, damage);
    transcript_printf("object 0x%08X damaged by %.2f: health %.2f", object_handle, damage, health);
}

// Seats a unit by the label of the seat. The unit and the vehicle's tag are checked before any
// seat is read, and the unit is changed only once a label matches.
void standin_unit_enter_vehicle(std::uint32_t unit_handle, std::uint32_t vehicle_handle, const char *label) {
    transcript_printf("unit enter vehicle: unit 0x%08X, vehicle 0x%08X, seat \"%s\"", unit_handle, vehicle_handle,
                      label != nullptr ? label : "(null)");
    std::byte *unit = object_of(unit_handle);
    std::byte *vehicle = object_of(vehicle_handle);
    const ObjectClass *unit_class = unit != nullptr ? class_of_object(unit) : nullptr;
    const GameTag *tag = vehicle != nullptr ? game_tag(get<std::uint32_t>(vehicle, Object::tag_handle)) : nullptr;
    if(unit_class == nullptr || !unit_class->unit || tag == nullptr || label == nullptr) {
        transcript_line("no seat taken: no such unit or vehicle");
        return;
    }
    auto count = get<std::uint32_t>(tag->data, vehicle_seat_count);
    auto *seats = reinterpret_cast<const char *>(get<std::uintptr_t>(tag->data, vehicle_seats));
    // The count and address come from the tag, so each seat is checked to lie inside the tag data
    // before its label is read; the search ends at the first that does not.
    for(std::uint32_t seat = 0; seat < count && inside_tag_data(seats + seat * vehicle_seat_size, vehicle_seat_size);
        seat++) {
        // A label of the full 32 characters has no terminating zero, so its length is limited
        // here. The comparison is exact, including upper and lower case.
        std::string_view seat_label(
            seats + seat * vehicle_seat_size + vehicle_seat_label,
            strnlen(seats + seat * vehicle_seat_size + vehicle_seat_label, vehicle_seat_label_size));
        if(seat_label == label) {
            // Parent and seat belong together: the seat number is an index into this vehicle's
            // seats and means nothing without it.
            put(unit, Object::parent_object, vehicle_handle);
            put(unit, Object::vehicle_seat, static_cast<std::int16_t>(seat));
            transcript_printf("unit 0x%08X seated in vehicle 0x%08X, seat %u", unit_handle, vehicle_handle, seat);
            return;
        }
    }
    transcript_printf("no seat taken: vehicle 0x%08X has no seat \"%s\"", vehicle_handle, label);
}

// Does not ask whether the unit is seated: one that is in no vehicle is also recorded as having
// left.
void standin_unit_exit_vehicle(std::uint32_t unit_handle) {
    transcript_printf("unit exit vehicle: unit 0x%08X", unit_handle);
    std::byte *unit = object_of(unit_handle);
    const ObjectClass *unit_class = unit != nullptr ? class_of_object(unit) : nullptr;
    if(unit_class == nullptr || !unit_class->unit) {
        transcript_line("no vehicle left: no such unit");
        return;
    }
    // Puts back the values that a new unit without a parent starts with. The unit's position is
    // not changed.
    put(unit, Object::parent_object, no_handle);
    put<std::int16_t>(unit, Object::vehicle_seat, -1);
    transcript_printf("unit 0x%08X left its vehicle", unit_handle);
}
}
