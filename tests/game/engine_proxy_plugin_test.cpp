// The engine record proxies over the live records of a game client, seen from a plugin: this executable
// links vornelt.dll and is the stand-in game, so every proxy is pushed through the DLL's exported push
// functions and converted back through its exported conversion.
//
// Every key of every record, from the engine record definitions (engine_proxy_cases.inc): the records lie
// where the game keeps them (the objects of each kind in the object table, a player in the player table,
// the camera) or in a buffer; their bytes are filled with a pattern, and each key must read what the
// bytes say, write its value at its offset and in its width and nothing else, refuse a write as its rule
// says, and the record must refuse keys it does not know.
//
// Then a Lua plugin walks a scene of the game (a player, a biped in a vehicle, weapons) through the
// proxies, and the walk is compared with what the game itself lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/engine/game_state.hpp>
#include <vornelt/engine/map.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/engine/unit_scripting.hpp>
#include <vornelt/event/tick.hpp>
#include <vornelt/module.hpp>
#include <vornelt/plugins/lua_engine_objects.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "engine_proxy_cases.inc"
#include "game/maps.hpp"
#include "game/objects.hpp"
#include "map_files.hpp"
#include "standin_runner.hpp"
#include "transcript.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Vornelt::Engine;
using namespace VorneltTest;

// Where the game keeps the records of each kind of object: an object of a tag of this class.
const std::map<std::string, std::uint32_t> object_classes = {
    {"BaseObject", tag_class_code("scen")},
    {"UnitObject", tag_class_code("bipd")},
    {"BipedObject", tag_class_code("bipd")},
    {"VehicleObject", tag_class_code("vehi")},
    {"ItemObject", tag_class_code("eqip")},
    {"GarbageObject", tag_class_code("garb")},
    {"WeaponObject", tag_class_code("weap")},
    {"EquipmentObject", tag_class_code("eqip")},
    {"ProjectileObject", tag_class_code("proj")},
    {"DeviceObject", tag_class_code("ctrl")},
    {"DeviceMachineObject", tag_class_code("mach")},
    {"DeviceControlObject", tag_class_code("ctrl")},
    {"DeviceLightFixtureObject", tag_class_code("lifi")},
};

/// The first tag of a class in the loaded map.
ResourceHandle tag_of_class(std::uint32_t tag_class) {
    // Takes the first match in table order and gives the none handle when the loaded map has no
    // tag of the class. create() turns that case into a test failure.
    const TagDataHeader *header = get_tag_data_address();
    for(std::uint32_t index = 0; index < header->tag_count; index++) {
        if(header->tag_array[index].primary_class == tag_class) {
            return header->tag_array[index].handle;
        }
    }
    return ResourceHandle{ResourceHandle::none};
}

// Zero-extends `width` bytes, lowest byte first, so 0F F0 with width 2 gives 0xF00F. The width
// must be at most 8, because the copy goes into a 64-bit value.
std::uint64_t raw_bits(const std::byte *bytes, std::uint32_t width) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, width);
    return value;
}

// Sign-extends by hand. With width 2, the bytes 0F F0 give 0xF00F; bit 15 is set, so the bits from
// 16 up are filled and the result is -4081. Unsigned, the same bytes give 61455.
std::int64_t integer_of(const std::byte *bytes, std::uint32_t width, bool is_signed) {
    const std::uint64_t value = raw_bits(bytes, width);
    const unsigned bits = 8 * width;
    // A width of 8 has to skip the extension: its sign bit is already in place, and a shift by 64
    // would be undefined.
    if(is_signed && bits < 64 && (value >> (bits - 1) & 1) != 0) {
        return static_cast<std::int64_t>(value | ~std::uint64_t{0} << bits);
    }
    return static_cast<std::int64_t>(value);
}

// Stores the low `width` bytes and drops the rest, so 0xF00F with width 1 stores 0F. The expected
// bytes of a write that truncates are made this way.
void put_bits(std::byte *bytes, std::uint32_t width, std::uint64_t value) {
    std::memcpy(bytes, &value, width);
}

// Expects the proxy at index 1 and the key on top. lua_gettable honours metamethods, unlike a raw
// get, so the lookup goes through the proxy's own accessor; its result replaces the key.
int get_field(lua_State *state) {
    lua_gettable(state, 1);
    return 1;
}

// Expects proxy, key and value in that order. lua_settable pops the key and the value and may call
// the proxy's metamethod, whose error then reaches the protected call in Probe.
int set_field(lua_State *state) {
    lua_settable(state, 1);
    return 0;
}

using Push = std::function<void(lua_State *)>;

/// A Lua state with one proxy, the accessors called from a native function (so their errors carry no
/// position) under a protected call.
class Probe {
public:
    // Each probe owns a fresh state. The proxy that the push function leaves on top is remembered
    // by its index and stays there while the probe lives, so the later calls can copy it again.
    explicit Probe(const EngineRecordCase &record, void *address) : state_(luaL_newstate()) {
        record.push(state_, address);
        proxy_ = lua_gettop(state_);
    }
    ~Probe() { lua_close(state_); }
    // A copy would hold the same state, and the second destructor would close it again.
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;

    lua_State *state() const { return state_; }

    /// Reads a key: true with the value pushed, or false with `error` set.
    bool read(const Push &key, std::string &error) {
        // Function, proxy and key are pushed in the order that lua_pcall needs. On success one
        // value stays on the stack, and the caller has to drop it; on failure the stack is back at
        // its former height.
        lua_pushcfunction(state_, get_field);
        lua_pushvalue(state_, proxy_);
        key(state_);
        return call(2, 1, error);
    }

