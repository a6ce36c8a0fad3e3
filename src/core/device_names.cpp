#include "core/device_names.hpp"

#include <array>

#include "core/ascii_case.hpp"

namespace Vornelt {

bool is_reserved_device_name(std::string_view component) noexcept {
    // Windows opens the device whatever follows the name after a dot or a stream's colon.
    std::string_view base = component.substr(0, component.find_first_of(".:"));
    while(!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    for(std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
        if(equals_ignoring_ascii_case(base, device)) {
            return true;
        }
    }
    // The superscript digits one to three (in UTF-8) count as digits here too.
    constexpr std::array<std::string_view, 12> digits = {"1", "2", "3", "4",        "5",        "6",
                                                         "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    for(std::string_view device : {"COM", "LPT"}) {
        if(base.size() < device.size() || !equals_ignoring_ascii_case(base.substr(0, device.size()), device)) {
            continue;
        }
        for(std::string_view digit : digits) {
            if(base.substr(device.size()) == digit) {
                return true;
            }
        }
    }
    return false;
}

} // namespace Vornelt
