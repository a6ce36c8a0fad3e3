// std::uint32_t call_with_marked_registers(void *function, std::uint32_t first, std::uint32_t second,
//                                          std::uint32_t after[7]), cdecl.
// Calls function(first, second) (cdecl) with ECX, EDX, EBX, ESI, EDI and EBP set to 0x11111111 ...
// 0x66666666 and the carry flag set, then stores those registers and the flags as the call left them
// in after[0..6] and returns the call's EAX: a caller's view of a stub that must keep its registers.
.intel_syntax noprefix

.text
.globl _call_with_marked_registers
_call_with_marked_registers:
    push ebp
    push ebx
    push esi
    push edi                            // the arguments start at [esp + 20]
    mov eax, dword ptr [esp + 20]       // the function
    push dword ptr [esp + 28]           // second
    push dword ptr [esp + 28]           // first
    mov ecx, 0x11111111
    mov edx, 0x22222222
    mov ebx, 0x33333333
    mov esi, 0x44444444
    mov edi, 0x55555555
    mov ebp, 0x66666666
    stc
    call eax
    pushfd
    push ebp
    push edi
    push esi
    push ebx
    push edx
    push ecx                            // 28 bytes, above them the 8 bytes of arguments
    mov ecx, dword ptr [esp + 68]       // after
    pop dword ptr [ecx]
    pop dword ptr [ecx + 4]
    pop dword ptr [ecx + 8]
    pop dword ptr [ecx + 12]
    pop dword ptr [ecx + 16]
    pop dword ptr [ecx + 20]
    pop dword ptr [ecx + 24]
    add esp, 8
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
