// Semantic versions: a plugin's own version and the version of the framework interface it targets.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api.hpp"

namespace semver {

/// The prerelease kind. The order of the values is the order of precedence: a version without a
/// prerelease part ranks above every prerelease of the same major, minor and patch.
enum class prerelease : std::uint8_t {
    alpha = 0,
    beta = 1,
    rc = 2,
    none = 3,
};

/// A semantic version: major.minor.patch, optionally followed by "-" and a prerelease tag ("alpha",
/// "beta" or "rc") and, only after a tag, "." and a prerelease number.
struct version {
    std::uint16_t major = 0;
    std::uint16_t minor = 1;
    std::uint16_t patch = 0;
    prerelease prerelease_type = prerelease::none;
    std::optional<std::uint16_t> prerelease_number;

    /// Reads a version text such as "1.2.3", "1.0.0-rc" or "1.0.0-RC.2" (tags compare without regard
    /// to case; numbers are at most 65535, leading zeros allowed). Nothing may follow.
    /// Throws std::invalid_argument("semver::version::from_string invalid version.") for any other text.
    VORNELT_API static version from_string(std::string_view text);

    /// The text form, such as "1.1.0-rc.1"; reading it back gives the same version.
    VORNELT_API std::string to_string() const;

    /// Precedence order: major, minor, patch, then the prerelease kind (alpha < beta < rc < none),
    /// then the prerelease number (a tag without a number ranks below the same tag with one).
    friend constexpr auto operator<=>(const version &, const version &) = default;
    friend constexpr bool operator==(const version &, const version &) = default;
};

namespace detail {

/// Reads a prerelease tag at `first`, skipping one leading "-": the letters that follow must spell
/// "alpha", "beta" or "rc" in any case. Stores the kind and returns the position after the letters, or
/// null (leaving `kind` unchanged) when they spell no tag.
VORNELT_API const char *from_chars(const char *first, const char *last, prerelease &kind) noexcept;

} // namespace detail

} // namespace semver
