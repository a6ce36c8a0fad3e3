// The framework's three fixed tables of named signatures, searched at start-up.
#pragma once

#include <cstdint>
#include <span>

namespace Vornelt::Memory {
struct SignatureDefinition {
    const char *name;
    const std::int16_t *pattern;
    std::uint32_t length;
    std::uint16_t offset;
};
std::span<const SignatureDefinition> shared_signature_table(); // 79 rows
std::span<const SignatureDefinition> client_signature_table(); // 45 rows
std::span<const SignatureDefinition> server_signature_table(); // the server's marker, 1 row
} // namespace Vornelt::Memory