    /// Writes a key; the error, or nothing.
    std::optional<std::string> write(const Push &key, const Push &value) {
        // Three arguments and no result, so the stack height is the same after a write, whether it
        // was accepted or refused.
        lua_pushcfunction(state_, set_field);
        lua_pushvalue(state_, proxy_);
        key(state_);
        value(state_);
        std::string error;
        if(call(3, 0, error)) {
            return std::nullopt;
        }
        return error;
    }

private:
    bool call(int arguments, int results, std::string &error) {
        if(lua_pcall(state_, arguments, results, 0) == LUA_OK) {
            return true;
        }
        // The message is copied before the pop, since Lua may free a string that is no longer on
        // its stack.
        error = lua_tostring(state_, -1);
        lua_pop(state_, 1);
        return false;
    }

    lua_State *state_;
    int proxy_;
};

// A key without a name is an integer index. For a named key the function keeps the pointer and not
// a copy of the text, so the case table has to outlive it.
Push key_push(const EngineKeyCase &key) {
    if(key.key == nullptr) {
        return [index = key.index](lua_State *state) { lua_pushinteger(state, index); };
    }
    return [name = key.key](lua_State *state) { lua_pushstring(state, name); };
}

// The text is held by value and pushed with its length, so the function can be called after the
// caller's string is gone, and zeros inside the text survive.
Push push_string(std::string text) {
    return [text](lua_State *state) { lua_pushlstring(state, text.data(), text.size()); };
}

Push push_integer(lua_Integer value) {
    return [value](lua_State *state) { lua_pushinteger(state, value); };
}

// The value is a Lua float even when it is whole. The check of `integer_only` needs this: 2.0 has
// to arrive as a float in order to be refused.
Push push_number(lua_Number value) {
    return [value](lua_State *state) { lua_pushnumber(state, value); };
}

Push push_boolean(bool value) {
    return [value](lua_State *state) { lua_pushboolean(state, value); };
}

/// The `_type` of a proxy that `push` makes at an address.
lua_Integer type_id_of(ProxyPush push, void *address) {
    // A state of its own keeps the caller's stack untouched. Comparing the result with a proxy in
    // another state works because the id does not depend on the state.
    lua_State *state = luaL_newstate();
    push(state, address);
    lua_getfield(state, -1, "_type");
    const lua_Integer id = lua_tointeger(state, -1);
    lua_close(state);
    return id;
}

/// Whether the value at `index` is a proxy of `address` made by `push`.
bool is_proxy_of(lua_State *state, int index, ProxyPush push, const void *address) {
    // The index is made absolute first, because a negative one would point at another value as
    // soon as a field is pushed.
    index = lua_absindex(state, index);
    if(!lua_istable(state, index)) {
        return false;
    }
    lua_getfield(state, index, "_data");
    lua_getfield(state, index, "_type");
    // Both fields have to match. A record and its first member can share an address, and then just
    // the type tells their proxies apart.
    const bool same = lua_touserdata(state, -2) == address && lua_isinteger(state, -1) &&
                      lua_tointeger(state, -1) == type_id_of(push, const_cast<void *>(address));
    lua_pop(state, 2);
    return same;
}

// Compares the whole handle with its two halves: 0xC3C3F00F needs id 0xC3C3 and index 0xF00F. The
// handle is unsigned, so a table that holds it as a negative number does not match.
bool is_handle_table(lua_State *state, int index, std::uint32_t handle) {
    index = lua_absindex(state, index);
    if(!lua_istable(state, index)) {
        return false;
    }
    lua_getfield(state, index, "handle");
    lua_getfield(state, index, "id");
    lua_getfield(state, index, "index");
    const bool same = lua_tointeger(state, -3) == handle && lua_tointeger(state, -2) == handle >> 16 &&
                      lua_tointeger(state, -1) == (handle & 0xFFFF);
    lua_pop(state, 3);
    return same;
}

