// The debug command that shows where a signature was found.
#pragma once

namespace Vornelt::Memory {

/// With one argument, the name: "Signature <name>: 0x<address>" or "Signature <name> not found";
/// otherwise the usage line. Every line goes to the debug stream; returns true.
bool signature_command(int argc, const char **argv);

/// Registers the command `signature` under the framework's own name.
void register_signature_command();

} // namespace Vornelt::Memory
