// PLACEHOLDER, to be replaced by the definitions of the signature tables: empty tables, so that the
// library links before they exist. With them the start-up search finds nothing to search and
// decides for the game client.
#include "signature_table.hpp"

namespace Vornelt::Memory {

std::span<const SignatureDefinition> shared_signature_table() {
    return {};
}

std::span<const SignatureDefinition> client_signature_table() {
    return {};
}

std::span<const SignatureDefinition> server_signature_table() {
    return {};
}

} // namespace Vornelt::Memory
