// Named byte signatures: the locations of the game's code and data, found by pattern at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../api.hpp"

namespace Vornelt::Memory {

class VORNELT_API Signature {
public:
    /// Searches the game executable's code for the pattern (cells as for CodeFinder). The location
    /// is the lowest match plus `offset`; the bytes from there to the end of the match are saved.
    /// Throws std::runtime_error "Could not find signature <name>" when there is no match and
    /// std::length_error when the offset lies past the end of the pattern.
    Signature(std::string name, const std::int16_t *pattern, std::uint32_t length, std::uint16_t offset);

    std::string name() const { return name_; }
    std::byte *data() const noexcept { return data_; }
    const std::vector<std::byte> &saved_bytes() const noexcept { return saved_bytes_; }

    /// Writes the saved bytes back to the location (the code-write protection rule applies).
    void restore() const;

private:
    friend class SignatureFactory;
    friend struct SignatureRegistry;
    Signature(std::string &&name, std::byte *match, std::uint32_t length, std::uint16_t offset);

    std::string name_;
    std::byte *data_;
    std::vector<std::byte> saved_bytes_;
};

/// The first signature found at start-up with exactly this name, or null after a warning.
VORNELT_API const Signature *get_signature(const std::string &name);

/// A signature for a plugin, searched now; the framework's list is not touched.
VORNELT_API Signature find_signature(const char *name, const std::int16_t *pattern, std::uint32_t length,
                                     std::uint16_t offset);
/// The same with the pattern as text: two hexadecimal digits a byte, "??" for any byte. Throws
/// std::runtime_error "Invalid signature <text>" for a text of odd length, std::invalid_argument
/// or std::out_of_range ("stoi") for a piece that is not a number.
VORNELT_API Signature find_signature(const char *name, std::string pattern, std::uint16_t offset);

/// The start-up search of the framework's signature tables; returns the side (0 game client,
/// 1 dedicated server) or ends the process with exit code 1 when neither side's signatures are all found.
VORNELT_API int find_signatures();

} // namespace Vornelt::Memory

/// The location of the named signature, or null (with a warning) when there is none or `name` is null.
/// Exported under its plain name for hand-written stubs and plugins; never throws.
VORNELT_C_API void *get_address_for_signature(const char *name) noexcept;
