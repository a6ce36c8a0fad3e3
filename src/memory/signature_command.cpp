/*
 * Connects the signature lookup to the command system: register_signature_command hands over
 * signature_command as the callback, which looks the name up through get_signature and prints its
 * address.
 */
#include "signature_command.hpp"

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include <vornelt/memory/signature.hpp>

#include <vornelt/logger.hpp>
#include <vornelt/command.hpp>

namespace Vornelt::Memory {

bool signature_command(int argc, const char **argv) {
    if(argc != 1) {
        logger.debug.logger_stream_print_line("Usage: signature <signature name>");
        return true;
    }
    // The arguments start at index 0 with the signature name; the command's own name is not among
    // them.
    const std::string name = argv[0];
    if(const Signature *signature = get_signature(name)) {
        const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(signature->data()));
        logger.debug.logger_stream_print_formatted("Signature {}: {}", name, fmt::format("0x{:08X}", address));
    }
    else {
        // get_signature has already logged a warning for an unknown name, so this line comes in
        // addition to it.
        logger.debug.logger_stream_print_formatted("Signature {} not found", name);
    }
    return true;
}

void register_signature_command() {
    register_command("signature", "debug", "Get address for a signature", "<name: string>", signature_command, false, 0,
                     1, true, false);
}

} // namespace Vornelt::Memory