// The suite loads the map once and both tests use that one game state. The two buffers belong to
// the fixture object, which GoogleTest makes anew for each test, so they start zeroed.
class EngineProxies : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // This has to be set before anything else here: transcript() builds its path from it, and
        // the maps are installed under it. The directory lies two levels above the plugins.
        game_directory = Vornelt::Plugins::get_plugins_path().parent_path().parent_path();
        Standin::open_transcript(transcript().c_str());
        install_maps(game_directory, {"object_kinds"});
        ASSERT_TRUE(SetCurrentDirectoryW(game_directory.c_str()));
        ASSERT_TRUE(Standin::game_reserve_tag_data());
        Standin::game_find_maps();
        ASSERT_TRUE(Standin::game_start_map("object_kinds"));
    }

    // Makes an object of the first tag of the class. The check is an EXPECT because an ASSERT
    // can't be used in a function that returns a value, so the code goes on after a missing tag.
    static std::uint32_t create(std::uint32_t tag_class, ResourceHandle parent = ResourceHandle{ResourceHandle::none},
                                Point3D position = {0, 0, 0}) {
        ResourceHandle tag = tag_of_class(tag_class);
        EXPECT_NE(tag.handle, ResourceHandle::none);
        return get_object_table().create_object(tag, position, parent).handle;
    }

    /// The address where the record of that kind lies, and whether it is an object to delete afterwards.
    void *home_of(const EngineRecordCase &record, std::uint32_t &object) {
        // The caller deletes an object when this is not the none handle, so it is reset for the
        // records that are not objects.
        object = ResourceHandle::none;
        if(auto found = object_classes.find(record.name); found != object_classes.end()) {
            object = create(found->second);
            return get_object_table().get_object(ResourceHandle{object});
        }
        // The player is spawned without an object to control, and its record in the player table
        // is then overwritten by fill(). It is not reported through `object`, so the caller
        // doesn't delete it.
        if(std::strcmp(record.name, "Player") == 0) {
            return get_player_table().get_player(
                ResourceHandle{Standin::game_spawn_player("Probe", Standin::no_handle)});
        }
        if(std::strcmp(record.name, "CameraData") == 0) {
            return &get_camera_data();
        }
        // Records of the other kinds share this memory one after another; fill() overwrites the
        // bytes that the next one uses.
        return buffer;
    }

    /// Fills a record with the pattern, and its addresses with ones that lead somewhere.
    void fill(std::byte *record, const EngineRecordCase &c) {
        // The seed is fixed, so a failure repeats with the same bytes. The byte is taken from bits
        // 16 to 23, since the lowest bits of such a generator repeat after a short period.
        std::uint32_t seed = 0x2545F491;
        for(std::uint32_t i = 0; i < c.size; i++) {
            seed = seed * 1103515245 + 12345;
            record[i] = static_cast<std::byte>(seed >> 16);
        }
        // A second pass replaces the pattern in members whose target is read or compared through
        // the pointer. A patterned address would lead to memory that can't be read. Members of the
        // `address` rule keep the pattern, because their value is compared without being followed.
        for(std::size_t k = 0; k < c.key_count; k++) {
            const EngineKeyCase &key = c.keys[k];
            auto pointer = [&](const void *address) {
                // The game's pointers take four bytes, so the address is cut to 32 bits; this
                // holds in a 32-bit process.
                const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
                std::memcpy(record + key.offset, &value, sizeof(value));
            };
            if(std::strcmp(key.read, "text_at") == 0) {
                // A string literal lives as long as the program, so the record may keep its
                // address.
                pointer("a widget's name");
            }
            else if(std::strcmp(key.read, "record_at") == 0) {
                pointer(other_record);
            }
            else if(std::strcmp(key.read, "path") == 0) {
                // A path of 20 characters in the map's tag data: in the padding at its end.
                char *path = reinterpret_cast<char *>(get_tag_data_address()) + get_map_header().tag_data_size - 0x100;
                // The text has 19 characters and its terminating zero makes 20, the number stored
                // in the size member below. The path check in check_write() relies on that same
                // 20.
                std::strcpy(path, "levels\\test\\paths\\a");
                pointer(path);
                const std::uint32_t size = 20;
                std::memcpy(record + key.size_offset, &size, sizeof(size));
            }
        }
    }

    void check_read(Probe &probe, std::byte *record, const EngineKeyCase &key, const std::string &what);
    void check_write(Probe &probe, std::byte *record, std::uint32_t size, const EngineKeyCase &key,
                     const std::string &what);

    static fs::path transcript() { return game_directory / "transcript.txt"; }

    static inline fs::path game_directory;
    alignas(16) std::byte buffer[0x800]{};
    alignas(16) std::byte other_record[0x800]{};
};

