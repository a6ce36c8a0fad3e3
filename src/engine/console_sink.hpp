// Where the game console's lines go. Start-up connects the game's console print; until then lines go nowhere.
#pragma once

#include <string>

#include <vornelt/engine/types.hpp>

namespace Vornelt::Engine {

/// Prints one line of text in the game console. Must not throw.
using ConsoleSink = void (*)(const std::string &text, const ColorARGB &color) noexcept;

/// Sends console lines to `sink` (null: nowhere) and returns the sink used before.
ConsoleSink set_console_sink(ConsoleSink sink) noexcept;

} // namespace Vornelt::Engine
