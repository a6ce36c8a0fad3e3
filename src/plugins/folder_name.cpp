/*
 * Replaces unusable characters byte for byte, so only the prefix for a device name changes the
 * length.
 */
#include "plugins/folder_name.hpp"

#include "core/device_names.hpp"

namespace Vornelt::Plugins {

namespace {

bool is_forbidden(char c) noexcept {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and count
    // as control characters.
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("/\\:<>\"|?*").find(c) != std::string_view::npos;
}

} // namespace

std::string plain_folder_name(std::string_view name) {
    std::string folder(name);
    for(char &c : folder) {
        if(is_forbidden(c)) {
            c = '_';
        }
    }
    // Stops at the first other character from the end: "a.b. ." becomes "a.b___".
    for(auto c = folder.rbegin(); c != folder.rend() && (*c == '.' || *c == ' '); ++c) {
        *c = '_';
    }
    if(is_reserved_device_name(folder)) {
        folder.insert(folder.begin(), '_');
    }
    return folder;
}

} // namespace Vornelt::Plugins