// Works out the expected value from the record's bytes and the key's read rule, then compares it
// with what the proxy gave. It leaves the Lua stack as it found it. check_write() calls it too,
// while the record still holds the new value.
void EngineProxies::check_read(Probe &probe, std::byte *record, const EngineKeyCase &key, const std::string &what) {
    lua_State *state = probe.state();
    std::string error;
    ASSERT_TRUE(probe.read(key_push(key), error)) << what << ": " << error;
    const int value = lua_gettop(state);
    const std::byte *at = record + key.offset;
    const std::string read = key.read;
    // For an array the width is that of one element. An embedded record can be wider than 8 bytes,
    // so the width is capped to what raw_bits() can hold; such a member is judged by its address
    // instead.
    const std::uint64_t bits = raw_bits(at, std::min<std::uint32_t>(key.width, 8));
    const auto bit = [&](int index) { return (bits >> index & 1) != 0; };
    // Patterned bytes can form a NaN, which equals nothing and whose bits may change on
    // conversion, so a NaN just has to stay a NaN. Other values must match bit for bit, which also
    // tells -0 from 0. The way from float to Lua's double and back loses nothing.
    const auto number_is = [&](int index, const std::byte *bytes) {
        float expected;
        std::memcpy(&expected, bytes, sizeof(expected));
        const auto got = static_cast<float>(lua_tonumber(state, index));
        return lua_type(state, index) == LUA_TNUMBER &&
               (std::isnan(expected) ? std::isnan(got) : std::memcmp(&got, &expected, sizeof(got)) == 0);
    };
    // lua_isinteger refuses a float with a whole value, so 3.0 does not pass for 3.
    const auto integer_is = [&](int index, const std::byte *bytes) {
        return lua_isinteger(state, index) &&
               lua_tointeger(state, index) == integer_of(bytes, key.width, key.is_signed);
    };
    // The type is tested first because lua_tostring would turn a number into a string in place and
    // let it pass.
    const auto string_is = [&](int index, const std::string &expected) {
        return lua_type(state, index) == LUA_TSTRING && lua_tostring(state, index) == expected;
    };
    const auto enum_name = [&](const std::byte *bytes) {
        return key.enumeration->to_string(static_cast<std::uint32_t>(raw_bits(bytes, key.width)));
    };
    // Starts at zero, so a member narrower than four bytes leaves the high bytes clear. The
    // address is followed just under the rules whose pointers fill() has replaced.
    std::uint32_t pointer = 0;
    std::memcpy(&pointer, at, std::min<std::uint32_t>(key.width, 4));
    const auto *pointed = reinterpret_cast<const char *>(static_cast<std::uintptr_t>(pointer));

    bool right = false;
    if(read == "number") {
        right = number_is(value, at);
    }
    else if(read == "integer") {
        right = integer_is(value, at);
    }
    else if(read == "integer_or_nil") {
        // Zero stands for no value under this rule and has to read as nil, not as 0.
        right = bits == 0 ? lua_isnil(state, value) : integer_is(value, at);
    }
    else if(read == "boolean" || read == "one") {
        // The two rules differ for values above 1: a stored 2 reads as true under `boolean` and as
        // false under `one`.
        right = lua_isboolean(state, value) && lua_toboolean(state, value) == (read == "one" ? bits == 1 : bits != 0);
    }
    else if(read == "bit") {
        right = lua_isboolean(state, value) && (lua_toboolean(state, value) != 0) == bit(key.bit_first);
    }
    else if(read == "bit_integer") {
        // The same test as for `bit`, but the proxy gives the integer 1 or 0. In Lua a 0 counts as
        // true, so the two must not be mixed up.
        right = lua_isinteger(state, value) && lua_tointeger(state, value) == (bit(key.bit_first) ? 1 : 0);
    }
    else if(read == "handle") {
        right = is_handle_table(state, value, static_cast<std::uint32_t>(bits));
    }
    else if(read == "class") {
        right = string_is(value, tag_class_to_string(static_cast<TagClassInt>(bits)));
    }
    else if(read == "enum") {
        right = string_is(value, enum_name(at));
    }
    else if(read == "proxy") {
        // The member lies inside the record, so its proxy must hold the member's own address and
        // not a value read from it.
        right = is_proxy_of(state, value, key.member_push, at);
    }
    else if(read == "proxies" || read == "array") {
        // The length must match exactly, and the loop ends at the first wrong element. Lua counts
        // from 1 while the offsets count from 0, so element 1 lies at the member's own offset.
        right = lua_istable(state, value) && lua_rawlen(state, value) == key.count;
        for(std::uint32_t i = 0; right && i < key.count; i++) {
            lua_rawgeti(state, value, i + 1);
            const std::byte *element = at + i * key.width;
            const std::string kind = key.kind;
            // A kind without a branch of its own is compared as an integer with the width and sign
            // of the key.
            right = read == "proxies"  ? is_proxy_of(state, -1, key.member_push, element)
                    : kind == "float"  ? number_is(-1, element)
                    : kind == "handle" ? is_handle_table(state, -1, static_cast<std::uint32_t>(raw_bits(element, 4)))
                    : kind == "enum"   ? string_is(-1, enum_name(element))
                                       : integer_is(-1, element);
            lua_pop(state, 1);
        }
    }
    else if(read == "text") {
        // The pattern may fill the field without a zero, so the expected text ends at the first
        // zero or at the field's full length, whichever comes first.
        right = string_is(value, std::string(reinterpret_cast<const char *>(at),
                                             strnlen(reinterpret_cast<const char *>(at), key.count)));
    }
    else if(read == "text_at") {
        right = pointed == nullptr ? lua_isnil(state, value) : string_is(value, pointed);
    }
    else if(read == "path") {
        std::uint32_t size = 0;
        std::memcpy(&size, record + key.size_offset, sizeof(size));
        // The length in the record limits the path, which may therefore lack a terminating zero.
        right = string_is(value, std::string(pointed, strnlen(pointed, size)));
    }
    else if(read == "record_at") {
        right = pointed == nullptr ? lua_isnil(state, value) : is_proxy_of(state, value, key.member_push, pointed);
    }
    else if(read == "address") {
        // The bare address is compared and not followed, so it may still be the pattern.
        right = lua_islightuserdata(state, value) && lua_touserdata(state, value) == pointed;
    }
    else {
        // A read rule with no branch above fails the test here, so a new rule in the definitions
        // can't pass unchecked.
        ADD_FAILURE() << what << ": no check of the read rule " << read;
    }
    // The message is built just when the check fails, and luaL_tolstring then leaves one more
    // value on the stack. Setting the top below the value read removes both, so either case ends
    // at the same height.
    EXPECT_TRUE(right) << what << ": read " << luaL_tolstring(state, value, nullptr) << " (" << read << ")";
    lua_settop(state, value - 1);
}

