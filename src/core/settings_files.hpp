// Where the framework keeps its own settings files.
#pragma once

#include <string_view>

namespace Vornelt::Config {

/// Whether a gamepad profile name names a file in the gamepad folder itself: no path separator, ':', ".." or
/// NUL, and no device name, so nothing outside that folder is ever opened.
bool is_plain_profile_name(std::string_view name) noexcept;

} // namespace Vornelt::Config
