// Every tag type's Lua bindings against the tag definition file, one test instance per type (run the types
// of a set with --gtest_filter='*/Weapon:*/Fog:*/WeaponFlags'). What each key must read and write is taken from the
// file itself (tag_reference.hpp) and checked on an instance of known bytes: every key read at its offset and width,
// every settable key written and read back with no other byte changed, every other key refusing a write, unknown keys
// refused, every flag bit alone; and each type's key lookup agrees with a walk over its keys in order, on its keys and
// on near misses of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include <vornelt/engine/tag.hpp>
#include <vornelt/plugins/lua_tag_bindings.hpp>

#include "engine/tag_data/tag_data_spaces.hpp"
#include "lua_proxy_calls.hpp"
#include "tag_binding_cases.hpp"
#include "tag_reference.hpp"

namespace {

using VorneltTest::ReferenceMember;
using VorneltTest::TagBindingCase;
using VorneltTest::TagReference;

const TagReference &definitions() {
    return TagReference::definitions();
}

// Gives the prefix of an enum's texts in Lua. Each capital after the first character gets its own
// underscore, so FogMode becomes fog_mode and a run such as ABc becomes a_bc. The type name must
// not be empty, as its first character is taken unchecked.
std::string snake_name(const std::string &type) {
    std::string snake(1, static_cast<char>(std::tolower(type[0])));
    for(std::size_t i = 1; i < type.size(); i++) {
        if(std::isupper(static_cast<unsigned char>(type[i]))) {
            snake += '_';
            snake += static_cast<char>(std::tolower(type[i]));
        }
        else {
            snake += type[i];
        }
    }
    return snake;
}

// Copies the bytes instead of casting the pointer, so the address needs no alignment and no object
// of that type has to live there.
template <typename Value>
Value load(const std::byte *address) {
    Value value;
    std::memcpy(&value, address, sizeof(Value));
    return value;
}

// The width written is that of Value, so callers cast or name the type: 0.1F writes four bytes,
// where a plain 0.1 would write eight and spill into the next member.
template <typename Value>
void store(std::byte *address, Value value) {
    std::memcpy(address, &value, sizeof(Value));
}

bool is_scalar(const std::string &kind) {
    static const std::set<std::string> scalars = {"float", "int8", "uint8", "int16", "uint16", "int32", "uint32"};
    return scalars.count(kind) != 0;
}

// Whatever is not named here counts as 4 bytes, which covers float, int32 and uint32. Other kinds
// must be sorted out by the caller first.
std::uint32_t scalar_size(const std::string &kind) {
    return kind == "int8" || kind == "uint8" ? 1 : kind == "int16" || kind == "uint16" ? 2 : 4;
}

/// The number a scalar of the kind reads as, from its bytes.
double scalar_value(const std::string &kind, const std::byte *address) {
    // Loading at the kind's own width and sign comes before widening: the byte 0xFF gives -1 as
    // int8 and 255 as uint8. A double holds each of these types exactly, so the tests can compare
    // with plain equality.
    if(kind == "float")
        return load<float>(address);
    if(kind == "int8")
        return load<std::int8_t>(address);
    if(kind == "uint8")
        return load<std::uint8_t>(address);
    if(kind == "int16")
        return load<std::int16_t>(address);
    if(kind == "uint16")
        return load<std::uint16_t>(address);
    if(kind == "int32")
        return load<std::int32_t>(address);
    return load<std::uint32_t>(address);
}

// Kinds that read as a proxy viewing the member in place. A kind of this sort that is missing here
// would fall through to the last branch of the read test and be taken for an array.
const std::vector<std::string> value_kinds = {
    "TagDependency", "TagDataOffset", "ColorARGB", "ColorARGBInt", "ColorRGB", "Point2D", "Point2DInt", "Point3D",
    "Vector2D",      "Vector3D",      "Euler2D",   "Euler3D",      "Plane2D",  "Plane3D", "Quaternion", "Rectangle2D"};

/// The instance under test, with room for two elements of every block member behind it; tag data of the
/// loaded map (as tag importing registers its blocks) while it lives, so that its blocks are followed.
struct Instance {
    // Words of 64 bits give the instance 8-byte alignment. The vector must not grow once data
    // points into it.
    std::vector<std::uint64_t> storage;
    std::byte *data = nullptr;
    std::map<std::uint32_t, std::byte *> elements; // by block member offset

