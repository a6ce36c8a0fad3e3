// The reader of the sibling mod's ini file "drovane.ini". The framework never writes that file.
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <optional>
#include <string>
#include <utility>

#include "api.hpp"

namespace Vornelt::Config {

/// The key and value pairs of an ini text; a key is "section.key" (or "key" outside a section), a value is
/// converted from UTF-8 to the system's ANSI code page. What the file cannot provide in the expected form
/// ends the process with an error box: exit code 1 when it cannot be read, 136 for a line that cannot be
/// parsed, a value that cannot be converted, or a value that a typed lookup cannot read as a number.
class Ini {
public:
    VORNELT_API Ini();
    /// Reads the file at `path` (ANSI code page).
    VORNELT_API explicit Ini(const char *path);
    VORNELT_API explicit Ini(std::istream &stream);
    VORNELT_API Ini(const Ini &other);
    VORNELT_API Ini(Ini &&other) noexcept;
    VORNELT_API Ini &operator=(const Ini &other);
    VORNELT_API Ini &operator=(Ini &&other) noexcept;
    VORNELT_API ~Ini();

    /// Parses the stream to its end and adds its entries; a key seen before takes the new value in its place.
    VORNELT_API void load_from_stream(std::istream &stream);

    /// The value of the key, or null. The pointer stays valid as long as this reader is not changed.
    VORNELT_API const char *get_value(const char *key) const;
    VORNELT_API std::optional<std::string> get_value_string(const char *key) const;
    /// True for exactly "1" or "true", false for any other value.
    VORNELT_API std::optional<bool> get_value_bool(const char *key) const;
    /// The value as strtod reads it.
    VORNELT_API std::optional<double> get_value_float(const char *key) const;
    /// The value as strtol reads it in base 10, -2147483648 to 2147483647.
    VORNELT_API std::optional<long> get_value_long(const char *key) const;
    /// The value as strtoull reads it in base 10.
    VORNELT_API std::optional<std::uint64_t> get_value_size(const char *key) const;

    VORNELT_API void set_value(const char *key, const char *value);
    VORNELT_API void set_value(std::pair<std::string, std::string> entry);
    VORNELT_API void delete_value(const char *key);

private:
    std::deque<std::pair<std::string, std::string>> entries_; ///< a deque: growing it never moves an entry
};

/// The process's reading of "drovane.ini" in the working directory (empty when there is no such file), made on
/// the first call. Returns a copy.
VORNELT_API Ini get_drovane_ini();

} // namespace Vornelt::Config
