// The framework's list of signatures and the start-up search that fills it and decides the side.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <vornelt/memory/signature.hpp>

#include "signature_table.hpp"

namespace Vornelt::Memory {

/// Builds signatures from matches found by the start-up search.
class SignatureFactory {
public:
    static Signature from_match(std::string name, std::byte *match, std::uint32_t length, std::uint16_t offset) {
        return Signature(std::move(name), match, length, offset);
    }
};

struct SignatureRegistry {
    std::vector<Signature> signatures;           ///< in registration order; the first of a name wins
    std::vector<std::string> missing_signatures; ///< the names not found, in the order of failure

    /// The first signature with exactly this name, or null.
    const Signature *find(const std::string &name) const noexcept;
};

/// The framework's own list, filled once at start-up and only read afterwards.
SignatureRegistry &signature_registry();

/// Searches the shared, client-only and server tables in the code of `module`, in that order, all
/// their patterns in one pass. Each table stops at its first row that is not found, whose name goes
/// to the missing names; the rows found before it are registered. Returns 0 (game client) when the
/// shared and client tables are complete, 1 (dedicated server) when the shared and server tables are,
/// and otherwise nothing, after an error line "Failed to find signature <name>" for each missing name.
std::optional<int> search_signature_tables(SignatureRegistry &registry, const std::byte *module,
                                           std::span<const SignatureDefinition> shared,
                                           std::span<const SignatureDefinition> client,
                                           std::span<const SignatureDefinition> server);

/// The start-up search of the given tables into the framework's list, in the game executable:
/// registers the signature command and returns the side, or ends the process with exit code 1
/// after the fatal line "Failed to find signatures".
int find_signatures(std::span<const SignatureDefinition> shared, std::span<const SignatureDefinition> client,
                    std::span<const SignatureDefinition> server);

} // namespace Vornelt::Memory