    // A copy would keep pointing into the first object's storage and withdraw its registration a
    // second time.
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;
    // The destructor body runs before the members are destroyed, so the range is withdrawn while
    // its storage still exists.
    ~Instance() { Vornelt::Engine::withdraw_imported_tag_data(data); }

    explicit Instance(const VorneltTest::ReferenceStructure &structure) {
        std::size_t size = structure.size;
        for(const auto &m : structure.members) {
            size += m.kind == "block" ? 2 * m.element_size : 0;
        }
        // Rounds up and leaves at least one word: 20 bytes take 3 words, and 24 bytes take 4.
        storage.resize(size / 8 + 1);
        data = reinterpret_cast<std::byte *>(storage.data());
        // The deleter does nothing because the vector owns the bytes. The registered length is the
        // exact size, without the rounding, and covers the block elements as well as the
        // structure.
        Vornelt::Engine::register_imported_tag_data(
            {{std::shared_ptr<const std::byte[]>(data, [](const std::byte *) {}), static_cast<std::uint32_t>(size)}});
        for(std::size_t i = 0; i < size; i++) {
            data[i] = static_cast<std::byte>(i * 37 + 11); // bytes that tell every offset apart
        }
        std::byte *next = data + structure.size;
        // The patterned bytes would make no usable enum index, class or block, so those members
        // are overwritten. The block elements behind the structure keep the pattern, since the
        // tests check where they lie and not what they hold.
        for(const auto &m : structure.members) {
            std::byte *at = data + m.offset;
            if(m.kind == "enum") {
                const auto count = definitions().enumeration(m.type).size();
                // The remainder keeps the index within the enumeration while it still varies with
                // the offset: offset 10 with 4 values gives 5 % 4 = 1.
                store<std::uint16_t>(at, static_cast<std::uint16_t>(m.offset / 2 % count));
            }
            else if(m.kind == "TagClassInt") {
                store<std::uint32_t>(at, 0x62697064); // bipd
            }
            else if(m.kind == "block") {
                // A block member starts with its element count, followed at offset 4 by the
                // address of its elements. The address is stored in 32 bits, so this relies on
                // pointers of that width.
                store<std::uint32_t>(at, 2);
                store<std::uint32_t>(at + 4, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(next)));
                elements[m.offset] = next;
                next += 2 * m.element_size;
            }
        }
    }
};

// Gives null when there is no metatable, and also when the field is absent or is not a C function.
// Without a metatable Lua pushes nothing, hence the early return before the pop of two.
lua_CFunction metatable_function(lua_State *state, int proxy, const char *name) {
    if(!lua_getmetatable(state, proxy)) {
        return nullptr;
    }
    lua_getfield(state, -1, name);
    lua_CFunction function = lua_tocfunction(state, -1);
    lua_pop(state, 2);
    return function;
}

// The index must be absolute: the key is pushed before the lookup, so -1 would then mean the key
// itself. The raw lookup goes past __index, which treats names as keys of the tag type.
void *raw_data(lua_State *state, int proxy) {
    lua_pushliteral(state, "_data");
    lua_rawget(state, proxy);
    void *address = lua_touserdata(state, -1);
    lua_pop(state, 1);
    return address;
}

