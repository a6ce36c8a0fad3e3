// The check of the game's callers that go on with the EAX, ECX and EDX they had across a call of a game
// function that keeps them (carry_registers and check_carried_registers of game_asm.inc).
#include <cstdint>

#include "../transcript.hpp"

/// Records each register that came back from `callee` other than its caller kept it.
extern "C" void standin_check_carried_registers(const char *callee, std::uint32_t eax, std::uint32_t ecx,
                                                std::uint32_t edx, std::uint32_t /*flags*/, std::uint32_t kept_eax,
                                                std::uint32_t kept_ecx, std::uint32_t kept_edx) noexcept {
    struct Register {
        const char *name;
        std::uint32_t kept;
        std::uint32_t came_back;
    };
    for(const Register &r :
        {Register{"EAX", kept_eax, eax}, Register{"ECX", kept_ecx, ecx}, Register{"EDX", kept_edx, edx}}) {
        if(r.came_back != r.kept) {
            Standin::transcript_printf("caller of %s: %s 0x%08X came back as 0x%08X", callee, r.name,
                                       static_cast<unsigned>(r.kept), static_cast<unsigned>(r.came_back));
        }
    }
}
