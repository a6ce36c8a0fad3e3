// The game-call stub of the game's tag lookup (get_tag_handle_asm.S).
#pragma once

#include <cstdint>

extern "C" std::uint32_t get_tag_handle(const char *path, std::uint32_t tag_class);