/// The proxy on top of the stack views `address` with the accessors of `type`, holds nothing but `_data`
/// and has no `_type`.
void expect_proxy_of(lua_State *state, const std::string &type, const std::byte *address) {
    const int proxy = lua_gettop(state);
    // A failed assertion leaves this helper but not the test that called it, so the caller carries
    // on with its next check.
    ASSERT_EQ(lua_type(state, proxy), LUA_TTABLE);
    EXPECT_EQ(raw_data(state, proxy), address);
    const TagBindingCase &of = VorneltTest::tag_binding_case(type);
    // Comparing the accessor functions tells two types apart even where they view the same
    // address, such as a structure and its first member.
    EXPECT_EQ(metatable_function(state, proxy, "__index"), of.index) << type;
    EXPECT_EQ(metatable_function(state, proxy, "__newindex"), of.newindex) << type;
    EXPECT_EQ(metatable_function(state, proxy, "__len"), nullptr);
    lua_pushliteral(state, "_type");
    EXPECT_EQ(lua_rawget(state, proxy), LUA_TNIL);
    lua_pop(state, 1);
}

/// The numbers of the table on top of the stack, [1] to [count].
std::vector<double> numbers_of_table(lua_State *state, int count) {
    // The table stays on the stack, and one value is pushed and popped per round so that -1 keeps
    // meaning the table. An entry that is no number and converts to none counts as 0.
    std::vector<double> numbers;
    for(int i = 1; i <= count; i++) {
        lua_rawgeti(state, -1, i);
        numbers.push_back(lua_tonumber(state, -1));
        lua_pop(state, 1);
    }
    return numbers;
}

class TagTypeBindings : public testing::TestWithParam<std::string> {
protected:
    // The order matters: members are initialized as declared, and the state is taken from the
    // object above it. The parameter can be read in an initializer because the test framework sets
    // it before it constructs the fixture.
    VorneltTest::LuaProxyCalls lua;
    lua_State *state = lua.state();
    const TagBindingCase &bindings = VorneltTest::tag_binding_case(GetParam());

    /// Pushes the type's proxy of `instance` through its pusher and gives its index.
    int push(std::byte *instance) {
        // The index returned is absolute, so it stays valid while the tests push and pop values
        // above the proxy.
        const int top = lua_gettop(state);
        bindings.push(state, instance);
        EXPECT_EQ(lua_gettop(state), top + 1) << "a pusher pushes one value";
        return lua_gettop(state);
    }

    bool is_flag_set() const { return definitions().flag_sets().count(GetParam()) != 0; }
};

// Separate suites let the tests that need members, or bits, be instantiated for just the types
// that have them.
class TagStructureBindings : public TagTypeBindings {};
class TagFlagSetBindings : public TagTypeBindings {};

