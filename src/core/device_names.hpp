// The names that Windows reserves for devices: a file opened by such a name is the device.
#pragma once

#include <string_view>

namespace Vornelt {

/// Whether a path component (UTF-8) names a device: CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9, in
/// any letter case, whatever extension follows and whatever blanks end the name.
bool is_reserved_device_name(std::string_view component) noexcept;

} // namespace Vornelt
