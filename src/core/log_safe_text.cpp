#include <vornelt/log_safe_text.hpp>

#include <cstdint>
#include <type_traits>

namespace Vornelt::TextEncoding {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

void append_hex(std::string &out, std::uint32_t value, int digits) {
    for(int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += hex_digits[(value >> shift) & 0xF];
    }
}

/// The escaping of both kinds of text: `is_control` tells which of the one-byte units are controls.
template <typename Unit, typename IsControl>
std::string escaped(std::basic_string_view<Unit> text, IsControl is_control) {
    std::string out;
    out.reserve(text.size());
    for(Unit unit : text) {
        const auto value = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
        if(value > 0xFF) {
            out += "\\u";
            append_hex(out, value, 4);
        }
        else if(!is_control(value)) {
            out += static_cast<char>(value);
        }
        else if(value == '\n') {
            out += "\\n";
        }
        else if(value == '\r') {
            out += "\\r";
        }
        else if(value == '\t') {
            out += "\\t";
        }
        else {
            out += "\\x";
            append_hex(out, value, 2);
        }
    }
    return out;
}

bool is_c0_control_or_delete(std::uint32_t value) {
    return value < 0x20 || value == 0x7F;
}

} // namespace

std::string log_safe_text(std::u16string_view text) {
    // In UTF-16 the units 0x80 to 0x9F are characters of their own, the C1 controls.
    return escaped(
        text, [](std::uint32_t value) { return is_c0_control_or_delete(value) || (value >= 0x80 && value <= 0x9F); });
}

std::string log_safe_text(std::string_view text) {
    // In a narrow text the bytes from 0x80 on are parts of its encoding's characters.
    return escaped(text, is_c0_control_or_delete);
}

} // namespace Vornelt::TextEncoding