// Each branch first edits a copy of the record to what the write should leave, then calls
// written(), which compares the whole record with that copy. Refused writes are compared with the
// untouched bytes instead.
void EngineProxies::check_write(Probe &probe, std::byte *record, std::uint32_t size, const EngineKeyCase &key,
                                const std::string &what) {
    const std::vector<std::byte> before(record, record + size);
    std::vector<std::byte> expected = before;
    // Points into the expected copy and not into the live record. The live bytes may change just
    // through the proxy, otherwise the comparison would prove nothing.
    std::byte *at = expected.data() + key.offset;
    const std::string write = key.write;
    const Push name = key_push(key);
    const auto same_bytes = [&](const std::vector<std::byte> &bytes) {
        return std::memcmp(record, bytes.data(), size) == 0;
    };
    // The error text has to match exactly, and no byte of the record may differ. An accepted write
    // gives "no error" here, which fails the first check.
    const auto refused = [&](const Push &value, const char *error, const char *why) {
        EXPECT_EQ(probe.write(name, value).value_or("no error"), error) << what << ": " << why;
        EXPECT_TRUE(same_bytes(before)) << what << ": the refused write " << why << " changed the record";
    };
    // The order matters: the bytes are compared, then read back while the new value is in place,
    // and then the old bytes are restored. The next write or refusal in the same branch thus
    // starts from the filled record again.
    const auto written = [&](const Push &value, const char *why) {
        const auto error = probe.write(name, value);
        EXPECT_FALSE(error) << what << ": " << why << ": " << error.value_or("");
        EXPECT_TRUE(same_bytes(expected)) << what << ": " << why << " wrote other bytes than its own";
        check_read(probe, record, key, what + " read back after " + why);
        std::memcpy(record, before.data(), size);
    };
    const auto set_bits = [&](std::uint64_t field) {
        std::uint64_t bits = raw_bits(at, key.width);
        // Covers the whole field. With first bit 3 and last bit 5 the mask is 7 << 3 = 0x38, so a
        // field of 1 sets bit 3 and clears bits 4 and 5, and the bits outside 0x38 keep their
        // pattern.
        const std::uint64_t mask = ((std::uint64_t{1} << (key.bit_last - key.bit_first + 1)) - 1) << key.bit_first;
        put_bits(at, key.width, (bits & ~mask) | (field << key.bit_first & mask));
    };
    // A value whose bits reach beyond every member, with bit 15 set.
    constexpr lua_Integer wide = 0x5A5AA5A5C3C3F00F;

    if(write == "read_only" || write == "unsupported") {
        refused(push_integer(1), write == "read_only" ? "Invalid operation" : "Unsupported operation", "any value");
    }
    else if(write == "number" || write == "unit_interval") {
        // 2.75 and a quarter of it, 0.6875, are both exact in a float, so no rounding gets into
        // the byte comparison. The second lies within 0 to 1, as that rule requires.
        const float value = 2.75F / (write == "unit_interval" ? 4 : 1);
        std::memcpy(at, &value, sizeof(value));
        written(push_number(value), "a number");
        if(write == "unit_interval") {
            refused(push_number(1.5), key.write_texts[0], "above 1");
        }
    }
    else if(write == "integer" || write == "integer_only") {
        // The member takes the low bytes of the wide value: 0F at width 1, 0xF00F at width 2 and
        // 0xC3C3F00F at width 4. Bytes written past the member would show in the whole-record
        // comparison.
        put_bits(at, key.width, static_cast<std::uint64_t>(wide));
        written(push_integer(wide), "an integer");
        if(write == "integer_only") {
            // 2.0 has a whole value but is a Lua float, and this rule refuses it by its type.
            refused(push_number(2.0), key.write_texts[0], "a float");
        }
    }
    else if(write == "integer_to_u16" || write == "integer_to_i16") {
        // The value is first cut to 16 bits, 0xF00F, and then widened to four bytes. Unsigned
        // widening gives 0x0000F00F; signed widening copies bit 15 upwards and gives 0xFFFFF00F.
        put_bits(at, 4, write == "integer_to_u16" ? 0x0000F00F : 0xFFFFF00F);
        written(push_integer(wide), "an integer");
    }
    else if(write == "float_to_i16") {
        // The fraction is cut towards zero, so -2.7 becomes -2, which is 0xFFFE in 16 bits.
        // Rounding to the nearest would give -3, or 0xFFFD.
        put_bits(at, 2, 0xFFFE);
        written(push_number(-2.7), "a number");
    }
    else if(write == "boolean" || write == "truth") {
        // True must write exactly 1 over the full width, and false 0. Trying both matters: the
        // filled member can already equal one of them, and a write that did nothing would then go
        // unseen.
        put_bits(at, key.width, 1);
        written(push_boolean(true), "true");
        put_bits(at, key.width, 0);
        written(push_boolean(false), "false");
        if(write == "boolean") {
            refused(push_integer(1), key.write_texts[0], "an integer");
        }
    }
    else if(write == "bit" || write == "boolean_bit" || write == "lowest_bit") {
        const bool booleans = write != "lowest_bit";
        set_bits(1);
        // Under `lowest_bit` just bit 0 of the integer counts: 3 sets the bit, and 2 clears it
        // although it is not zero.
        written(booleans ? push_boolean(true) : push_integer(3), "a set bit");
        set_bits(0);
        written(booleans ? push_boolean(false) : push_integer(2), "a clear bit");
        if(write == "boolean_bit") {
            refused(push_integer(1), key.write_texts[0], "an integer");
        }
    }
    else if(write == "flag_from_integer") {
        set_bits(1);
        // 2 has a bit in its low byte, though not the lowest one, and sets the flag. 256 is 0x100,
        // whose low byte is zero, and clears it. A plain test against zero would get the second
        // case wrong.
        written(push_integer(2), "an integer with low bits");
        set_bits(0);
        written(push_integer(256), "an integer without low bits");
    }
    else if(write == "handle") {
        put_bits(at, 4, static_cast<std::uint64_t>(wide));
        written(push_integer(wide), "a handle");
    }
    else if(write == "class") {
        // The name is written in full, but the record stores the four-byte class code.
        put_bits(at, 4, tag_class_code("bitm"));
        written(push_string("bitmap"), "a class name");
        refused([](lua_State *state) { lua_newtable(state); }, key.write_texts[0], "a table");
    }
    else if(write == "path") {
        // Here the write goes through the pointer to the characters, and the record itself must
        // stay the same. That is why this branch does its own checks instead of calling written().
        std::uint32_t pointer = 0;
        std::memcpy(&pointer, record + key.offset, sizeof(pointer));
        char *path = reinterpret_cast<char *>(static_cast<std::uintptr_t>(pointer));
        const std::string old(path, 20);
        EXPECT_FALSE(probe.write(name, push_string("abc"))) << what;
        // The three characters are followed by 17 zeros, which makes the full 20. The rest of the
        // old path has to be cleared and not just cut off by one zero.
        EXPECT_EQ(std::string(path, 20), std::string("abc") + std::string(17, '\0')) << what;
        EXPECT_TRUE(same_bytes(before)) << what << ": a path is written over its characters only";
        check_read(probe, record, key, what + " read back");
        // 21 characters are one more than the size member allows. The record comparison in
        // refused() doesn't cover the path's own characters.
        refused(push_string(std::string(21, 'a')), key.write_texts[1], "a path too long");
        refused([](lua_State *state) { lua_newtable(state); }, key.write_texts[0], "a table");
        // The path lies outside the record, so restoring the record's bytes would not bring it
        // back.
        std::memcpy(path, old.data(), old.size());
    }
    else if(write == "enum") {
        put_bits(at, key.width, key.enumeration->sample_value);
        written(push_string(key.enumeration->sample_string), "a name");
        // A key may have an error text of its own for an unknown name; without one, the text of
        // its enumeration applies.
        refused(push_string("no such name"),
                key.write_texts[0] != nullptr ? key.write_texts[0] : key.enumeration->unknown, "an unknown name");
    }
    else if(write == "array" || write == "array_to_i16") {
        const std::string kind = key.kind;
        // The key is captured by reference, which is enough because the table is built and used
        // within this call.
        Push table = [&key, kind](lua_State *state) {
            lua_createtable(state, static_cast<int>(key.count), 0);
            for(std::uint32_t i = 0; i < key.count; i++) {
                if(kind == "float") {
                    lua_pushnumber(state, 0.5 + i);
                }
                else if(kind == "enum") {
                    lua_pushstring(state, key.enumeration->sample_string);
                }
                else {
                    // Each element differs from the one before it, so elements stored in the wrong
                    // order would be noticed. The low 16 bits run 0xF00F, 0xF010 and so on.
                    lua_pushinteger(state, wide + i);
                }
                lua_rawseti(state, -2, i + 1);
            }
        };
        for(std::uint32_t i = 0; i < key.count; i++) {
            std::byte *element = at + i * key.width;
            if(kind == "float") {
                const float value = 0.5F + static_cast<float>(i);
                std::memcpy(element, &value, sizeof(value));
            }
            else if(kind == "enum") {
                put_bits(element, key.width, key.enumeration->sample_value);
            }
            else if(write == "array_to_i16") {
                // As for a single member, the low 16 bits are sign-extended to four bytes: the
                // first element becomes 0xFFFFF00F and the second 0xFFFFF010.
                put_bits(element, 4, static_cast<std::uint32_t>(static_cast<std::int16_t>((wide + i) & 0xFFFF)));
            }
            else {
                put_bits(element, key.width, static_cast<std::uint64_t>(wide + i));
            }
        }
        written(table, "a table of every element");
        refused(push_integer(5), key.write_texts[0], "a number");
    }
    else if(write == "record_at") {
        // Differs from the address of `other_record` that fill() stored, so a write that did
        // nothing would be caught.
        const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(buffer + 0x400));
        std::memcpy(at, &address, sizeof(address));
        const ProxyPush push = key.member_push;
        written([this, push](lua_State *state) { push(state, buffer + 0x400); }, "a proxy");
        refused([](lua_State *state) { lua_pushnil(state); }, key.write_texts[0], "nil");
    }
    else {
        // A write rule without a branch fails here, for the same reason as an unknown read rule.
        ADD_FAILURE() << what << ": no check of the write rule " << write;
    }
}

