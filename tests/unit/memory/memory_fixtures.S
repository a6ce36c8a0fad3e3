// Code that the memory tests find by signature and patch, then really run. Each hook site opens
// with instructions that the hook decoder accepts and is followed by none that read the flags.
.intel_syntax noprefix

.data
.balign 4
.globl _fixture_counter
_fixture_counter:           .word 0, 0
.globl _fixture_seen_ecx
_fixture_seen_ecx:          .long 0
.globl _fixture_seen_argument
_fixture_seen_argument:     .long 0

.text
// ---------------------------------------------------------------------------------------------
// void fixture_count(void): counts one call in the 16-bit counter.
// ---------------------------------------------------------------------------------------------
.globl _fixture_count
_fixture_count:
    inc word ptr [_fixture_counter]         // 66 FF 05 xxxxxxxx: the hook site, 7 bytes
    ret

// ---------------------------------------------------------------------------------------------
// int fixture_registers(int value): returns what ECX holds after the site, which is the value.
// ---------------------------------------------------------------------------------------------
.globl _fixture_registers
_fixture_registers:
    .byte 0x8B, 0x4C, 0x24, 0x04            // mov ecx, [esp + 4]
.globl _fixture_registers_site
_fixture_registers_site:
    .byte 0x8B, 0xC9                        // mov ecx, ecx   } the hook site: 2 + 3 bytes
    .byte 0x83, 0xC4, 0x00                  // add esp, 0     }
    mov eax, ecx
    ret

// A stub for a hook with saved registers: records the saved ECX and the game's first stack argument
// (the game's stack begins 40 bytes above the stack pointer at entry), then adds 1000 to the saved ECX.
.globl _fixture_register_stub
_fixture_register_stub:
    mov eax, dword ptr [esp + 4 + 24]       // the saved ECX (EDI lies lowest, at esp + 4)
    mov dword ptr [_fixture_seen_ecx], eax
    mov eax, dword ptr [esp + 44]           // above the game's return address at esp + 40
    mov dword ptr [_fixture_seen_argument], eax
    add dword ptr [esp + 4 + 24], 1000
    ret

// ---------------------------------------------------------------------------------------------
// int fixture_original(int value): value * 2 + 1.
// ---------------------------------------------------------------------------------------------
.globl _fixture_original
_fixture_original:
    .byte 0x8B, 0x4C, 0x24, 0x04            // mov ecx, [esp + 4]   } the site: 4 + 1 bytes
    push esi                                // 56                   }
    lea esi, [ecx + ecx]
    lea eax, [esi + 1]
    pop esi
    ret

// ---------------------------------------------------------------------------------------------
// int fixture_caller(int value): fixture_callee(value), which is value + 1.
// ---------------------------------------------------------------------------------------------
.globl _fixture_caller
_fixture_caller:
    push dword ptr [esp + 4]
.globl _fixture_caller_site
_fixture_caller_site:
    call fixture_callee                     // E8 xxxxxxxx: the call site
    add esp, 4
    ret

fixture_callee:
    mov eax, dword ptr [esp + 4]
    inc eax
    ret

// ---------------------------------------------------------------------------------------------
// int fixture_jumper(int value): value + 2, reached through a 32-bit jump.
// ---------------------------------------------------------------------------------------------
.globl _fixture_jumper
_fixture_jumper:
    .byte 0xE9                              // jmp rel32: the hook site
    .long fixture_jump_target - . - 4
    int3
fixture_jump_target:
    mov eax, dword ptr [esp + 4]
    add eax, 2
    ret

// ---------------------------------------------------------------------------------------------
// Bytes that the signature tests find in this executable's code: never run. The marked block
// stands twice, so a pattern over it has a match with index 1 and none with index 2.
// ---------------------------------------------------------------------------------------------
.globl _fixture_signature_code
_fixture_signature_code:
    .byte 0xB8, 0x11, 0xDE, 0xC0, 0x5E      // mov eax, 0x5EC0DE11
    .byte 0x8B, 0x0D, 0x44, 0x33, 0x22, 0x11 // mov ecx, [0x11223344]
    .byte 0x3D, 0x77, 0x66, 0x55, 0x44       // cmp eax, 0x44556677
    .byte 0xC3
.globl _fixture_signature_twice
_fixture_signature_twice:
    .byte 0xB9, 0x7A, 0xB1, 0xE5, 0x0C, 0x90, 0xC3   // mov ecx, 0x0CE5B17A; nop; ret
    .byte 0xB9, 0x7A, 0xB1, 0xE5, 0x0C, 0x90, 0xC3
