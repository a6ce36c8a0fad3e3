// The three fixed tables of named signatures that start-up searches in the game executable: the
// shared table (both sides), the client-only table and the dedicated server's marker. The rows are
// generated at build time from signature_table.def.
#pragma once

#include <cstdint>
#include <span>

namespace Vornelt::Memory {

/// One row: a pattern of byte cells (0 to 255 match that byte, -1 matches any byte) and the offset
/// from the start of its match to the location that the name stands for.
struct SignatureDefinition {
    const char *name;
    const std::int16_t *pattern;
    std::uint32_t length; ///< number of pattern cells
    std::uint16_t offset; ///< below length
};

/// The 79 rows needed on both sides, in search order.
std::span<const SignatureDefinition> shared_signature_table();

/// The 45 rows of the game client, in search order.
std::span<const SignatureDefinition> client_signature_table();

/// The dedicated server's marker, one row.
std::span<const SignatureDefinition> server_signature_table();

} // namespace Vornelt::Memory
