// The meta object protocol: what a push makes, what the conversion back accepts and refuses, the
// proxies' own fields, reflexives, tag structures, and proxies whose records live only for a while.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include <vornelt/plugins/lua_engine_objects.hpp>

#include "engine_proxy_cases.inc"
#include "plugins/lua/engine/meta_object_scope.hpp"
#include "proxy_lab.hpp"

namespace {

using namespace Vornelt::Engine;
using namespace Vornelt::Plugins;
using VorneltTest::ProxyLab;

// Pushes engine records into Lua as proxy tables and checks, from C++ and from scripts, what those
// tables hold, which conversions back to a record pointer succeed and when an accessor raises an
// error instead. The tests work on one zeroed byte buffer per test that plays engine memory: C++
// casts an address in it to a record, and scripts reach the same address through globals that must
// be set before they run. A script's results come back as one string joined by '|', so one
// comparison covers several checks.
class MetaObjects : public testing::Test {
protected:
    std::string run(const std::string &code) { return lab.run(code); }

    // Gives the address as an integer because scripts take it as a number, both to build a proxy
    // and to compare with address_of.
    std::uintptr_t at(std::size_t offset) const { return reinterpret_cast<std::uintptr_t>(bytes + offset); }

    // The 16-byte alignment carries over to the offsets the tests use, such as 0x40 and 0x400. The
    // zero fill matters too: a field that nothing has written reads as 0.
    alignas(16) std::byte bytes[0x1000]{};
    // Members are built in the order they are declared, so the lab must stand before `state`,
    // which is taken from it. Standing after the buffer, it is also destroyed before the memory
    // its proxies point into.
    ProxyLab lab{VorneltTest::engine_record_cases, std::size(VorneltTest::engine_record_cases)};
    lua_State *state = lab.state();
};

TEST_F(MetaObjects, APushGivesATableOfTheAddressAndTheTypeWithAMetatableOfItsOwn) {
    auto &object = *reinterpret_cast<BaseObject *>(bytes);
    const int top = lua_gettop(state);
    lua_push_meta_engine_object(state, object);
    lua_push_meta_engine_object(state, object);
    ASSERT_EQ(lua_gettop(state), top + 2);
    // lua_setglobal takes the value on top of the stack, so the second push has to be named first.
    lua_setglobal(state, "second");
    lua_setglobal(state, "first");
    lab.set("record", at(0));
    lab.set("id", static_cast<std::uintptr_t>(lua_meta_object_type_id<BaseObject>()));

    // rawget reads the table itself and passes by __index, so this shows what the push stored and
    // not what an accessor answers.
    EXPECT_EQ(run("return address_of(first) == record, math.type(rawget(first, '_type')), "
                  "rawget(first, '_type') == id, rawget(first, '_type') >= 0"),
              "true|integer|true|true");
    // The keys are sorted because pairs visits them in no fixed order. The list also shows that
    // the metatable has no __eq, which the comparison of the two proxies below depends on.
    EXPECT_EQ(run("local keys = {} for key, value in pairs(getmetatable(first)) do "
                  "    keys[#keys + 1] = key .. '=' .. type(value) end "
                  "table.sort(keys) return table.concat(keys, ' ')"),
              "__index=function __newindex=function");
    EXPECT_EQ(run("local raw = {} for key in pairs(first) do raw[#raw + 1] = key end table.sort(raw) "
                  "return table.concat(raw, ' ')"),
              "_data _type");
    // Without __eq Lua compares tables by identity, so two proxies of one address are unequal. A
    // script that wants to know whether they mean the same record has to compare the addresses.
    EXPECT_EQ(run("return first == second, rawequal(getmetatable(first), getmetatable(second))"), "false|false");
    EXPECT_EQ(run("first.scale = 2.5 return second.scale"), "2.5") << "one record behind both";
}

/// The object records, and for each the records whose conversions accept it.
using ObjectRecords = std::tuple<BaseObject, UnitObject, BipedObject, VehicleObject, ItemObject, GarbageObject,
                                 WeaponObject, EquipmentObject, ProjectileObject, DeviceObject, DeviceMachineObject,
                                 DeviceControlObject, DeviceLightFixtureObject>;
// Each pair is {pushed, converted}. Nothing derives the indirect steps, so every ancestor needs
// its own row: BipedObject has one for UnitObject and one for BaseObject. The conversion of a
// record to itself is left out, since the test covers it by comparing the names.
const std::set<std::pair<std::string, std::string>> extends = {
    {"UnitObject", "BaseObject"},
    {"BipedObject", "UnitObject"},
    {"BipedObject", "BaseObject"},
    {"VehicleObject", "UnitObject"},
    {"VehicleObject", "BaseObject"},
    {"ItemObject", "BaseObject"},
    {"GarbageObject", "ItemObject"},
    {"GarbageObject", "BaseObject"},
    {"WeaponObject", "ItemObject"},
    {"WeaponObject", "BaseObject"},
    {"EquipmentObject", "ItemObject"},
    {"EquipmentObject", "BaseObject"},
    {"ProjectileObject", "ItemObject"},
    {"ProjectileObject", "BaseObject"},
    {"DeviceObject", "BaseObject"},
    {"DeviceMachineObject", "DeviceObject"},
    {"DeviceMachineObject", "BaseObject"},
    {"DeviceControlObject", "DeviceObject"},
    {"DeviceControlObject", "BaseObject"},
    {"DeviceLightFixtureObject", "DeviceObject"},
    {"DeviceLightFixtureObject", "BaseObject"},
};

// Works only for a record declared directly in Vornelt::Engine, under a compiler that mangles
// names in the Itanium manner. The result must be spelled as in `extends`, or the lookup there
// finds nothing.
template <typename Record>
std::string record_name() {
    std::string name = typeid(Record).name();
    // Mangled as N7Vornelt6Engine<length><name>E.
    name = name.substr(name.find("Engine") + 6);
    // For BaseObject the text is now 10BaseObjectE. The first character that is no digit is at 2,
    // the digits before it give the length 10, and substr(2, 10) leaves out the closing E.
    std::size_t digits = name.find_first_not_of("0123456789");
    return name.substr(digits, std::stoul(name.substr(0, digits)));
}

// Two nested folds try each of the 13 object records as the pushed one against each of the 13 as
// the converted one, 169 pairs in all. The tuple's values serve only to deduce the type lists, and
// each type is then handed on as a null pointer that is never read.
TEST_F(MetaObjects, AConversionAcceptsItsRecordAndTheRecordsThatExtendItAndNothingElse) {
    std::apply(
        [&]<typename... Pushed>(Pushed...) {
            (
                [&]<typename P>(P *) {
                    const auto pushed = record_name<P>();
                    lua_push_meta_object(state, *reinterpret_cast<P *>(bytes), nullptr, nullptr);
                    // The key lies above the proxy as it does in a read accessor, which gets the
                    // object at index 1 and the key at 2. The conversion therefore has to work on
                    // a value below the top.
                    lua_pushliteral(state, "key");
                    const int top = lua_gettop(state);
                    std::apply(
                        [&]<typename... Converted>(Converted...) {
                            (
                                [&]<typename C>(C *) {
                                    const auto converted = record_name<C>();
                                    // Acceptance goes one way: a BipedObject passes as a
                                    // UnitObject, but a UnitObject does not pass as a BipedObject,
                                    // because that pair is not in the set.
                                    const bool expected = pushed == converted || extends.contains({pushed, converted});
                                    C *record = lua_from_meta_object<C>(state, top - 1);
                                    EXPECT_EQ(record != nullptr, expected) << pushed << " as " << converted;
                                    if(record != nullptr) {
                                        // Converting to a base record gives the same address, with
                                        // no offset added.
                                        EXPECT_EQ(static_cast<void *>(record), bytes) << pushed << " as " << converted;
                                    }
                                    EXPECT_EQ(lua_gettop(state), top);
                                    EXPECT_STREQ(lua_tostring(state, top), "key") << "the key stays where it was";
                                }(static_cast<Converted *>(nullptr)),
                                ...);
                        },
                        ObjectRecords{});
                    // Takes off the key and the proxy, so the next pushed record starts from the
                    // same stack height.
                    lua_pop(state, 2);
                }(static_cast<Pushed *>(nullptr)),
                ...);
        },
        ObjectRecords{});

    // A record outside the object family at the very same address: the type decides, so it is
    // refused as a DeviceObject and accepted as itself.
    lua_push_meta_engine_player_multiplayer_statistics(state, *reinterpret_cast<PlayerMultiplayerStatistics *>(bytes));
    EXPECT_EQ(lua_from_meta_object<DeviceObject>(state, lua_gettop(state)), nullptr);
    EXPECT_EQ(lua_from_meta_object<PlayerMultiplayerStatistics>(state, lua_gettop(state)),
              reinterpret_cast<PlayerMultiplayerStatistics *>(bytes));
    lua_pop(state, 1);
}

TEST_F(MetaObjects, AConversionRefusesEveryValueThatIsNoProxyOfTheRecord) {
    lab.set("record", at(0));
    lab.set("id", static_cast<std::uintptr_t>(lua_meta_object_type_id<BaseObject>()));
    // Most rows start from a valid proxy and spoil one raw field, so the refusal can only come
    // from that field. The row with `id + (1 << 32)` keeps the low 32 bits of the right id, so a
    // comparison cut down to 32 bits would wrongly accept it. The row with `id + 0.0` equals the
    // id in value but is a float.
    const struct {
        const char *what;
        const char *value;
    } refused[] = {
        {"nil", "return nil"},
        {"a number", "return 1"},
        {"a string", "return 'x'"},
        {"a boolean", "return true"},
        {"a function", "return print"},
        {"a full userdata", "return io.stdout"},
        {"a plain table", "return {}"},
        {"_type as a float of the same value",
         "local o = proxy('BaseObject', record) rawset(o, '_type', id + 0.0) return o"},
        {"_type as a string of its digits",
         "local o = proxy('BaseObject', record) rawset(o, '_type', tostring(id)) return o"},
        {"a negative _type", "local o = proxy('BaseObject', record) rawset(o, '_type', -1) return o"},
        {"_type beyond 32 bits", "local o = proxy('BaseObject', record) rawset(o, '_type', id + (1 << 32)) return o"},
        {"_data as a number", "local o = proxy('BaseObject', record) rawset(o, '_data', record) return o"},
        {"_data as a string", "local o = proxy('BaseObject', record) rawset(o, '_data', 'x') return o"},
        {"_data as a full userdata", "local o = proxy('BaseObject', record) rawset(o, '_data', io.stdout) return o"},
        {"_data made false after a dispatch",
         "local o = proxy('BaseObject', record) rawset(o, '_data', false) return o"},
        {"the proxy of another record", "return proxy('Point3D', record)"},
    };
    for(const auto &c : refused) {
        ASSERT_EQ(luaL_loadstring(state, c.value), LUA_OK) << c.what;
        // Asks for exactly one result, so even a script that returns nil leaves a value at the top
        // to convert.
        ASSERT_EQ(lua_pcall(state, 0, 1, 0), LUA_OK) << c.what;
        const int top = lua_gettop(state);
        EXPECT_EQ(lua_from_meta_object<BaseObject>(state, top), nullptr) << c.what;
        // A refusal must leave the stack as balanced as a success, since the caller goes on using
        // its own indices.
        EXPECT_EQ(lua_gettop(state), top) << c.what;
        lua_pop(state, 1);
    }
    // A light userdata of address 0, and no value at all.
    lua_createtable(state, 0, 2);
    // The type id is the right one, so the null address is the only ground for refusing this
    // table.
    lua_pushinteger(state, lua_meta_object_type_id<BaseObject>());
    lua_setfield(state, -2, "_type");
    lua_pushlightuserdata(state, nullptr);
    lua_setfield(state, -2, "_data");
    EXPECT_EQ(lua_from_meta_object<BaseObject>(state, lua_gettop(state)), nullptr);
    // The index just above the top holds no value at all, as index 1 does in a C function called
    // without arguments.
    EXPECT_EQ(lua_from_meta_object<BaseObject>(state, lua_gettop(state) + 1), nullptr);
    lua_pop(state, 1);
}

/// A stand-in for a tag structure's read accessor: every key but `_data` is an unknown field.
int tag_structure_index(lua_State *state) {
    // Lua calls __index with the table at 1 and the key at 2. luaL_error does not return, so the
    // conversion that caused the lookup is abandoned and the message reaches the script.
    return luaL_error(state, "Unknown field %s", lua_tostring(state, 2));
}

int refuse_write(lua_State *state) {
    return luaL_error(state, "Invalid operation");
}

// Serves as a length function in one test, and in another as a read accessor that is not the
// structure's own.
int seven(lua_State *state) {
    lua_pushinteger(state, 7);
    return 1;
}

TEST_F(MetaObjects, TheConversionsLookupsGoThroughMetatables) {
    lab.set("record", at(0x40));
    struct Structure {
        std::uint32_t word;
    };
    // Placed at 0x40 so that the address differs from the start of the buffer and the comparison
    // with `record` means something.
    lua_push_meta_object(state, *reinterpret_cast<Structure *>(bytes + 0x40), tag_structure_index, refuse_write);
    lua_setglobal(state, "structure");
    // Runs the conversion as a C function called from Lua, so that an error raised during a lookup
    // can be caught by `fails` in the script.
    lua_pushcfunction(state, [](lua_State *s) -> int {
        lua_pushboolean(s, lua_from_meta_object<BaseObject>(s, 1) != nullptr);
        return 1;
    });
    lua_setglobal(state, "converts");

    EXPECT_EQ(run("return rawget(structure, '_type'), address_of(structure) == record"), "nil|true")
        << "a tag structure's proxy has no _type";
    EXPECT_EQ(run("return fails(converts, structure)"), "Unknown field _type")
        << "the structure's own accessor answers the lookup";
    // With the raw _type gone, the lookup falls through to the proxy's own __index. If that
    // accessor converted the object again to answer, it would look up _type once more and never
    // finish; it refuses the key instead.
    EXPECT_EQ(run("local o = proxy('BaseObject', record) rawset(o, '_type', nil) return fails(converts, o)"),
              "Invalid key")
        << "the record's own accessor answers, without looking the field up again";
    // The empty table inherits both fields from the BipedObject proxy through __index, and that is
    // enough to pass as a BaseObject. In the second table the lookup ends in nil, which gives a
    // null result and no error.
    EXPECT_EQ(run("local o = proxy('BipedObject', record) "
                  "return converts(setmetatable({}, {__index = o})), converts(setmetatable({}, {__index = {}}))"),
              "true|false");
}

TEST_F(MetaObjects, AConversionGivesTheSameWhateverElseTheTableHolds) {
    lab.set("record", at(0));
    lab.set("id", static_cast<std::uintptr_t>(lua_meta_object_type_id<BaseObject>()));
    // Returns the verdict together with the address, so a script can check that the pointer is the
    // one in _data. For a refused table the address is null and differs from `data`, hence
    // "false|false".
    lua_pushcfunction(state, [](lua_State *s) -> int {
        const int top = lua_gettop(s);
        void *record = lua_from_meta_object<BaseObject>(s, 1);
        lua_pushboolean(s, record != nullptr && lua_gettop(s) == top);
        lua_pushlightuserdata(s, record);
        return 2;
    });
    lua_setglobal(state, "converts");
    // A table of a few fields, and one of many, that hold the two fields or names near them.
    const char *fill =
        "local function filled(t, count) for i = 1, count do rawset(t, 'field' .. i, i) end return t end "
        "local data = rawget(proxy('BaseObject', record), '_data') ";
    // The number of fields matters because Lua's hash part grows in powers of two: 2 own fields
    // and 3 more need 8 slots, 2 and 40 need 64, and the two fields move as it grows. The near
    // names catch a match by length or by beginning alone.
    const struct {
        const char *what;
        const char *table;
        const char *expected;
    } cases[] = {
        {"a plain table with both fields", "{_type = id, _data = data}", "true|true"},
        {"the same with many more fields", "filled({_type = id, _data = data}, 40)", "true|true"},
        {"a proxy with a few more fields", "filled(proxy('BaseObject', record), 3)", "true|true"},
        {"a proxy with many more fields", "filled(proxy('BaseObject', record), 40)", "true|true"},
        {"names of the same length", "{_typo = id, _date = data}", "false|false"},
        {"names that begin the same", "{_types = id, _datas = data, _typ = id, _dat = data}", "false|false"},
        {"_type a float, among many fields", "filled({_type = id + 0.0, _data = data}, 40)", "false|false"},
        {"_data a number, among many fields", "filled({_type = id, _data = record}, 40)", "false|false"},
        {"both fields removed and put back",
         "(function() local o = filled(proxy('BaseObject', record), 3) "
         "rawset(o, '_type', nil) rawset(o, '_data', nil) "
         "rawset(o, '_data', data) rawset(o, '_type', id) return o end)()",
         "true|true"},
    };
    // `filled` and `data` are locals of a chunk, so their text has to go in front of each script
    // anew.
    for(const auto &c : cases) {
        EXPECT_EQ(run(std::string(fill) + "local converted, address = converts(" + c.table +
                      ") return converted, address == data"),
                  c.expected)
            << c.what;
    }
    EXPECT_EQ(run(std::string(fill) + "local o = filled(proxy('BaseObject', record), 40) rawset(o, '_type', nil) "
                                      "return fails(converts, o)"),
              "Invalid key")
        << "a larger proxy without _type looks it up through its accessor too";
    EXPECT_EQ(run(std::string(fill) + "local o = filled(proxy('BaseObject', record), 3) rawset(o, '_data', nil) "
                                      "return fails(converts, o)"),
              "Invalid key")
        << "a proxy without _data looks it up through its accessor";
}

TEST_F(MetaObjects, AnAccessorRefusesWhatIsNoProxyOfItsRecordBeforeItTouchesMemory) {
    lab.set("record", at(0));
    const struct {
        const char *what;
        const char *target;
    } targets[] = {
        {"a plain table", "{}"},
        {"a number", "5"},
        {"the proxy of another record", "proxy('PlayerMultiplayerStatistics', record)"},
        {"a proxy whose record is gone", "(function() local o = proxy('BaseObject', record) "
                                         "rawset(o, '_data', false) return o end)()"},
        {"a proxy of address 0", "proxy('BaseObject', 0)"},
    };
    // Takes the accessors out of a valid proxy's metatable and calls them directly, which lets a
    // wrong value arrive as the first argument. The key is a real field of BaseObject, so the
    // refusal is about the target and not the key.
    for(const auto &t : targets) {
        EXPECT_EQ(run(std::string("local m = getmetatable(proxy('BaseObject', record)) local t = ") + t.target +
                      " return fails(m.__index, t, 'scale'), fails(m.__newindex, t, 'scale', 1)"),
                  "Invalid proxy|Invalid proxy")
            << t.what;
    }
}

TEST_F(MetaObjects, AProxysOwnFieldsAreNeverLookedUpOrSetThroughItsAccessors) {
    lab.set("record", at(0));
    lab.set("other", at(0x400));
    // Lua calls __newindex only for a key the table lacks, so _data is removed first to make the
    // assignment reach the accessor. The nil from rawget shows that the refused write stored
    // nothing.
    EXPECT_EQ(run("local o = proxy('BaseObject', record) rawset(o, '_data', nil) "
                  "return fails(function() o._data = rawget(proxy('BaseObject', other), '_data') end), "
                  "rawget(o, '_data'), fails(function() return o._data end)"),
              "Invalid key|nil|Invalid key");
    // Reading x makes the accessor look for _type, which is missing and comes back to the same
    // accessor. The error therefore names an invalid key although x itself is a valid field.
    EXPECT_EQ(run("local o = proxy('Point3D', record) rawset(o, '_type', nil) "
                  "return fails(function() return o.x end), fails(function() o._type = 1 end), rawget(o, '_type')"),
              "Invalid key|Invalid key|nil");
    EXPECT_EQ(run("local m = proxy('RotationMatrix', record) rawset(m, '_type', nil) return fails(function() return "
                  "m[1] end)"),
              "Invalid key")
        << "an index record too";
    // The 1.5 is written at offset 0, then the raw pointer is turned to 0x400, where the buffer is
    // still zero. Reading x gives 0.0 there, while the first address keeps its 1.5.
    EXPECT_EQ(
        run("local o = proxy('Point3D', record) o.x = 1.5 rawset(o, '_data', rawget(proxy('Point3D', other), '_data')) "
            "return o.x, f32(record)"),
        "0.0|1.5")
        << "a script may change the raw field itself";
}

TEST_F(MetaObjects, AReflexiveHasItsLengthFunctionAndItsWriteAccessor) {
    struct Reflexive {
        std::uint32_t count;
        void *elements;
    };
    lua_push_meta_object(state, *reinterpret_cast<Reflexive *>(bytes), tag_structure_index, refuse_write, seven);
    lua_setglobal(state, "reflexive");
    lab.set("record", at(0));
    EXPECT_EQ(run("return #reflexive, fails(function() reflexive.x = 1 end), rawget(reflexive, '_type'), "
                  "address_of(reflexive) == record, rawget(getmetatable(reflexive), '__len') ~= nil"),
              "7|Invalid operation|nil|true|true");
}

TEST_F(MetaObjects, ATagStructureProvesItsTypeByItsReadAccessor) {
    struct Structure {
        std::uint32_t word;
    };
    auto &structure = *reinterpret_cast<Structure *>(bytes);
    const int top = lua_gettop(state);
    lua_push_meta_object(state, structure, tag_structure_index, refuse_write);
    // A tag structure carries no type id, so the read accessor in its metatable is what identifies
    // it.
    EXPECT_EQ(lua_tag_meta_object_address(state, -1, tag_structure_index), bytes);
    EXPECT_EQ(lua_tag_meta_object_address(state, -1, seven), nullptr) << "another structure's accessor";
    lua_pop(state, 1);
    lua_push_meta_engine_point3_d(state, *reinterpret_cast<Point3D *>(bytes));
    EXPECT_EQ(lua_tag_meta_object_address(state, -1, tag_structure_index), nullptr);
    lua_pop(state, 1);
    // The right _data alone proves nothing: without a metatable there is no accessor to compare.
    lua_createtable(state, 0, 1);
    lua_pushlightuserdata(state, bytes);
    lua_setfield(state, -2, "_data");
    EXPECT_EQ(lua_tag_meta_object_address(state, -1, tag_structure_index), nullptr) << "no metatable";
    lua_pop(state, 1);
    EXPECT_EQ(lua_gettop(state), top);
}

TEST_F(MetaObjects, ScopedProxiesAndTheProxiesOfTheirMembersLoseTheirRecordWhenTheScopeEnds) {
    lab.set("record", at(0));
    lua_push_meta_event_widget_render_vertices(state, *reinterpret_cast<Vornelt::Event::WidgetRenderVertices *>(bytes));
    // The scope is set before any member is read, because `kept` below has to come from a proxy
    // that is already scoped.
    lua_scope_meta_object(state, -1);
    lua_setglobal(state, "vertices");
    // `kept` is made from the scoped proxy, while `unscoped` comes from a second proxy of the same
    // address. The write to kept.u lands 0x58 bytes into the record.
    EXPECT_EQ(run("kept = vertices.bottomLeft kept.u = 0.5 unscoped = proxy('WidgetRenderVertices', record).topLeft "
                  "return f32(record + 0x48 + 0x10)"),
              "0.5");
    // The call takes a stack index, so the proxy is fetched back from its global first.
    lua_getglobal(state, "vertices");
    lua_end_meta_object_scope(state, -1);
    lua_pop(state, 1);
    // The pointer becomes false and not nil, so the raw field still exists and is found without
    // __index. That is why the error is "Invalid proxy" and not "Invalid key". The proxy outside
    // the scope keeps its address.
    EXPECT_EQ(run("return rawget(vertices, '_data'), rawget(kept, '_data'), fails(function() kept.u = 1 end), "
                  "fails(function() return vertices.topLeft end), address_of(unscoped) == record"),
              "false|false|Invalid proxy|Invalid proxy|true");
}

TEST_F(MetaObjects, EveryRecordTypeHasItsOwnTypeId) {
    std::set<lua_Integer> ids;
    for(const auto &record : VorneltTest::engine_record_cases) {
        record.push(state, bytes);
        // Goes through the ordinary lookup and adds one value above the proxy, which is why two
        // are popped at the end of each round.
        lua_getfield(state, -1, "_type");
        ASSERT_TRUE(lua_isinteger(state, -1)) << record.name;
        const lua_Integer id = lua_tointeger(state, -1);
        EXPECT_GE(id, 0) << record.name;
        // The id has to fit in 32 unsigned bits; lua_Integer has 64 signed ones, so the limit
        // itself can be written without wrapping.
        EXPECT_LE(id, lua_Integer{0xFFFFFFFF}) << record.name;
        // insert reports false in `second` when the id is already in the set, which names the
        // later of two records that share one.
        EXPECT_TRUE(ids.insert(id).second) << record.name << " shares its id";
        lua_pop(state, 2);
    }
    // Adding a record to the cases or removing one means changing this count as well.
    EXPECT_EQ(ids.size(), 76u);
}

} // namespace
