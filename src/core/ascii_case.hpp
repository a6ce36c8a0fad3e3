// Letter case of ASCII text, for names compared as Windows and the framework's own formats do: only A
// to Z and a to z pair up.
#pragma once

#include <cstddef>
#include <string_view>

namespace Vornelt {

constexpr char to_lower_ascii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
    if(a.size() != b.size()) {
        return false;
    }
    for(std::size_t i = 0; i < a.size(); i++) {
        if(to_lower_ascii(a[i]) != to_lower_ascii(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace Vornelt