// For each record: find its home, fill it, read and write each key, then try unknown keys and
// values of the wrong kind. Each accepted write is undone, so the pattern and the replaced
// pointers still hold for the next key.
TEST_F(EngineProxies, EveryKeyOfEveryRecordReadsAndWritesItsBytes) {
    std::size_t keys = 0;
    for(const EngineRecordCase &c : engine_record_cases) {
        std::uint32_t object = ResourceHandle::none;
        auto *record = static_cast<std::byte *>(home_of(c, object));
        ASSERT_NE(record, nullptr) << c.name;
        fill(record, c);
        Probe probe(c, record);
        for(std::size_t k = 0; k < c.key_count; k++) {
            const EngineKeyCase &key = c.keys[k];
            const std::string what =
                std::string(c.name) + "." + (key.key != nullptr ? key.key : std::to_string(key.index));
            check_read(probe, record, key, what);
            check_write(probe, record, c.size, key, what);
            keys++;
        }

        // Keys that the record does not know, and keys of no key type, before anything is converted.
        const std::vector<std::byte> before(record, record + c.size);
        std::string error;
        const Push table = [](lua_State *state) { lua_newtable(state); };
        // A record that sets this text refuses an integer key with it, both on read and on write.
        // The checks of named keys below don't apply to it.
        if(c.key_kind_error != nullptr) {
            EXPECT_FALSE(probe.read(push_integer(4), error));
            EXPECT_EQ(error, c.key_kind_error) << c.name;
            EXPECT_EQ(probe.write(push_integer(0), push_integer(1)).value_or(""), c.key_kind_error) << c.name;
        }
        else {
            EXPECT_FALSE(probe.read(push_string("noSuchKey"), error));
            EXPECT_EQ(error, "Invalid key") << c.name;
            // The value has to be of the kind that the record accepts. A wrong kind is refused
            // before the key is looked up, and that error would hide the "Invalid key" expected
            // here.
            const Push value = c.check_kind == nullptr || std::strcmp(c.check_kind, "integer") == 0 ? push_integer(1)
                               : std::strcmp(c.check_kind, "boolean") == 0                          ? push_boolean(true)
                               : std::strcmp(c.check_kind, "table") == 0                            ? table
                                                                                                    : push_number(1);
            EXPECT_EQ(probe.write(push_string("noSuchKey"), value).value_or(""), "Invalid key") << c.name;
            EXPECT_FALSE(probe.read(table, error));
            EXPECT_EQ(error, c.index_key_type) << c.name;
            const auto refused = probe.write(table, push_integer(1)).value_or("");
            // This message comes from Lua's argument check and carries more detail after its
            // start, so just the start is compared. The key is argument 2 of the write accessor,
            // after the proxy.
            if(std::strcmp(c.newindex_key_type, "checklstring") == 0) {
                EXPECT_EQ(refused.rfind("bad argument #2", 0), 0u) << c.name << ": " << refused;
            }
            else {
                EXPECT_EQ(refused, c.newindex_key_type) << c.name;
            }
        }
        // A value of the wrong kind is refused before its key is looked up.
        if(c.check_kind != nullptr) {
            const std::string kind = c.check_kind;
            // Each value misses the checked kind by its type or form: 1.5 has no integer form, and
            // a table is no number. For a kind of number an integer would not do, because Lua
            // counts it as a number.
            const Push wrong = kind == "boolean"   ? push_integer(1)
                               : kind == "integer" ? push_number(1.5)
                               : kind == "number"  ? table
                                                   : push_integer(1);
            for(std::size_t k = 0; k < c.key_count; k++) {
                bool exempt = false;
                // The list ends with a null pointer and may itself be null. A record that has such
                // a list must have named keys, since the comparison takes both names as they are.
                for(const char *const *key = c.check_except; key != nullptr && *key != nullptr; key++) {
                    exempt = exempt || std::strcmp(*key, c.keys[k].key) == 0;
                }
                if(!exempt) {
                    EXPECT_EQ(probe.write(key_push(c.keys[k]), wrong).value_or(""), c.check_text)
                        << c.name << "." << c.keys[k].key;
                }
            }
            // The key is unknown and the value is wrong, and the error names the value. This shows
            // that the value is checked first.
            EXPECT_EQ(probe.write(push_string("noSuchKey"), wrong).value_or(""), c.check_text) << c.name;
        }
        EXPECT_EQ(std::memcmp(record, before.data(), c.size), 0) << c.name << ": a refused write changed the record";
        if(object != ResourceHandle::none) {
            // Deleted before the next record, so the objects of the different kinds don't pile up
            // in the table.
            Standin::game_delete_object(object);
        }
    }
    // A fixed total guards the loop itself: if records or keys dropped out of the definitions, the
    // checks above would still pass. It has to change together with the definitions.
    EXPECT_EQ(keys, 647u);
}

