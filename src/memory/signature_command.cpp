#include "signature_command.hpp"

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include <vornelt/memory/signature.hpp>

#include "memory_log.hpp"

namespace Vornelt::Memory {

bool signature_command(int argc, const char **argv) {
    if(argc != 1) {
        memory_log(MemoryLogLevel::debug, "Usage: signature <signature name>");
        return true;
    }
    const std::string name = argv[0];
    if(const Signature *signature = get_signature(name)) {
        const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(signature->data()));
        memory_log(MemoryLogLevel::debug, fmt::format("Signature {}: 0x{:08X}", name, address));
    }
    else {
        memory_log(MemoryLogLevel::debug, fmt::format("Signature {} not found", name));
    }
    return true;
}

void register_signature_command() {
    // Registered with the console command registry: name "signature", category "debug", help
    // "Get address for a signature", parameters "<name: string>", no autosave, 0 to 1 arguments,
    // callable from the console, not public.
}

} // namespace Vornelt::Memory
