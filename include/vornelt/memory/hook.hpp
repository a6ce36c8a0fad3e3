// Hooks: a 5-byte jump at a code position into a code cave that calls the framework's functions
// around the relocated instructions that the jump displaced, then jumps back to the game.
//
// Cave of hook_function (bytes in hexadecimal):
//   9C 60  E8 <function_before>  A2 <result byte>  61 9D    the before call (A2 only when it returns bool)
//   80 3D <result byte> 01                                cmp byte [result byte], 1
//   74 <n>                                                je over the next two rows
//   <the displaced instructions, relocated>
//   9C 60  E8 <function_after>  61 9D                     the after call
//   E9 <address + displaced length>                       back to the game
// 9C 60 / 61 9D (push and pop the flags and all general registers) are present with save_registers.
// A called function then finds the game's stack at the hooked position 40 bytes above its own stack
// pointer at entry: its return address, the 32 bytes of the registers (EDI at the lowest address,
// EAX at the highest) and the 4 bytes of the flags lie in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "../api.hpp"
#include "codecave.hpp"

namespace Vornelt::Memory {

class VORNELT_API Hook {
public:
    /// A hook of `address` with an empty 64-byte cave, not applied. `with_result_byte` allocates the
    /// byte that receives the result of a before function returning bool.
    explicit Hook(void *address, bool with_result_byte = false);
    ~Hook();

    Hook(const Hook &) = delete;
    Hook &operator=(const Hook &) = delete;

    std::byte *address() const noexcept { return address_; }
    Codecave &cave() noexcept { return cave_; }
    const Codecave &cave() const noexcept { return cave_; }
    bool hooked() const noexcept { return hooked_; }
    /// The game's bytes that the jump displaced, as they were before the patch.
    const std::vector<std::byte> &displaced_bytes() const noexcept { return displaced_bytes_; }
    std::byte *result_byte() const noexcept { return result_byte_.get(); }

    /// Puts the jump into the cave at the address (when the cave is not empty and the hook is not
    /// applied), in one protected write with the no-operation fill of the rest of the displaced range.
    void hook();
    /// Puts the displaced bytes back (when applied). The cave stays as it is; hook() applies it again.
    void release();

    /// Appends a call of `function`; with `save_registers` the flags and all general registers are
    /// saved around it, with `store_result` AL is stored in the result byte after the call.
    void write_function_call(const void *function, bool save_registers, bool store_result);
    /// Relocates whole instructions from `position` into the cave until at least 5 bytes are taken,
    /// records them as displaced bytes and returns their total length (also in `length`).
    std::uint8_t copy_instructions(const std::byte *position, std::uint8_t &length);
    std::uint8_t copy_instructions(const std::byte *position);
    /// Appends the jump back to the first game byte after the displaced bytes.
    void write_cave_return_jmp();

private:
    std::byte *address_;
    Codecave cave_;
    std::vector<std::byte> displaced_bytes_;
    bool hooked_ = false;
    std::unique_ptr<std::byte> result_byte_;
};

/// Every hook, in creation order. The list owns them; nothing is ever removed.
VORNELT_API extern std::vector<std::unique_ptr<Hook>> hooks;

/// A function called before the displaced instructions; one returning true skips them and the after call.
using HookBeforeFunction = std::variant<std::function<void()>, std::function<bool()>>;

// Every function handed to the three functions below must hold a plain function pointer: the cave
// calls it by address, never through the std::function. Each throws std::runtime_error "address
// already hooked" for an address whose displaced range would overlap an existing hook's, the
// decoder's std::runtime_error for an instruction it cannot relocate, and std::invalid_argument for
// a function that is empty or not a plain function.

/// Calls `function_before` and `function_after` around the instructions at `address`.
VORNELT_API Hook *hook_function(void *address, std::optional<HookBeforeFunction> function_before = std::nullopt,
                                std::optional<std::function<void()>> function_after = std::nullopt,
                                bool save_registers = true);

/// Sends the game from `address` to `function`; `trampoline` receives code that runs the displaced
/// instructions and continues in the game after them.
VORNELT_API Hook *override_function(void *address, std::function<void()> function, void *&trampoline);

/// Makes the 5-byte call at `address` call `function` instead of its own target.
VORNELT_API Hook *replace_function_call(void *address, std::function<void()> function);

} // namespace Vornelt::Memory