/// The proxy of an object of its own kind, as a plugin gets it.
void push_object(lua_State *state, BaseObject &object) {
    using namespace Vornelt::Plugins;
    // The casts are valid because the type stored in the object picks the branch. The other types
    // get the general object proxy.
    switch(object.type) {
    case OBJECT_TYPE_BIPED:
        return lua_push_meta_engine_biped_object(state, static_cast<BipedObject &>(object));
    case OBJECT_TYPE_VEHICLE:
        return lua_push_meta_engine_vehicle_object(state, static_cast<VehicleObject &>(object));
    case OBJECT_TYPE_WEAPON:
        return lua_push_meta_engine_weapon_object(state, static_cast<WeaponObject &>(object));
    default:
        return lua_push_meta_engine_object(state, object);
    }
}

TEST_F(EngineProxies, ALuaPluginWalksAScene) {
    // Overwriting lets the test run again in a directory that still holds the script from an
    // earlier run.
    fs::copy_file(fs::path(VORNELT_TEST_SOURCE_DIRECTORY) / "scene_walk.lua",
                  Vornelt::Plugins::get_plugins_path() / "scene_walk.lua", fs::copy_options::overwrite_existing);
    EXPECT_EQ(Vornelt::Command::execute_command_impl(Vornelt::get_vornelt_module(), "vornelt_reload_plugins"),
              Vornelt::COMMAND_RESULT_SUCCESS);
    Vornelt::Event::TickEvent tick(Vornelt::Event::EVENT_TIME_BEFORE, {33, 1});
    // The tick is dispatched by hand, after the reload and before the plugin is looked up.
    Vornelt::Event::EventHandler<Vornelt::Event::TickEvent>::dispatch(tick);
    Vornelt::Plugins::LuaPlugin *walker = nullptr;
    for(auto *plugin : Vornelt::Plugins::get_lua_plugins()) {
        // Keeps the match by name while going through the list; if nothing matches, the pointer
        // stays null and the assertion below ends the test.
        walker = plugin->name() == "SceneWalk" ? plugin : walker;
    }
    ASSERT_NE(walker, nullptr);

    // The scene, made by the game's own functions: a biped seated in a vehicle, two weapons on the biped.
    const auto none = ResourceHandle{ResourceHandle::none};
    const auto biped = ResourceHandle{create(tag_class_code("bipd"), none, {1, 2, 3})};
    const auto vehicle = ResourceHandle{create(tag_class_code("vehi"), none, {4, 5, 6})};
    const Tag *rifle_tag = get_tag("weapons\\assault rifle\\assault rifle", TAG_CLASS_WEAPON);
    const Tag *pistol_tag = get_tag("weapons\\pistol\\pistol", TAG_CLASS_WEAPON);
    const Tag *damage = get_tag("vehicles\\warthog\\collision damage", TAG_CLASS_DAMAGE_EFFECT);
    // The tags are looked up by path and dereferenced below, so a map without one of them has to
    // stop the test here.
    ASSERT_TRUE(rifle_tag != nullptr && pistol_tag != nullptr && damage != nullptr);
    const ResourceHandle rifle = get_object_table().create_object(rifle_tag->handle, {1, 2, 3.5F}, biped);
    const ResourceHandle pistol = get_object_table().create_object(pistol_tag->handle, {1, 2, 3.25F}, biped);
    const auto player = ResourceHandle{Standin::game_spawn_player("Walker", biped.handle)};
    // The biped gets the vehicle as its parent by this call, and the listing is later checked for
    // that parent and for seat 1.
    unit_scripting_enter_vehicle(biped, vehicle, "W-gunner");
    // Done before the first listing, which is expected to show the vehicle's health at 0.60.
    apply_damage(vehicle, damage->handle, 1, player, biped);

    // What the game lists of its objects (the tags' paths left out), and of the player it spawned.
    std::map<std::uint32_t, std::string> listed;
    const auto list_objects = [&] {
        listed.clear();
        // The transcript keeps growing, so its length is noted first and just the text added by
        // this listing is parsed.
        const std::size_t before = read_text_file(transcript()).size();
        Standin::game_list_objects();
        // The groups are the handle, the class and the part from "at" on. The quoted tag path is
        // matched but not captured, so it is missing from the rebuilt lines.
        static const std::regex line(R"(object (0x[0-9A-F]{8}): (\S+) "[^"]*" (at .*))");
        for(const std::string &text : lines_of(read_text_file(transcript()).substr(before))) {
            std::smatch match;
            // Lines of another form are skipped, and the handle becomes the key under which the
            // line is looked up.
            if(std::regex_match(text, match, line)) {
                listed[static_cast<std::uint32_t>(std::stoul(match[1], nullptr, 16))] =
                    "object " + match[1].str() + ": " + match[2].str() + " " + match[3].str();
            }
        }
    };
    // Listed before the plugin runs, because the plugin changes the vehicle's health and the walk
    // is compared with the state before that.
    list_objects();

    // The plugin gets the player and the objects, each as a proxy of its own kind.
    lua_State *state = walker->state();
    const int top = lua_gettop(state);
    lua_getglobal(state, "WalkScene");
    // The function gets two arguments: the player's proxy and a table of object proxies. The
    // table's keys are the object handles and not a sequence from 1, so Lua's length operator is
    // of no use on it.
    Vornelt::Plugins::lua_push_meta_engine_player(state, *get_player_table().get_player(player));
    lua_newtable(state);
    for(ResourceHandle handle : {biped, vehicle, rifle, pistol}) {
        push_object(state, *get_object_table().get_object(handle));
        lua_rawseti(state, -2, handle.handle);
    }
    ASSERT_EQ(lua_pcall(state, 2, 1, 0), LUA_OK) << lua_tostring(state, -1);
    // The lines are copied out before the stack is reset, since the returned string belongs to
    // Lua.
    const std::vector<std::string> walk = lines_of(lua_tostring(state, -1));
    lua_settop(state, top);

    const auto tag_text = [](const Tag *tag) {
        char text[16];
        std::snprintf(text, sizeof(text), "0x%08X", tag->handle.handle);
        return std::string(text);
    };
    char player_line[80];
    std::snprintf(player_line, sizeof(player_line), "player 0x%08X \"Walker\" controls object 0x%08X", player.handle,
                  biped.handle);
    // The order is part of the check: the player, the biped, the vehicle and then each weapon with
    // a second, indented line. An object missing from the listing gives an empty string here, and
    // the comparison fails.
    const std::vector<std::string> expected = {
        player_line,
        listed[biped.handle],
        listed[vehicle.handle],
        listed[rifle.handle],
        "  a weapon of tag " + tag_text(rifle_tag) + ", heat 0.00, idle",
        listed[pistol.handle],
        "  a weapon of tag " + tag_text(pistol_tag) + ", heat 0.00, idle",
    };
    EXPECT_EQ(walk, expected);
    char spawned[80];
    std::snprintf(spawned, sizeof(spawned), "player 0x%08X \"Walker\" spawned with object 0x%08X", player.handle,
                  biped.handle);
    EXPECT_NE(read_text_file(transcript()).find(spawned), std::string::npos) << "the player that the game spawned";
    // "object " takes 7 characters and the handle that follows takes 10, so the substring is the
    // vehicle's handle, such as 0x with eight digits. The vehicle must have been listed, because
    // substr throws on an empty string.
    EXPECT_NE(listed[biped.handle].find("parent " + listed[vehicle.handle].substr(7, 10) + ", seat 1"),
              std::string::npos)
        << listed[biped.handle];
    EXPECT_NE(listed[vehicle.handle].find("health 0.60"), std::string::npos) << listed[vehicle.handle];

    // The plugin printed what it saw into its log, and the game sees what it wrote.
    const std::string log = read_text_file(Vornelt::Plugins::get_plugins_path() / "lua_SceneWalk" / "walk.txt");
    // Each line just has to occur somewhere in the log; its place there is not checked.
    for(const std::string &line : walk) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    // A fresh listing is needed to see the plugin's write: the health that stood at 0.60 must now
    // be 0.25 in what the game itself prints.
    list_objects();
    EXPECT_NE(listed[vehicle.handle].find("health 0.25"), std::string::npos) << listed[vehicle.handle];
}

} // namespace
