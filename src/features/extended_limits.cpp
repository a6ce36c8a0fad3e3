// The raised region permutation limit: the game's region permutation reader keeps the permutations of
// a model region in its stack frame, whose size limits how many it can hold. Its frame grows by 0x40
// bytes: the frame's set-up and release are overridden, and the two reads of its stack parameter,
// which the larger frame moves, are replaced.
#include "features/features.hpp"

#include <array>
#include <functional>

#include <vornelt/api.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/hook.hpp>
#include <vornelt/memory/signature.hpp>

/// The trampolines of the two overrides: the game's displaced frame set-up and the rest of the function,
/// and the displaced frame release, which its stub never needs since it returns itself.
VORNELT_C_API void *reserve_read_region_permutations_local_vars_size_return;
VORNELT_C_API void *free_read_region_permutations_local_vars_size_return;
void *reserve_read_region_permutations_local_vars_size_return = nullptr;
void *free_read_region_permutations_local_vars_size_return = nullptr;

// The stubs (extended_limits_asm.S).
VORNELT_C_API void reserve_read_region_permutations_local_vars_size_asm();
VORNELT_C_API void free_read_region_permutations_local_vars_size_asm();
VORNELT_C_API void read_region_permutations_param_1_read_1_asm();
VORNELT_C_API void read_region_permutations_param_1_read_2_asm();

namespace Vornelt::Features {

void set_up_extended_limits() {
    const std::array signatures{Memory::get_signature("read_region_permutation_function_reserve_local_vars_space"),
                                Memory::get_signature("read_region_permutation_function_free_local_vars_space"),
                                Memory::get_signature("read_region_permutation_function_param_1_read_1"),
                                Memory::get_signature("read_region_permutation_function_param_1_read_2")};
    for(const Memory::Signature *signature : signatures) {
        // All or nothing: a frame enlarged at one place only would break the game's function.
        if(signature == nullptr) {
            logger.error.logger_stream_print_line("Failed to find signatures for expanding region permutation limit");
            return;
        }
    }
    using Stub = void (*)();
    Memory::override_function(signatures[0]->data(),
                              std::function<void()>(Stub(reserve_read_region_permutations_local_vars_size_asm)),
                              reserve_read_region_permutations_local_vars_size_return);
    Memory::override_function(signatures[1]->data(),
                              std::function<void()>(Stub(free_read_region_permutations_local_vars_size_asm)),
                              free_read_region_permutations_local_vars_size_return);
    Memory::replace_function_call(signatures[2]->data(),
                                  std::function<void()>(Stub(read_region_permutations_param_1_read_1_asm)));
    Memory::replace_function_call(signatures[3]->data(),
                                  std::function<void()>(Stub(read_region_permutations_param_1_read_2_asm)));
}

} // namespace Vornelt::Features