std::vector<std::string> every_structure() {
    std::vector<std::string> names;
    for(const auto &[name, structure] : definitions().structures()) {
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> every_flag_set() {
    std::vector<std::string> names;
    for(const auto &[name, flag_set] : definitions().flag_sets()) {
        names.push_back(name);
    }
    return names;
}

// The framework refuses repeated parameter names within a suite, so a structure and a flag set
// must not share a name.
std::vector<std::string> every_type() {
    std::vector<std::string> names = every_structure();
    for(const std::string &name : every_flag_set()) {
        names.push_back(name);
    }
    return names;
}

// Names the test instance after the type, which is what the filter matches. The framework accepts
// letters, digits and underscores here.
std::string type_name(const testing::TestParamInfo<std::string> &info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(EveryType, TagTypeBindings, testing::ValuesIn(every_type()), type_name);
INSTANTIATE_TEST_SUITE_P(EveryStructure, TagStructureBindings, testing::ValuesIn(every_structure()), type_name);
INSTANTIATE_TEST_SUITE_P(EveryFlagSet, TagFlagSetBindings, testing::ValuesIn(every_flag_set()), type_name);

TEST_P(TagTypeBindings, HasItsSizeAndItsNamedAccessors) {
    if(is_flag_set()) {
        // A flag set's width is given in bits, the bound size in bytes.
        EXPECT_EQ(bindings.size, definitions().flag_set(GetParam()).width / 8);
    }
    else {
        EXPECT_EQ(bindings.size, definitions().structure(GetParam()).size);
    }
    // No key is read in this test, so eight bytes are enough for a type of any size.
    std::byte instance[8]{};
    push(instance);
    expect_proxy_of(state, GetParam(), instance);
}

TEST_P(TagStructureBindings, ReadsEveryKeyAtItsOffset) {
    const auto &structure = definitions().structure(GetParam());
    Instance instance(structure);
    const int proxy = push(instance.data);
    for(const ReferenceMember &m : structure.members) {
        SCOPED_TRACE(m.key);
        const std::byte *at = instance.data + m.offset;
        // A successful read leaves its value on top of the stack. The branches below inspect it
        // and must leave it there for the single pop at the end of the round.
        ASSERT_EQ(lua.read(proxy, m.key), std::nullopt);
        const std::string &kind = m.kind;
        if(is_scalar(kind)) {
            ASSERT_EQ(lua_type(state, -1), LUA_TNUMBER);
            // An integer member must arrive as a Lua integer; a float with the same value would
            // pass the comparison of numbers below but not this one.
            EXPECT_EQ(lua_isinteger(state, -1) != 0, kind != "float");
            EXPECT_EQ(lua_tonumber(state, -1), scalar_value(kind, at));
        }
        else if(kind == "enum") {
            const auto &values = definitions().enumeration(m.type);
            EXPECT_STREQ(lua_tostring(state, -1),
                         (snake_name(m.type) + "_" + values.at(load<std::uint16_t>(at))).c_str());
        }
        else if(kind == "flags" || kind == "struct") {
            expect_proxy_of(state, m.type, at);
        }
        else if(kind == "block") {
            const int reflexive = lua_gettop(state);
            // The proxy views the member itself, that is the count and address, and not the first
            // element.
            EXPECT_EQ(raw_data(state, reflexive), at);
            EXPECT_EQ(metatable_function(state, reflexive, "__newindex"),
                      Vornelt::Plugins::lua_engine_tag_reflexive__newindex);
            ASSERT_NE(metatable_function(state, reflexive, "__len"), nullptr);
            // The raw length is 0 because the table holds no elements; the 2 comes from __len,
            // which reads the count in the instance.
            EXPECT_EQ(lua_rawlen(state, reflexive), 0U);
            lua_len(state, reflexive);
            EXPECT_EQ(lua_tointeger(state, -1), 2);
            lua_pop(state, 1);
            // Index 1 must give the second element, as elements count from 0. With elements of 16
            // bytes it lies 16 bytes behind the start recorded for this block.
            lua_pushinteger(state, 1);
            lua_gettable(state, reflexive);
            expect_proxy_of(state, m.type, instance.elements.at(m.offset) + m.element_size);
            lua_pop(state, 1);
        }
        else if(kind == "TagString") {
            std::size_t length = 0;
            // The length comes from Lua and not from a terminator, so all 32 bytes are compared
            // even if one of them is zero.
            const char *text = lua_tolstring(state, -1, &length);
            ASSERT_EQ(length, 32U);
            EXPECT_EQ(std::memcmp(text, at, 32), 0);
        }
        else if(kind == "TagClassInt") {
            EXPECT_STREQ(lua_tostring(state, -1), "biped");
        }
        else if(kind == "ResourceHandle") {
            lua_getfield(state, -1, "handle");
            EXPECT_EQ(lua_tointeger(state, -1), load<std::uint32_t>(at));
            lua_pop(state, 1);
        }
        else if(std::find(value_kinds.begin(), value_kinds.end(), kind) != value_kinds.end()) {
            ASSERT_EQ(lua_type(state, -1), LUA_TTABLE);
            EXPECT_EQ(raw_data(state, lua_gettop(state)), at) << "the value proxy views the member";
        }
        else if(kind == "matrix") {
            // Rows are tables within a table, stored one after another: Lua's [2][3] is row 1,
            // column 2 here and lies at (1 * 3 + 2) * 4 = 20 bytes.
            for(int row = 0; row < 3; row++) {
                lua_rawgeti(state, -1, row + 1);
                const std::vector<double> numbers = numbers_of_table(state, 3);
                for(int column = 0; column < 3; column++) {
                    EXPECT_EQ(numbers[column], load<float>(at + (row * 3 + column) * 4));
                }
                lua_pop(state, 1);
            }
        }
        else {
            // What is left is a pair of bounds or an array. Bounds carry their element type in the
            // kind's name: int16_bounds gives two int16, at offsets 0 and 2, and other bounds give
            // two floats. An array names its element type and count in the member.
            const bool pair = kind.find("bounds") != std::string::npos;
            const std::string of = pair ? (kind == "int16_bounds" ? "int16" : "float") : m.of;
            const int count = pair ? 2 : static_cast<int>(m.count);
            ASSERT_EQ(lua_type(state, -1), LUA_TTABLE) << kind;
            const std::vector<double> numbers = numbers_of_table(state, count);
            for(int i = 0; i < count; i++) {
                EXPECT_EQ(numbers[i], scalar_value(of, at + i * scalar_size(of))) << i;
            }
            // The entry behind the last one must be nil, which shows that the table is no longer
            // than the member.
            lua_rawgeti(state, -1, count + 1);
            EXPECT_TRUE(lua_isnil(state, -1));
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
    }
}

/// Pushes the value that a settable member is written with in the test, and writes into `expected` the
/// bytes that the write must leave in the instance.
void push_written_value(lua_State *state, const ReferenceMember &m, std::byte *expected) {
    std::byte *at = expected + m.offset;
    const std::string &kind = m.kind;
    // value_of must push exactly one value per call, since the table is expected right below it.
    // Being generic, the helper can be nested, as the matrix does with a table of rows.
    auto push_table = [&](int count, auto value_of) {
        lua_createtable(state, count, 0);
        for(int i = 0; i < count; i++) {
            value_of(i);
            lua_rawseti(state, -2, i + 1);
        }
    };
    if(kind == "float") {
        // Lua holds 0.1 as a double, so the write has to round it to the nearest float, which is
        // what 0.1F is.
        lua_pushnumber(state, 0.1);
        store(at, 0.1F);
    }
    else if(is_scalar(kind)) {
        // Wider than any scalar, so the write must cut it down: an 8-bit member keeps 0x9A, a
        // 16-bit one 0x789A and a 32-bit one 0x3456789A. Copying from the front gives these
        // because the low byte comes first in memory.
        const lua_Integer value = 0x123456789A;
        lua_pushinteger(state, value);
        std::memcpy(at, &value, scalar_size(kind)); // the low bytes
    }
    else if(kind == "enum") {
        const auto &values = definitions().enumeration(m.type);
        // The last value has the highest index, so an enumeration of 5 values must store 4.
        lua_pushstring(state, (snake_name(m.type) + "_" + values.back()).c_str());
        store(at, static_cast<std::uint16_t>(values.size() - 1));
    }
    else if(kind == "TagString") {
        lua_pushliteral(state, "ab");
        std::memcpy(at, "ab", 3); // the bytes behind the terminator stay
    }
    else if(kind == "TagClassInt") {
        lua_pushliteral(state, "bitmap");
        store<std::uint32_t>(at, 0x6269746D);
    }
    else if(kind == "matrix") {
        push_table(3,
                   [&](int row) { push_table(3, [&](int column) { lua_pushnumber(state, row * 3 + column + 0.5); }); });
        for(int cell = 0; cell < 9; cell++) {
            store(at + cell * 4, static_cast<float>(cell + 0.5));
        }
    }
    else if(kind == "angle_bounds") {
        lua_createtable(state, 2, 0);
        lua_pushnumber(state, 5.25);
        lua_rawseti(state, -2, 2); // [1] is nil: the lower bound stays
        store(at + 4, 5.25F);
    }
    else {
        const bool pair = kind.find("bounds") != std::string::npos;
        const std::string of = pair ? (kind == "int16_bounds" ? "int16" : "float") : m.of;
        const int count = pair ? 2 : static_cast<int>(m.count);
        push_table(count, [&](int i) {
            if(of == "float") {
                lua_pushnumber(state, i + 1.5);
            }
            else {
                // This is 0x30100 + i: 8-bit elements keep i, 16-bit ones 0x100 + i, and 32-bit
                // ones the whole number.
                lua_pushinteger(state, 0x10000 * 3 + 0x100 + i); // wider than any element
            }
        });
        for(int i = 0; i < count; i++) {
            std::byte *element = at + i * scalar_size(of);
            if(of == "float") {
                store(element, static_cast<float>(i + 1.5));
            }
            else {
                const lua_Integer value = 0x10000 * 3 + 0x100 + i;
                std::memcpy(element, &value, scalar_size(of));
            }
        }
    }
}

TEST_P(TagStructureBindings, WritesEverySettableKeyAtItsOffsetAndWidth) {
    const auto &structure = definitions().structure(GetParam());
    Instance instance(structure);
    const int proxy = push(instance.data);
    // Covers the block elements and the rounding at the end too, so a write that strays behind the
    // structure is noticed.
    const std::size_t size = instance.storage.size() * 8;
    for(const ReferenceMember &m : structure.members) {
        if(!m.settable) {
            continue;
        }
        SCOPED_TRACE(m.key);
        // Copied afresh for each member, because the writes of earlier members stay in the
        // instance. The callback then patches this copy while it pushes the value to write.
        std::vector<std::byte> expected(instance.data, instance.data + size);
        const auto error = lua.write(proxy, m.key, [&] { push_written_value(state, m, expected.data()); });
        ASSERT_EQ(error, std::nullopt);
        EXPECT_EQ(std::memcmp(instance.data, expected.data(), size), 0) << "only the member's bytes change";
    }
}

TEST_P(TagStructureBindings, RefusesWritesOfEveryOtherKeyAndUnknownKeys) {
    const auto &structure = definitions().structure(GetParam());
    Instance instance(structure);
    const int proxy = push(instance.data);
    const std::size_t size = instance.storage.size() * 8;
    const std::vector<std::byte> before(instance.data, instance.data + size);
    std::set<std::string> keys;
    for(const ReferenceMember &m : structure.members) {
        keys.insert(m.key);
        if(!m.settable) {
            SCOPED_TRACE(m.key);
            // A known key that cannot be set gives a different error from an unknown one, so the
            // two refusals are not interchangeable.
            EXPECT_EQ(lua.write(proxy, m.key, [&] { lua_pushinteger(state, 1); }), "Invalid operation");
        }
    }
    for(const char *unknown : {"unknownKeyOfNoType", "1"}) {
        EXPECT_EQ(lua.read(proxy, unknown), std::string("Unknown field ") + unknown);
        EXPECT_EQ(lua.write(proxy, unknown, [&] { lua_pushinteger(state, 1); }),
                  std::string("Unknown field ") + unknown);
    }
    for(const std::string &key : keys) {
        // A key followed by X may be a key of the same type, and that one would be found, so it is
        // left out.
        if(keys.count(key + "X") == 0) {
            EXPECT_EQ(lua.read(proxy, key + "X"), "Unknown field " + key + "X");
        }
    }
    EXPECT_EQ(std::memcmp(instance.data, before.data(), size), 0) << "nothing was written";
}

TEST_P(TagFlagSetBindings, ReadsAndWritesEveryBitAlone) {
    const auto &flag_set = definitions().flag_set(GetParam());
    // The word has 32 bits even for a narrower flag set, so a write that reaches beyond the set's
    // own width changes bits that the comparisons below cover.
    std::uint32_t word = 0;
    auto *bytes = reinterpret_cast<std::byte *>(&word);
    const int proxy = push(bytes);
    for(std::size_t bit = 0; bit < flag_set.bits.size(); bit++) {
        const std::string &name = flag_set.bits[bit];
        SCOPED_TRACE(name);
        word = 0;
        ASSERT_EQ(lua.write(proxy, name, [&] { lua_pushboolean(state, 1); }), std::nullopt);
        EXPECT_EQ(word, 1U << bit) << "only the bit is set";
        ASSERT_EQ(lua.read(proxy, name), std::nullopt);
        EXPECT_EQ(lua_type(state, -1), LUA_TBOOLEAN);
        EXPECT_TRUE(lua_toboolean(state, -1));
        lua_pop(state, 1);
        // Starting from all ones shows that clearing leaves the other bits alone: for bit 3 the
        // word must end as 0xFFFFFFF7.
        word = 0xFFFFFFFF;
        ASSERT_EQ(lua.write(proxy, name, [&] { lua_pushboolean(state, 0); }), std::nullopt);
        EXPECT_EQ(word, ~(1U << bit)) << "only the bit is cleared";
        ASSERT_EQ(lua.read(proxy, name), std::nullopt);
        EXPECT_FALSE(lua_toboolean(state, -1));
        lua_pop(state, 1);
        // A number is refused even though Lua counts 1 as true, and the word must keep its value
        // from the write before.
        EXPECT_EQ(lua.write(proxy, name, [&] { lua_pushinteger(state, 1); }), "Expected boolean");
        EXPECT_EQ(word, ~(1U << bit));
    }
    EXPECT_EQ(lua.read(proxy, "no_such_bit"), "Unknown field no_such_bit");
    EXPECT_EQ(lua.write(proxy, "no_such_bit", [&] { lua_pushboolean(state, 1); }), "Unknown field no_such_bit");
}

/// A key's near misses: one character fewer, one more, the last one changed, the first one's case changed.
std::vector<std::string> near_misses(const std::string &key) {
    // For "count" this gives "coun", "counta", "count_1" and "_count", and further down "counu"
    // and "Count". The key must not be empty, as its last character is cut off and changed.
    std::vector<std::string> misses = {key.substr(0, key.size() - 1), key + "a", key + "_1", "_" + key};
    std::string changed = key;
    changed.back() = static_cast<char>(changed.back() ^ 1);
    misses.push_back(changed);
    std::string cased = key;
    cased[0] = static_cast<char>(std::isupper(static_cast<unsigned char>(cased[0])) ? std::tolower(cased[0])
                                                                                    : std::toupper(cased[0]));
    misses.push_back(cased);
    return misses;
}

TEST_P(TagTypeBindings, KeyLookupFindsWhatAWalkInOrderFinds) {
    const std::vector<std::string> &keys =
        is_flag_set() ? definitions().flag_set(GetParam()).bits : definitions().structure(GetParam()).own_keys;
    // The expected result is searched for and not assumed to be -1, because a near miss of one key
    // can be another key. The walk gives the position of the first match.
    auto walk = [&](const std::string &text) {
        for(std::size_t i = 0; i < keys.size(); i++) {
            if(keys[i] == text) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    // Texts tried for every type besides its own keys: the empty one, which has no first character
    // to look at, and two names used elsewhere in the bindings.
    std::vector<std::string> texts = {"", "_data", "count"};
    for(const std::string &key : keys) {
        texts.push_back(key);
        for(const std::string &miss : near_misses(key)) {
            texts.push_back(miss);
        }
    }
    for(const std::string &text : texts) {
        EXPECT_EQ(bindings.key(text.data(), text.size()), walk(text)) << '"' << text << '"';
    }
}

} // namespace
