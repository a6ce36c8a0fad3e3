#pragma once

namespace Vornelt {

/// The framework's version, as the `version` command prints it.
inline constexpr const char *vornelt_version_text = "1.1.0-rc.1";

} // namespace Vornelt
