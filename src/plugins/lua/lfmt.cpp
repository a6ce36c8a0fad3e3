// The formatter raises Lua errors (its own, and those of metamethods and of memory) from anywhere in
// the scan, so nothing here has a destructor: plain records, character arrays, the Lua buffer, and the
// reserved stack slots to keep converted texts alive.
#include "lfmt.hpp"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace Vornelt::Plugins {

namespace {

/// The format spec of one replacement field (after its ':'); every member is 0 when absent.
struct FormatSpec {
    int fill;
    int align;
    int sign;
    int alternate;
    int zero;
    int width;
    int grouping;
    int precision;
    int type;
};

static_assert(std::is_trivially_destructible_v<FormatState> && std::is_trivially_destructible_v<FormatSpec>,
              "Lua errors longjmp over the formatter's frames");

/// Padding is written in pieces of at most this many characters.
constexpr std::size_t padding_piece = 4096;
/// A float's text is built here unless it is longer; one character goes to the sign when there is one.
constexpr std::size_t float_buffer_size = 148;
constexpr std::size_t conversion_buffer_size = 10;
constexpr int max_float_precision = 99;
constexpr lua_Integer max_character_code = 2147483647;
/// A digit arriving while a number is above this fails, so every accepted number fits 32 signed bits.
constexpr int max_decimal_before_digit = 214748363;

constexpr const char *end_of_field_message = "expected '}' before end of string";
constexpr const char *end_of_spec_message = "unmatched '{' in format spec";

[[noreturn]] void raise(lua_State *state, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    lua_pushvfstring(state, format, arguments);
    va_end(arguments);
    lua_error(state);
    __builtin_unreachable();
}

constexpr bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

constexpr bool is_identifier_start(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

constexpr bool is_identifier_char(char c) noexcept {
    return is_identifier_start(c) || is_digit(c);
}

constexpr bool is_align(char c) noexcept {
    return c == '<' || c == '>' || c == '^';
}

int field_slot(const FormatState *format) noexcept {
    return format->top + 1;
}

int nested_slot(const FormatState *format) noexcept {
    return format->top + 2;
}

bool at_end(const FormatState *format) noexcept {
    return format->position == format->end;
}

bool next_is(const FormatState *format, char c) noexcept {
    return !at_end(format) && *format->position == c;
}

// --- reading -------------------------------------------------------------------------------------

int read_decimal(FormatState *format) {
    int value = 0;
    while(!at_end(format) && is_digit(*format->position)) {
        if(value > max_decimal_before_digit) {
            raise(format->state, "Too many decimal digits in format string");
        }
        value = value * 10 + (*format->position++ - '0');
    }
    return value;
}

void switch_to_manual_numbering(FormatState *format) {
    if(format->automatic_index > 1) {
        raise(format->state, "cannot switch from automatic field numbering to manual field specification");
    }
    format->automatic_index = 0;
}

// Pushes the identifier at the read position as a string. [-0, +1, m]
void push_identifier(FormatState *format) {
    const char *name = format->position;
    while(!at_end(format) && is_identifier_char(*format->position)) {
        format->position++;
    }
    lua_pushlstring(format->state, name, static_cast<std::size_t>(format->position - name));
}

// Pushes the key of a '[' accessor, the read position just after the '['. [-0, +1, e]
void push_bracket_key(FormatState *format) {
    const char *key = format->position;
    if(!at_end(format) && is_digit(*format->position)) {
        const int index = read_decimal(format);
        if(next_is(format, ']')) {
            format->position++;
            lua_pushinteger(format->state, index);
            return;
        }
    }
    const auto *close = static_cast<const char *>(std::memchr(key, ']', static_cast<std::size_t>(format->end - key)));
    if(close == nullptr) {
        raise(format->state, end_of_field_message);
    }
    lua_pushlstring(format->state, key, static_cast<std::size_t>(close - key));
    format->position = close + 1;
}

// Reads a field name with its accessors and leaves the field's value in `slot`; `end_message` is
// raised when the text ends inside the name. [-0, +0, e]
void read_field(FormatState *format, int slot, const char *end_message) {
    lua_State *state = format->state;
    if(at_end(format)) {
        raise(state, end_message);
    }
    const char first = *format->position;
    if(first == ':' || first == '}') {
        if(format->automatic_index == 0) {
            raise(state, "cannot switch from manual field specification to automatic field numbering");
        }
        const int value_slot = ++format->automatic_index;
        if(value_slot > format->top) {
            raise(state, "automatic index out of range");
        }
        lua_pushvalue(state, value_slot);
        lua_replace(state, slot);
        return;
    }
    if(is_digit(first)) {
        switch_to_manual_numbering(format);
        const int number = read_decimal(format);
        if(number < 1 || number > format->top - 1) {
            raise(state, "argument index out of range");
        }
        lua_pushvalue(state, number + 1);
        lua_replace(state, slot);
    }
    else if(is_identifier_start(first)) {
        switch_to_manual_numbering(format);
        // A name indexes value 1; without values that is nil, and indexing it fails in Lua.
        if(format->top >= 2) {
            lua_pushvalue(state, 2);
        }
        else {
            lua_pushnil(state);
        }
        lua_replace(state, slot);
        push_identifier(format);
        lua_gettable(state, slot);
        lua_replace(state, slot);
    }
    else {
        raise(state, "unexpected '%c' in field name", first);
    }

    while(!at_end(format)) {
        if(*format->position == '.') {
            format->position++;
            if(at_end(format)) {
                raise(state, end_message);
            }
            const char c = *format->position;
            if(is_digit(c)) {
                lua_pushinteger(state, read_decimal(format));
            }
            else if(is_identifier_start(c)) {
                push_identifier(format);
            }
            else {
                raise(state, "unexpected '%c' in field name", c);
            }
        }
        else if(*format->position == '[') {
            format->position++;
            push_bracket_key(format);
        }
        else {
            break;
        }
        lua_gettable(state, slot);
        lua_replace(state, slot);
    }
}

// Reads a nested width or precision field, the read position just after its '{'.
int read_nested_number(FormatState *format, const char *what) {
    lua_State *state = format->state;
    const int slot = nested_slot(format);
    read_field(format, slot, end_of_spec_message);
    if(at_end(format)) {
        raise(state, end_of_spec_message);
    }
    if(*format->position != '}') {
        raise(state, "unexpected '%c' in field name", *format->position);
    }
    format->position++;
    int is_integer = 0;
    const lua_Integer value = lua_tointegerx(state, slot, &is_integer);
    if(!is_integer) {
        raise(state, "integer expected for %s, got %s", what, luaL_typename(state, slot));
    }
    // A negative value counts as absent; a huge one stays huge.
    if(value < 0) {
        return 0;
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void read_spec(FormatState *format, FormatSpec *spec) {
    lua_State *state = format->state;
    if(format->end - format->position >= 2 && is_align(format->position[1])) {
        spec->fill = static_cast<unsigned char>(format->position[0]);
        spec->align = format->position[1];
        format->position += 2;
    }
    else if(!at_end(format) && is_align(*format->position)) {
        spec->align = *format->position++;
    }
    if(next_is(format, '+') || next_is(format, '-') || next_is(format, ' ')) {
        spec->sign = *format->position++;
    }
    if(next_is(format, '#')) {
        spec->alternate = *format->position++;
        if(next_is(format, '0')) {
            spec->zero = *format->position++;
        }
    }
    else if(next_is(format, '0')) {
        spec->zero = *format->position++;
    }
    if(!at_end(format) && is_digit(*format->position)) {
        spec->width = read_decimal(format);
    }
    else if(next_is(format, '{')) {
        format->position++;
        spec->width = read_nested_number(format, "width");
    }
    if(next_is(format, '_') || next_is(format, ',')) {
        spec->grouping = *format->position++;
    }
    if(next_is(format, '.')) {
        format->position++;
        if(at_end(format)) {
            raise(state, end_of_spec_message);
        }
        if(is_digit(*format->position)) {
            spec->precision = read_decimal(format);
        }
        else if(*format->position == '{') {
            format->position++;
            spec->precision = read_nested_number(format, "precision");
        }
        else {
            raise(state, "Format specifier missing %s", "precision");
        }
    }
    if(!at_end(format) && *format->position != '}') {
        const char *type = format->position++;
        spec->type = static_cast<unsigned char>(*type);
        if(at_end(format)) {
            raise(state, end_of_spec_message);
        }
        if(*format->position != '}') {
            const auto rest = static_cast<std::size_t>(format->end - format->position);
            if(std::memchr(format->position, '}', rest) == nullptr) {
                raise(state, end_of_spec_message);
            }
            lua_pushliteral(state, "Invalid format specifier: '");
            lua_pushlstring(state, type, static_cast<std::size_t>(format->end - type));
            lua_pushliteral(state, "'");
            lua_concat(state, 3);
            lua_error(state);
        }
    }
}

// --- writing -------------------------------------------------------------------------------------

void add_text(FormatState *format, const char *text, std::size_t length) {
    luaL_addlstring(&format->buffer, text, length);
}

// Adds `count` copies of a pattern (at most a few characters) in pieces of at most padding_piece.
void add_repeated(FormatState *format, const char *pattern, std::size_t pattern_length, std::size_t count) {
    const std::size_t per_piece = padding_piece / pattern_length;
    while(count > 0) {
        const std::size_t copies = count < per_piece ? count : per_piece;
        char *out = luaL_prepbuffsize(&format->buffer, copies * pattern_length);
        for(std::size_t i = 0; i < copies; i++) {
            std::memcpy(out + i * pattern_length, pattern, pattern_length);
        }
        luaL_addsize(&format->buffer, copies * pattern_length);
        count -= copies;
    }
}

void add_fill(FormatState *format, char fill, std::size_t count) {
    add_repeated(format, &fill, 1, count);
}

// Zeros that continue the grouping of the integer text that follows them. The padding never starts
// with a separator: with one zero too few for a group, that group gets one zero and comes out one
// character wider than asked.
void add_grouped_zeros(FormatState *format, const FormatSpec *spec, std::size_t padding) {
    const auto lack = static_cast<std::size_t>(format->group_lack);
    if(padding <= lack) {
        add_fill(format, '0', padding);
        return;
    }
    const char separator = static_cast<char>(spec->grouping);
    const std::size_t rest = (padding - lack) % 4;
    if(rest == 3) {
        const char head[] = {'0', '0', separator};
        add_text(format, head, sizeof head);
    }
    else if(rest != 0) {
        const char head[] = {'0', separator};
        add_text(format, head, sizeof head);
    }
    const char group[] = {'0', '0', '0', separator};
    add_repeated(format, group, sizeof group, (padding - lack - rest) / 4);
    add_fill(format, '0', lack);
}

// Pads the text to the width. Note the alignments: none and '<' put the padding first, so the text
// ends at the right edge; '>' puts the text first.
void add_padded(FormatState *format, const FormatSpec *spec, const char *text, std::size_t length) {
    const auto width = static_cast<std::size_t>(spec->width);
    if(length >= width) {
        add_text(format, text, length);
        return;
    }
    const std::size_t padding = width - length;
    const char fill = spec->fill != 0 ? static_cast<char>(spec->fill) : ' ';
    switch(spec->align) {
    case '>':
        add_text(format, text, length);
        add_fill(format, fill, padding);
        break;
    case '^':
        add_fill(format, fill, padding / 2);
        add_text(format, text, length);
        add_fill(format, fill, padding - padding / 2);
        break;
    default:
        if(spec->zero && spec->grouping) {
            add_grouped_zeros(format, spec, padding);
        }
        else {
            add_fill(format, spec->fill != 0 ? fill : spec->zero ? '0' : ' ', padding);
        }
        add_text(format, text, length);
        break;
    }
}

// --- values --------------------------------------------------------------------------------------

/// What a presentation type that takes no sign, alternate form, zero padding or grouping says of each.
struct RefusedFlags {
    const char *sign;
    const char *alternate;
    const char *zero;
    const char *grouping; // takes the grouping character
};

void refuse_flags(lua_State *state, const FormatSpec *spec, const RefusedFlags &messages) {
    if(spec->sign) {
        raise(state, messages.sign);
    }
    if(spec->alternate) {
        raise(state, messages.alternate);
    }
    if(spec->zero) {
        raise(state, messages.zero);
    }
    if(spec->grouping) {
        raise(state, messages.grouping, spec->grouping);
    }
}

lua_Integer field_integer(FormatState *format) {
    int is_integer = 0;
    const lua_Integer value = lua_tointegerx(format->state, field_slot(format), &is_integer);
    if(!is_integer) {
        raise(format->state, "number has no integer representation");
    }
    return value;
}

void format_integer(FormatState *format, FormatSpec *spec, lua_Integer value) {
    unsigned base = 10;
    const char *digits = "0123456789abcdef";
    switch(spec->type) {
    case 'b':
    case 'B':
        base = 2;
        break;
    case 'o':
    case 'O':
        base = 8;
        break;
    case 'x':
        base = 16;
        break;
    case 'X':
        base = 16;
        digits = "0123456789ABCDEF";
        break;
    default:
        break;
    }

    // Built from the right: 64 binary digits, 21 separators, a prefix of two and a sign fit.
    char buffer[96];
    char *const end = buffer + sizeof buffer;
    char *text = end;
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    int count = 0;
    do {
        // Every third digit from the right, whatever the base.
        if(spec->grouping && count > 0 && count % 3 == 0) {
            *--text = static_cast<char>(spec->grouping);
        }
        *--text = digits[magnitude % base];
        magnitude /= base;
        count++;
    } while(magnitude != 0);
    format->group_lack = (3 - count % 3) % 3;

    char *const number = text;
    if(spec->alternate && spec->type != 0 && spec->type != 'd') {
        *--text = static_cast<char>(spec->type);
        *--text = '0';
    }
    if(value < 0) {
        *--text = '-';
    }
    else if(spec->sign == '+' || spec->sign == ' ') {
        *--text = static_cast<char>(spec->sign);
    }

    if(spec->zero && static_cast<std::size_t>(end - text) < static_cast<std::size_t>(spec->width)) {
        // Sign and prefix go before the zeros.
        add_text(format, text, static_cast<std::size_t>(number - text));
        spec->width -= static_cast<int>(number - text);
        text = number;
    }
    add_padded(format, spec, text, static_cast<std::size_t>(end - text));
}

// Writes the code as UTF-8 extended to 31 bits (up to six bytes); returns the byte count.
std::size_t encode_character(std::uint32_t code, char (&out)[6]) noexcept {
    if(code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    // Continuation bytes of six bits from the end; the lead byte's free bits shrink with the length.
    char bytes[6];
    std::size_t count = 0;
    std::uint32_t lead_limit = 0x3F;
    do {
        bytes[5 - count++] = static_cast<char>(0x80 | (code & 0x3F));
        code >>= 6;
        lead_limit >>= 1;
    } while(code > lead_limit);
    bytes[5 - count] = static_cast<char>((~lead_limit << 1) | code);
    count++;
    std::memcpy(out, bytes + 6 - count, count);
    return count;
}

void format_character(FormatState *format, const FormatSpec *spec) {
    lua_State *state = format->state;
    refuse_flags(state, spec,
                 {"Sign not allowed with integer format specifier 'c'",
                  "Alternate form (#) not allowed with integer format specifier 'c'",
                  "Zero form (0) not allowed with integer format specifier 'c'", "Cannot specify '%c' with 'c'"});
    const lua_Integer code = field_integer(format);
    if(code < 0 || code > max_character_code) {
        raise(state, "'c' arg not in range(%d)", static_cast<int>(max_character_code));
    }
    char text[6];
    const std::size_t length = encode_character(static_cast<std::uint32_t>(code), text);
    add_padded(format, spec, text, length);
}

// Whether the float has an integer value in the signed 64-bit range (NaN and infinities do not).
bool is_integral(lua_Number value) noexcept {
    constexpr lua_Number limit = 9223372036854775808.0; // 2^63
    return std::isfinite(value) && value >= -limit && value < limit && value == std::floor(value);
}

void format_float(FormatState *format, FormatSpec *spec, lua_Number value) {
    lua_State *state = format->state;
    if(spec->precision > max_float_precision) {
        raise(state, "precision specifier too large");
    }
    if(spec->grouping) {
        raise(state, "Grouping form (%c) not allowed in float format specifier", spec->grouping);
    }

    const bool percent = spec->type == '%';
    if(percent) {
        value *= 100;
    }
    const char conversion = spec->type == 0 ? 'g' : percent ? 'f' : static_cast<char>(spec->type);
    char conversion_text[conversion_buffer_size];
    if(spec->precision > 0) {
        std::snprintf(conversion_text, sizeof conversion_text, "%%%s.%d%c", spec->alternate ? "#" : "", spec->precision,
                      conversion);
    }
    else if(is_integral(value)) {
        // An integral value keeps exactly one decimal, whatever the conversion.
        std::snprintf(conversion_text, sizeof conversion_text, "%%.1f");
    }
    else {
        std::snprintf(conversion_text, sizeof conversion_text, "%%%c", conversion);
    }

    char sign = 0;
    if(std::signbit(value)) {
        value = -value;
        sign = '-';
    }
    else if(spec->sign == '+' || spec->sign == ' ') {
        sign = static_cast<char>(spec->sign);
    }
    const std::size_t sign_length = sign != 0 ? 1 : 0;

    char local[float_buffer_size];
    char *text = local;
    std::size_t capacity = sizeof local;
    const int converted = std::snprintf(text + sign_length, capacity - sign_length, conversion_text, value);
    const std::size_t converted_length = converted > 0 ? static_cast<std::size_t>(converted) : 0;
    const std::size_t number_length = converted_length + (percent ? 1 : 0);
    if(sign_length + number_length + 1 > capacity) {
        // Too long for the buffer (a large value with 'f' and a large precision): convert again into a
        // buffer of the exact size, kept alive in the field's slot.
        capacity = sign_length + number_length + 1;
        text = static_cast<char *>(lua_newuserdata(state, capacity));
        lua_replace(state, field_slot(format));
        std::snprintf(text + sign_length, capacity - sign_length, conversion_text, value);
    }
    if(sign != 0) {
        text[0] = sign;
    }
    if(percent) {
        text[sign_length + converted_length] = '%';
    }

    if(spec->zero && number_length < static_cast<std::size_t>(spec->width)) {
        // The sign goes before the zeros.
        add_text(format, text, sign_length);
        spec->width -= static_cast<int>(sign_length);
        text += sign_length;
        add_padded(format, spec, text, number_length);
        return;
    }
    add_padded(format, spec, text, sign_length + number_length);
}

void format_number(FormatState *format, FormatSpec *spec) {
    lua_State *state = format->state;
    const int slot = field_slot(format);
    switch(spec->type) {
    case 0:
        if(lua_isinteger(state, slot)) {
            format_integer(format, spec, lua_tointeger(state, slot));
        }
        else {
            format_float(format, spec, lua_tonumber(state, slot));
        }
        break;
    case 'd':
    case 'b':
    case 'o':
    case 'x':
    case 'B':
    case 'O':
    case 'X':
        format_integer(format, spec, field_integer(format));
        break;
    case 'c':
        format_character(format, spec);
        break;
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'F':
    case 'G':
    case '%':
        format_float(format, spec, lua_tonumber(state, slot));
        break;
    default:
        raise(state, "Unknown format code '%c' for object of type 'number'", spec->type);
    }
}

void format_other(FormatState *format, const FormatSpec *spec) {
    lua_State *state = format->state;
    const int slot = field_slot(format);
    if(spec->type == 'p') {
        if(lua_isnil(state, slot) || lua_isboolean(state, slot)) {
            raise(state, "Unknown format code '%c' for object of type '%s'", spec->type, luaL_typename(state, slot));
        }
    }
    else if(spec->type != 0 && spec->type != 's') {
        raise(state, "Unknown format code '%c' for object of type 'string'", spec->type);
    }
    refuse_flags(state, spec,
                 {"Sign not allowed in string format specifier",
                  "Alternate form (#) not allowed in string format specifier",
                  "Zero form (0) not allowed in string format specifier",
                  "Grouping form (%c) not allowed in string format specifier"});

    if(spec->type == 'p') {
        // Lua's own pointer notation; a string has no pointer and gives the null one.
        lua_pushfstring(state, "%p", lua_topointer(state, slot));
    }
    else {
        luaL_tolstring(state, slot, nullptr);
    }
    lua_replace(state, slot);
    std::size_t length = 0;
    const char *text = lua_tolstring(state, slot, &length);
    if(spec->precision > 0 && length > static_cast<std::size_t>(spec->precision)) {
        length = static_cast<std::size_t>(spec->precision);
    }
    add_padded(format, spec, text, length);
}

// The main scan: literal text, doubled braces and replacement fields. [-0, +1, e]
int format_text(FormatState *format) {
    lua_State *state = format->state;
    for(;;) {
        const char *literal = format->position;
        while(!at_end(format) && *format->position != '{' && *format->position != '}') {
            format->position++;
        }
        add_text(format, literal, static_cast<std::size_t>(format->position - literal));
        if(at_end(format)) {
            break;
        }
        const char brace = *format->position++;
        if(next_is(format, brace)) {
            format->position++;
            luaL_addchar(&format->buffer, brace);
            continue;
        }
        if(brace == '}' || at_end(format)) {
            raise(state, "Single '%c' encountered in format string", brace);
        }

        FormatSpec spec{};
        read_field(format, field_slot(format), end_of_field_message);
        if(next_is(format, ':')) {
            format->position++;
            read_spec(format, &spec);
        }
        if(!next_is(format, '}')) {
            raise(state, end_of_field_message);
        }
        format->position++;
        if(lua_type(state, field_slot(format)) == LUA_TNUMBER) {
            format_number(format, &spec);
        }
        else {
            format_other(format, &spec);
        }
    }
    luaL_pushresult(&format->buffer);
    return 1;
}

} // namespace

int lua_open_lfmt(lua_State *state) {
    static const luaL_Reg functions[] = {
        {"format", Lformat},
        {nullptr, nullptr},
    };
    luaL_newlib(state, functions);
    return 1;
}

} // namespace Vornelt::Plugins

int fmt_format(Vornelt::Plugins::FormatState *format) {
    return Vornelt::Plugins::format_text(format);
}

int Lformat(lua_State *state) {
    std::size_t length = 0;
    const char *text = luaL_checklstring(state, 1, &length);
    Vornelt::Plugins::FormatState format;
    format.state = state;
    format.automatic_index = 1;
    format.top = lua_gettop(state);
    format.group_lack = 0;
    format.position = text;
    format.end = text + length;
    // The field's slot and the nested field's slot, below the buffer's own stack use.
    lua_settop(state, format.top + 2);
    luaL_buffinit(state, &format.buffer);
    return fmt_format(&format);
}
