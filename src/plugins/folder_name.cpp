#include "plugins/folder_name.hpp"

#include <array>

#include "plugins/ascii_case.hpp"

namespace Vornelt::Plugins {

namespace {

bool is_forbidden(char c) noexcept {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("/\\:<>\"|?*").find(c) != std::string_view::npos;
}

// Windows opens a device for these names whatever follows them after a dot, and whatever blanks end
// them. The superscript digits one to three (in UTF-8) count as digits here too.
bool is_device_name(std::string_view name) noexcept {
    std::string_view base = name.substr(0, name.find('.'));
    while(!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    for(std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
        if(equals_ignoring_ascii_case(base, device)) {
            return true;
        }
    }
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

} // namespace

std::string plain_folder_name(std::string_view name) {
    std::string folder(name);
    for(char &c : folder) {
        if(is_forbidden(c)) {
            c = '_';
        }
    }
    for(auto c = folder.rbegin(); c != folder.rend() && (*c == '.' || *c == ' '); ++c) {
        *c = '_';
    }
    if(is_device_name(folder)) {
        folder.insert(folder.begin(), '_');
    }
    return folder;
}

} // namespace Vornelt::Plugins
