// The Lua engine objects' conversions of plugin values, where they read text: colours and points from a
// table or from the stack (numbers, numeric strings and anything else), matrices, tag paths written from
// a text into the tag data and read back, tag class names and the engine enumerations' strings, and a
// meta object's two fields read from its table's slots. Each gives what its rule says of the values as
// Lua sees them, or its error; a path is written only over its own characters inside the tag data, which
// lies at the game's address with nothing mapped around it.
#include <fuzzer/FuzzedDataProvider.h>

#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <vornelt/plugins/lua_engine_conversions.hpp>

#include "fuzz_check.hpp"
#include "fuzz_lua.hpp"
#include "plugins/lua/engine/engine_accessor_rules.hpp"
#include "plugins/lua/engine/engine_enumeration_strings.hpp"
#include "plugins/lua/engine/meta_object_fields.hpp"

namespace {

using namespace Vornelt;
using namespace Vornelt::Plugins;

// Maps the region on the first call and hands the same mapping to later ones, so bytes that one
// input writes are still there for the next. A check must therefore fill the bytes it looks at
// before it relies on them.
std::byte *tag_data() {
    static std::byte *region = [] {
        // MAP_FIXED_NOREPLACE refuses to replace an existing mapping, where MAP_FIXED would
        // silently overwrite it. Kernels that do not know the flag take the address as a hint and
        // may map elsewhere, so the result is compared with the wanted address and not just with
        // MAP_FAILED.
        void *mapped = mmap(Engine::get_tag_data_address(), Engine::tag_data_region_size, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if(mapped != static_cast<void *>(Engine::get_tag_data_address())) {
            std::fprintf(stderr, "the tag data region cannot be mapped at its address\n");
            std::abort();
        }
        return static_cast<std::byte *>(mapped);
    }();
    return region;
}

// One state serves every input, so whatever a check leaves on the stack would reach the next one.
// Each check that uses the state notes its top as `base` and returns to it.
lua_State *shared_state() {
    static lua_State *state = [] {
        lua_State *created = luaL_newstate();
        luaL_openlibs(created);
        return created;
    }();
    return state;
}

void push_value(lua_State *state, FuzzedDataProvider &provider) {
    VorneltFuzz::push_plain_value(state, provider, true);
}

/// A value as the number conversions read it: a number or a numeric string.
std::optional<lua_Number> number_of(lua_State *state, int index) {
    // The flag is needed because lua_tonumberx returns 0 both for the number 0 and for a value
    // that is not a number.
    int is_number = 0;
    const lua_Number number = lua_tonumberx(state, index, &is_number);
    return is_number ? std::optional(number) : std::nullopt;
}

/// A value as the integer conversions read it: an integer, nothing else.
std::optional<lua_Integer> integer_of(lua_State *state, int index) {
    // lua_isinteger looks at how the number is stored: 3 passes, while the float 3.0 and the
    // string "3" are refused.
    return lua_isinteger(state, index) ? std::optional(lua_tointeger(state, index)) : std::nullopt;
}

/// A number as a 32-bit float: rounded, and an infinity from where a float can no longer hold it.
float reference_float(lua_Number number) {
    // The limit lies halfway between the largest float, 0x1.fffffep127, and 2^128: below it a
    // number rounds to that largest float, and from it on to an infinity. The infinity is chosen
    // by hand so that no cast is made of a number beyond the float range. NaN is tested first,
    // since it fails every comparison and would otherwise end as -INFINITY.
    if(std::isnan(number) || std::fabs(number) < 0x1.ffffffp127) {
        return static_cast<float>(number);
    }
    return number > 0 ? INFINITY : -INFINITY;
}

// Comparing the bytes tells 0.0 from -0.0, which == would not. NaNs count as equal whatever their
// bits, because a conversion need not keep the payload.
bool same_float(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

/// The conversion of the values from slot 2 on (a table, or the stack form); every field as numbers.
template <typename Result>
struct Converted {
    // Empty when the conversion raised an error; `error` then holds its message, and is empty
    // otherwise.
    std::optional<Result> result;
    std::string error;
};

// The Lua C function that lua_pcall runs. Slot 1 holds a light userdata with the address of the
// caller's Converted, because the result is a C++ object that cannot be returned as a Lua value;
// the values to convert start at slot 2. An error raised by `convert` leaves before the
// assignment.
template <typename Result, Result (*convert)(lua_State *, int)>
int protected_conversion(lua_State *state) {
    auto *out = static_cast<Converted<Result> *>(lua_touserdata(state, 1));
    out->result = convert(state, 2);
    return 0;
}

// Runs `convert` on copies of the `count` values from `first` on, so the originals stay in place
// for the next conversion and the stack ends at the height it had. `convert` is a template
// argument because a lua_CFunction cannot carry captured state.
template <typename Result, Result (*convert)(lua_State *, int)>
Converted<Result> convert_values(lua_State *state, int first, int count) {
    Converted<Result> out;
    lua_pushcfunction(state, (protected_conversion<Result, convert>));
    lua_pushlightuserdata(state, &out);
    for(int index = first; index < first + count; index++) {
        lua_pushvalue(state, index);
    }
    // The call has one argument more than `count`: the address of `out`. It returns no results, so
    // only a failure leaves something to pop.
    if(lua_pcall(state, count + 1, 0, 0) != LUA_OK) {
        out.result.reset();
        out.error = lua_tostring(state, -1);
        lua_pop(state, 1);
    }
    return out;
}

/// The fields' values, from the table at `first` (`keys`) or from `count` stack values at `first` on.
std::vector<int> field_slots(lua_State *state, bool table, int first, int count, std::span<const char *const> keys) {
    // Returns one slot for each key, in the order of the keys. Fields and nils pushed here stay on
    // the stack, because the slots refer to them; the caller must drop them when it has finished.
    std::vector<int> slots;
    for(const char *key : keys) {
        if(table) {
            lua_getfield(state, first, key);
            slots.push_back(lua_gettop(state));
        }
        else {
            const int index = first + static_cast<int>(slots.size());
            // The bound is `count` and not the top of the stack, since values pushed by earlier
            // checks may lie above the stack form. With `first` 1, `count` 2 and the keys x, y and
            // z, x and y are slots 1 and 2, and z is a nil pushed at the top.
            if(index < first + count) {
                slots.push_back(index);
            }
            else {
                lua_pushnil(state); // a value that the stack does not hold
                slots.push_back(lua_gettop(state));
            }
        }
    }
    return slots;
}

/// What an input conversion's rule says: its fields, whether they are integers (else numbers or numeric
/// strings), how many stack values its stack form needs, and its two failures.
template <std::size_t Count>
struct InputRule {
    const char *keys[Count];
    bool integers;
    // May be smaller than Count. A Point3D has three fields but a minimum of 2: one stack value
    // fails with stack_error, while two pass this test and then fail with field_error, because z
    // is nil.
    int stack_minimum;
    const char *field_error;
    const char *stack_error;
};

/// A field's value as the rule reads it: an integer's low bits are compared by the caller, a number as the
/// float it becomes.
using FieldValue = std::variant<lua_Integer, float>;

// Gives nothing for a value that the rule refuses. The alternative held follows `integers`, and
// the comparisons below depend on it: same_low_bits reads a lua_Integer and same_number a float,
// and std::get throws on the other one.
std::optional<FieldValue> field_value(lua_State *state, int slot, bool integers) {
    if(integers) {
        if(auto integer = integer_of(state, slot)) {
            return FieldValue(*integer);
        }
    }
    else if(auto number = number_of(state, slot)) {
        return FieldValue(reference_float(*number));
    }
    return std::nullopt;
}

/// Checks one conversion of the values from `first` on against its rule; `fields_are` compares the
/// result's named fields with the values of the rule's keys.
template <typename Result, Result (*convert)(lua_State *, int), std::size_t Count, typename FieldsAre>
void check_input(lua_State *state, bool table, int first, int count, const InputRule<Count> &rule,
                 FieldsAre fields_are) {
    const auto converted = convert_values<Result, convert>(state, first, count);
    const auto slots = field_slots(state, table, first, count, rule.keys);
    // A table has no minimum: a key it lacks reads as nil and counts as a bad field.
    const bool enough = table || count >= rule.stack_minimum;
    std::vector<FieldValue> values;
    for(int slot : slots) {
        if(auto value = field_value(state, slot, rule.integers)) {
            // Refused values are left out, so an index into `values` matches the key of that index
            // only when all Count values were accepted. That is why `fields_are` is called only in
            // that case.
            values.push_back(*value);
        }
    }
    if(enough && values.size() == Count) {
        FUZZ_CHECK(converted.result && fields_are(*converted.result, values), "%s: the fields of the values (%s)",
                   rule.keys[0], converted.error.c_str());
    }
    else {
        // Too few stack values take precedence over a bad field: the slots that are missing read
        // as nil too, but the error expected is then stack_error.
        FUZZ_CHECK(!converted.result && converted.error == (enough ? rule.field_error : rule.stack_error),
                   "%s: values that the rule refuses fail: %s", rule.keys[0], converted.error.c_str());
    }
}

bool same_number(float member, const FieldValue &value) {
    return same_float(member, std::get<float>(value));
}

// The cast keeps the integer modulo 2 to the width of the member. For a signed 16-bit member,
// 70000 would have to arrive as 4464, which is 70000 - 65536.
template <typename Member>
bool same_low_bits(Member member, const FieldValue &value) {
    return member == static_cast<Member>(std::get<lua_Integer>(value));
}

// Builds one set of values and puts it through four conversions in turn. Each one looks at the
// same `first` and `count`, whatever the checks before it have left above them.
void check_colours_and_points(lua_State *state, FuzzedDataProvider &provider) {
    const int base = lua_gettop(state);
    const bool table = provider.ConsumeBool();
    int count = 1;
    if(table) {
        lua_newtable(state);
        // The table gets the keys of all four rules, so each conversion also meets fields that it
        // has no use for. Each key is left out one time in eight, which gives the case of a
        // missing field.
        for(const char *key : {"red", "green", "blue", "alpha", "x", "y", "z"}) {
            if(provider.ConsumeIntegralInRange(0, 7) != 0) {
                push_value(state, provider);
                lua_setfield(state, -2, key);
            }
        }
    }
    else {
        // From none to five values: fewer than the smallest minimum, which is 2, and more than the
        // four that the largest rule reads.
        count = provider.ConsumeIntegralInRange(0, 5);
        for(int value = 0; value < count; value++) {
            push_value(state, provider);
        }
    }
    const int first = base + 1;
    using Values = std::vector<FieldValue>;

    check_input<Engine::ColorARGB, lua_to_color_argb>(state, table, first, count,
                                                      InputRule<4>{{"red", "green", "blue", "alpha"},
                                                                   false,
                                                                   4,
                                                                   "Expected number for color field.",
                                                                   "Could not get color from table or stack."},
                                                      [](const Engine::ColorARGB &colour, const Values &v) {
                                                          return same_number(colour.red, v[0]) &&
                                                                 same_number(colour.green, v[1]) &&
                                                                 same_number(colour.blue, v[2]) &&
                                                                 same_number(colour.alpha, v[3]);
                                                      });
    // Four fields but a minimum of 2, so two or three stack values are expected to fail with the
    // message for a field and not with the one for the stack.
    check_input<Engine::ColorARGBInt, lua_to_color_a_r_g_b_int>(
        state, table, first, count,
        InputRule<4>{{"red", "green", "blue", "alpha"},
                     true,
                     2,
                     "Expected integer for ColorARGBInt field.",
                     "Could not get ColorARGBInt from table or stack."},
        [](const Engine::ColorARGBInt &colour, const Values &v) {
            return same_low_bits(colour.red, v[0]) && same_low_bits(colour.green, v[1]) &&
                   same_low_bits(colour.blue, v[2]) && same_low_bits(colour.alpha, v[3]);
        });
    check_input<Engine::Point2DInt, lua_to_point2_d_int>(state, table, first, count,
                                                         InputRule<2>{{"x", "y"},
                                                                      true,
                                                                      2,
                                                                      "Expected integer for Point2DInt field.",
                                                                      "Could not get Point2DInt from table or stack."},
                                                         [](const Engine::Point2DInt &point, const Values &v) {
                                                             return same_low_bits(point.x, v[0]) &&
                                                                    same_low_bits(point.y, v[1]);
                                                         });
    check_input<Engine::Point3D, lua_to_point3_d>(state, table, first, count,
                                                  InputRule<3>{{"x", "y", "z"},
                                                               false,
                                                               2,
                                                               "Expected number for Point3D field.",
                                                               "Could not get Point3D from table or stack."},
                                                  [](const Engine::Point3D &point, const Values &v) {
                                                      return same_number(point.x, v[0]) && same_number(point.y, v[1]) &&
                                                             same_number(point.z, v[2]);
                                                  });
    // Drops the values together with the fields and nils that the four checks pushed.
    lua_settop(state, base);
}

// Gives the conversion the exact signature that the template parameter of convert_values asks for:
// a function passed as a template argument must match in its return type and parameters, with no
// conversion of the result.
std::shared_ptr<float[3][3]> to_matrix(lua_State *state, int index) {
    return lua_to_engine_matrix(state, index);
}

void check_matrix(lua_State *state, FuzzedDataProvider &provider) {
    const int base = lua_gettop(state);
    // Whether the conversion has to succeed. One missing row or one cell that is not a number
    // clears it, and `expected` is then not looked at.
    bool whole = true;
    float expected[3][3] = {};
    if(provider.ConsumeIntegralInRange(0, 7) == 0) {
        push_value(state, provider);
        whole = false;
    }
    else {
        lua_newtable(state);
        for(int row = 1; row <= 3; row++) {
            if(provider.ConsumeIntegralInRange(0, 15) == 0) {
                whole = false;
                // Leaves this row nil in the table while the later rows are still filled, so a gap
                // can come before, between or after whole rows.
                continue;
            }
            lua_newtable(state);
            for(int column = 1; column <= 3; column++) {
                push_value(state, provider);
                // The cell is read while it is still at the top, since lua_rawseti pops it. Lua
                // counts rows and columns from 1 and `expected` from 0. A numeric string is a
                // valid cell too.
                if(auto number = number_of(state, -1)) {
                    expected[row - 1][column - 1] = reference_float(*number);
                }
                else {
                    whole = false;
                }
                lua_rawseti(state, -2, column);
            }
            lua_rawseti(state, -2, row);
        }
    }
    const auto matrix = convert_values<std::shared_ptr<float[3][3]>, to_matrix>(state, base + 1, 1);
    FUZZ_CHECK(matrix.result.has_value() == whole, "a matrix of nine numbers converts: %s", matrix.error.c_str());
    if(whole) {
        for(int row = 0; row < 3; row++) {
            for(int column = 0; column < 3; column++) {
                FUZZ_CHECK(same_float((*matrix.result)[row][column], expected[row][column]), "cell %d %d", row, column);
            }
        }
    }
    lua_settop(state, base);
}

// The path under test, handed to the C function by address; it has to outlive the lua_pcall that
// uses it.
struct PathWrite {
    char *path;
    std::uint32_t size;
};

// The PathWrite comes as an upvalue so that the call's own slots hold just its three arguments:
// nil in 1, the key "path" in 2 and the value to write in 3.
int protected_write_path(lua_State *state) {
    auto *write = static_cast<PathWrite *>(lua_touserdata(state, lua_upvalueindex(1)));
    return EngineAccessors::write_path(state, write->path, write->size, "Invalid value", "Text too long");
}

// Picks a path, fills the bytes around it, writes a value over it in a protected call, compares
// each byte of the window with what the rule gives, and reads the path back. The write and the
// read share the same `path` and `size`.
void check_paths(lua_State *state, FuzzedDataProvider &provider) {
    std::byte *region = tag_data();
    const std::uint32_t region_size = Engine::tag_data_region_size;
    // A path near the start or the end of the region, or one that does not lie in it.
    const auto size = provider.ConsumeIntegralInRange<std::uint32_t>(0, 300);
    const auto distance = provider.ConsumeIntegralInRange<std::uint32_t>(0, 600);
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(region);
    switch(provider.ConsumeIntegralInRange(0, 3)) {
    case 0:
        start += distance;
        break;
    // Near the end the path may run over it: a distance of 100 with a size of 300 goes 200 bytes
    // too far and is not inside, while a size of 100 ends exactly at the border and is.
    case 1:
        start += region_size - distance;
        break;
    case 2:
        start -= distance;
        break;
    default:
        start = provider.ConsumeIntegral<std::uint32_t>();
        break;
    }
    char *const path = reinterpret_cast<char *>(start);
    // Both halves are needed: for a start before the region the unsigned difference would wrap
    // round and mean nothing. A path of size 0 that starts exactly at the end of the region counts
    // as inside.
    const bool inside = start >= reinterpret_cast<std::uintptr_t>(region) &&
                        start - reinterpret_cast<std::uintptr_t>(region) + size <= region_size;

    // The bytes of the region around the path, to see that nothing else changes.
    const std::uintptr_t window_start = std::max(reinterpret_cast<std::uintptr_t>(region), start - 16);
    // The window reaches 16 bytes past each side of the path, cut to the region, since memory
    // outside it may not be mapped. For a start below 16, `start - 16` wraps to a huge address,
    // window_start is then above window_end, and no window is used.
    const std::uintptr_t window_end =
        std::min<std::uintptr_t>(reinterpret_cast<std::uintptr_t>(region) + region_size, start + size + 16);
    const bool window = window_start < window_end && start <= reinterpret_cast<std::uintptr_t>(region) + region_size;
    std::vector<std::byte> before;
    if(window) {
        for(std::uintptr_t at = window_start; at < window_end; at++) {
            // The lowest bit makes every byte non-zero. A zero written where none belongs
            // therefore shows, and a path that was not written reads back at its full size instead
            // of stopping at a stray zero.
            reinterpret_cast<std::byte *>(at)[0] = static_cast<std::byte>(provider.ConsumeIntegral<std::uint8_t>() | 1);
        }
        before.assign(reinterpret_cast<std::byte *>(window_start), reinterpret_cast<std::byte *>(window_end));
    }

    const int base = lua_gettop(state);
    PathWrite write{path, size};
    lua_pushlightuserdata(state, &write);
    lua_pushcclosure(state, protected_write_path, 1);
    lua_pushnil(state);
    lua_pushliteral(state, "path");
    push_value(state, provider);
    const bool text_value = lua_type(state, -1) == LUA_TSTRING || lua_type(state, -1) == LUA_TNUMBER;
    std::string text;
    if(text_value) {
        std::size_t length = 0;
        // A copy is converted because lua_tolstring turns a number into a string in its own slot;
        // the write has to receive the number as it was.
        lua_pushvalue(state, -1);
        const char *bytes = lua_tolstring(state, -1, &length);
        text.assign(bytes, length);
        lua_pop(state, 1);
    }
    const int status = lua_pcall(state, 3, 0, 0);
    // Copied into a std::string before lua_settop drops the message, after which Lua may collect
    // it.
    const std::string error = status == LUA_OK ? "" : lua_tostring(state, -1);
    lua_settop(state, base);

    // A path that is null or not inside the region has room for nothing, so only an empty text is
    // accepted there, and it changes no byte. Inside the region a text may fill the path to its
    // last byte with no terminating zero: 32 bytes fit a path of 32.
    const std::uint32_t capacity = path != nullptr && inside ? size : 0;
    const bool fits = text_value && text.size() <= capacity;
    FUZZ_CHECK(fits == (status == LUA_OK) && (fits || error == (text_value ? "Text too long" : "Invalid value")),
               "a text of %zu bytes over a path of %u bytes (inside: %d): '%s'", text.size(), size, inside,
               error.c_str());
    if(window) {
        for(std::uintptr_t at = window_start; at < window_end; at++) {
            const std::byte now = reinterpret_cast<std::byte *>(at)[0];
            const std::uintptr_t offset = at - start;
            std::byte expected = before[at - window_start];
            // `offset` wraps for bytes before the path, so `at >= start` has to hold as well.
            // Writing "ab" over a path of five bytes should leave a, b and three zeros, and the
            // bytes on both sides as they were.
            if(fits && capacity > 0 && at >= start && offset < capacity) {
                expected = offset < text.size() ? static_cast<std::byte>(text[offset]) : std::byte{0};
            }
            FUZZ_CHECK(now == expected, "the byte at %d from the path is right", static_cast<int>(at - start));
        }
    }

    // Read back: the characters up to the first zero, at most the path's size; "" outside the tag data.
    lua_settop(state, base);
    // Called outside a protected call, so an error raised here would reach Lua's panic handler and
    // end the process: reading must not fail for any path, even one outside the region.
    EngineAccessors::read_path(state, path, size);
    std::size_t length = 0;
    const char *read = lua_tolstring(state, -1, &length);
    // strnlen touches the memory only when the path is inside, and its limit matters because a
    // path that is full has no zero to stop at.
    const std::string expected = inside && path != nullptr ? std::string(path, strnlen(path, size)) : "";
    FUZZ_CHECK(std::string(read, length) == expected, "the path reads back");
    lua_settop(state, base);
}

// Compares the lookups with a plain walk over the entries, then tries both directions: from a text
// to its value and back, and from any number to a name.
template <typename Enum, std::size_t Count>
void check_enumeration(const EnumerationStrings<Enum, Count> &strings, std::string_view text, std::uint32_t number) {
    using Value = typename EnumerationStrings<Enum, Count>::Value;
    const std::optional<Enum> value = strings.value(text);
    std::optional<Value> listed;
    // Stops at the first match, so for a string listed twice the earlier entry decides.
    for(const auto &entry : strings.entries) {
        if(entry.string == text) {
            listed = entry.value;
            break;
        }
    }
    if(listed) {
        FUZZ_CHECK(value && static_cast<Value>(*value) == *listed, "a listed string gives its first value");
        // Compares values and not strings: when several strings share a value, name() can return
        // only one of them, which need not be `text`.
        FUZZ_CHECK(strings.value(strings.name(*value)) == value, "the name of a value reads back as the value");
    }
    else {
        // A null `unknown` selects the rule that an unlisted string becomes 0; with any other
        // `unknown` the lookup has to come back empty.
        FUZZ_CHECK(strings.unknown == nullptr ? value && static_cast<Value>(*value) == 0 : !value,
                   "an unlisted string gives nothing, or 0 where that is the rule");
    }
    // The number is first cut to the enumeration's own value type, so large numbers also land on
    // small values.
    const std::string_view name = strings.name(static_cast<Enum>(static_cast<Value>(number)));
    FUZZ_CHECK(name == strings.fallback || strings.value(name).has_value(), "a value's name is listed or the fallback");
}

void check_names(FuzzedDataProvider &provider) {
    const std::string text = provider.ConsumeRandomLengthString(40);
    const auto number = provider.ConsumeIntegral<std::uint32_t>();
    const Engine::TagClassInt tag_class = Engine::tag_class_of_name(text);
    // TAG_CLASS_NONE is the answer for a text that names no class; any other class must give back
    // exactly the same text.
    FUZZ_CHECK(tag_class == Engine::TAG_CLASS_NONE || Engine::tag_class_name(tag_class) == text,
               "a class name reads back as itself");
    const std::string_view name = Engine::tag_class_name(static_cast<Engine::TagClassInt>(number));
    FUZZ_CHECK(name == "none" || Engine::tag_class_of_name(name) == static_cast<Engine::TagClassInt>(number),
               "a class's name gives the class");
    check_enumeration(engine_edition_strings, text, number);
    check_enumeration(cache_file_engine_strings, text, number);
    check_enumeration(network_game_server_game_type_strings, text, number);
    check_enumeration(object_attachment_type_strings, text, number);
    check_enumeration(unit_throwing_grenade_state_strings, text, number);
    check_enumeration(unit_animation_state_strings, text, number);
}

/// A table such as a script may make of a proxy or of anything else: either field or both, of any kind,
/// among other keys, some of them set to nil again. The fields read from its slots are those that a
/// lookup by name gives, and a table of at most eight keys that holds both is always read from its slots.
void check_meta_object_fields(lua_State *state, FuzzedDataProvider &provider) {
    const int base = lua_gettop(state);
    // Lua rounds the size of the hash part up to a power of two: 5 to 8 give eight slots, 9 to 12
    // give sixteen. More than 8 is therefore one of the cases in which the slots need not be read.
    const int preallocated = provider.ConsumeIntegralInRange(0, 12);
    lua_createtable(state, provider.ConsumeIntegralInRange(0, 4), preallocated);
    const int table = lua_gettop(state);
    constexpr const char *names[] = {"_type", "_data", "_typ", "_datas", "type", "data", "x"};
    std::set<std::string> keys; // every key ever stored, as its kind and text
    const int steps = provider.ConsumeIntegralInRange(0, 16);
    for(int step = 0; step < steps; step++) {
        if(provider.ConsumeBool()) {
            const std::string name = provider.ConsumeBool()
                                         ? names[provider.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)]
                                         : provider.ConsumeRandomLengthString(8);
            lua_pushlstring(state, name.data(), name.size());
            // The prefix keeps the string "5" and the integer 5 apart, since they are different
            // keys in Lua. The key is counted even if its value turns out to be nil, because it
            // may still take up a slot.
            keys.insert("s" + name);
        }
        else {
            const lua_Integer key = provider.ConsumeIntegralInRange(-2, 20);
            lua_pushinteger(state, key);
            keys.insert("i" + std::to_string(key));
        }
        switch(provider.ConsumeIntegralInRange(0, 3)) {
        case 0:
            lua_pushnil(state);
            break;
        case 1:
            // The address is arbitrary, so it may only be compared and not followed.
            lua_pushlightuserdata(state, reinterpret_cast<void *>(provider.ConsumeIntegral<std::uintptr_t>()));
            break;
        case 2:
            lua_newtable(state);
            break;
        default:
            push_value(state, provider);
            break;
        }
        lua_rawset(state, table);
    }
    MetaObjectFields fields;
    // `fields` is looked at only when this returns true. The two raw lookups that follow are the
    // reference; they leave _type at -2 and _data at -1.
    const bool from_slots = raw_meta_object_fields(state, table, fields);
    lua_pushliteral(state, "_type");
    const bool has_type = lua_rawget(state, table) != LUA_TNIL;
    lua_pushliteral(state, "_data");
    const int data_kind = lua_rawget(state, table);
    const bool has_data = data_kind != LUA_TNIL;
    if(from_slots) {
        FUZZ_CHECK(has_type && has_data, "both fields are there");
        FUZZ_CHECK(fields.type_is_integer == static_cast<bool>(lua_isinteger(state, -2)), "the kind of _type");
        FUZZ_CHECK(!fields.type_is_integer || fields.type == lua_tointeger(state, -2), "the integer of _type");
        // Anything in _data other than a light userdata has to give a null address, while the
        // field still counts as present.
        FUZZ_CHECK(fields.data == (data_kind == LUA_TLIGHTUSERDATA ? lua_touserdata(state, -1) : nullptr),
                   "the address of _data");
    }
    else {
        // Declining is allowed when a field is missing, when more than eight keys were ever
        // stored, or when more than eight slots were asked for at the start.
        FUZZ_CHECK(!has_type || !has_data || keys.size() > 8 || preallocated > 8,
                   "a small table with both fields is read from its slots");
    }
    lua_settop(state, base);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    lua_State *state = shared_state();
    FuzzedDataProvider provider(data, size);
    switch(provider.ConsumeIntegralInRange(0, 4)) {
    case 0:
        check_colours_and_points(state, provider);
        break;
    case 1:
        check_matrix(state, provider);
        break;
    case 2:
        check_paths(state, provider);
        break;
    case 3:
        check_names(provider);
        break;
    default:
        check_meta_object_fields(state, provider);
        break;
    }
    // Since each input starts with an empty stack, a check that does not restore its base is
    // caught on the very input that caused it.
    FUZZ_CHECK(lua_gettop(state) == 0, "the stack is left empty");
    return 0;
}
