#include <vornelt/memory/hook.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <vornelt/memory/code_write.hpp>

#include "cave_instructions.hpp"
#include "instruction_decoder.hpp"
#include "protected_write.hpp"

namespace Vornelt::Memory {

std::vector<std::unique_ptr<Hook>> hooks;

namespace {

namespace Cave = CaveInstructions;

constexpr std::uint32_t jump_size = 5;
constexpr std::uint8_t call_size = 5;
constexpr std::uint8_t saved_call_size = 9; // with 9C 60 before and 61 9D after

/// The plain function that `function` holds, or null when it is empty; std::invalid_argument
/// `refusal` when it holds another kind of callable.
template <typename Result>
const void *plain_function(const std::function<Result()> &function, const char *refusal) {
    if(!function) {
        return nullptr;
    }
    if(const auto *pointer = function.template target<Result (*)()>()) {
        return reinterpret_cast<const void *>(*pointer);
    }
    // Functions called from caves should not throw, so many are declared noexcept.
    if(const auto *pointer = function.template target<Result (*)() noexcept>()) {
        return reinterpret_cast<const void *>(*pointer);
    }
    throw std::invalid_argument(refusal);
}

/// Refuses an address whose displaced range would overlap the range of a hook in the list.
void refuse_if_hooked(const std::byte *address) {
    const std::uint32_t length = std::max<std::uint32_t>(decodable_length(address, jump_size), 1);
    for(const std::unique_ptr<Hook> &hook : hooks) {
        const std::byte *start = hook->address();
        const std::byte *end = start + std::max<std::size_t>(hook->displaced_bytes().size(), 1);
        if(address == start || (address < end && start < address + length)) {
            throw std::runtime_error("address already hooked");
        }
    }
}

Hook &create_hook(std::byte *address, bool with_result_byte) {
    hooks.push_back(std::make_unique<Hook>(address, with_result_byte));
    return *hooks.back();
}

/// The start of an override or a call replacement: a new hook whose cave opens with a jump or a
/// call (`opcode`) to `function`. Nothing is made for an address already hooked or a function that
/// is empty or not a plain function.
Hook &create_redirecting_hook(std::byte *position, const std::function<void()> &function, std::uint8_t opcode) {
    refuse_if_hooked(position);
    if(!function) {
        throw std::invalid_argument("function must be a valid function");
    }
    const void *const target = plain_function(function, "function must be a plain function");
    Hook &hook = create_hook(position, false);
    hook.cave().write_relative(opcode, target);
    return hook;
}

} // namespace

Hook::Hook(void *address, bool with_result_byte)
    : address_(static_cast<std::byte *>(address)),
      result_byte_(with_result_byte ? std::make_unique<std::byte>(std::byte{0}) : nullptr) {}

Hook::~Hook() = default;

void Hook::hook() {
    if(cave_.empty() || hooked_) {
        return;
    }
    if(displaced_bytes_.size() < jump_size) {
        // release() could not put back what the jump would overwrite.
        throw std::runtime_error("Hook has fewer displaced bytes than its jump needs");
    }
    cave_.enable_execute_access(true);
    // E9, the offset to the cave and 90 up to the end of the displaced range, written at once.
    std::vector<std::byte> patch(displaced_bytes_.size(), Cave::nop);
    patch[0] = std::byte{Cave::jmp_rel32};
    const std::int32_t offset = calculate_32bit_offset(address_ + jump_size, cave_.data());
    std::memcpy(patch.data() + 1, &offset, sizeof(offset));
    write_protected(address_, patch.data(), patch.size());
    hooked_ = true;
}

void Hook::release() {
    if(!hooked_) {
        return;
    }
    write_protected(address_, displaced_bytes_.data(), displaced_bytes_.size());
    hooked_ = false;
}

void Hook::write_function_call(const void *function, bool save_registers, bool store_result) {
    if(store_result && result_byte_ == nullptr) {
        throw std::runtime_error("Hook has no result byte to store a result in");
    }
    if(save_registers) {
        cave_.write(Cave::save_registers);
    }
    cave_.write_relative(Cave::call_rel32, function);
    if(store_result) {
        Cave::emit(cave_, Cave::StoreAl{.address = Cave::address_operand(result_byte_.get())});
    }
    if(save_registers) {
        cave_.write(Cave::restore_registers);
    }
}

std::uint8_t Hook::copy_instructions(const std::byte *position, std::uint8_t &length) {
    length = 0;
    while(length < jump_size) {
        const std::byte *code = position + length;
        const DecodedInstruction instruction = decode_instruction(code);
        std::byte moved[longest_instruction];
        relocate_instruction(code, instruction, reinterpret_cast<std::uintptr_t>(code),
                             reinterpret_cast<std::uintptr_t>(cave_.data() + cave_.size()), moved);
        cave_.write({moved, instruction.length});
        displaced_bytes_.insert(displaced_bytes_.end(), code, code + instruction.length);
        length = static_cast<std::uint8_t>(length + instruction.length);
    }
    return length;
}

std::uint8_t Hook::copy_instructions(const std::byte *position) {
    std::uint8_t length = 0;
    return copy_instructions(position, length);
}

void Hook::write_cave_return_jmp() {
    cave_.write_relative(Cave::jmp_rel32, address_ + displaced_bytes_.size());
}

Hook *hook_function(void *address, std::optional<HookBeforeFunction> function_before,
                    std::optional<std::function<void()>> function_after, bool save_registers) {
    auto *const position = static_cast<std::byte *>(address);
    refuse_if_hooked(position);
    constexpr const char *before_refusal = "function_before must be a plain function";
    const bool before_returns_bool = function_before && function_before->index() == 1;
    const void *before = nullptr;
    if(function_before) {
        before = before_returns_bool ? plain_function(std::get<1>(*function_before), before_refusal)
                                     : plain_function(std::get<0>(*function_before), before_refusal);
    }
    const void *after =
        function_after ? plain_function(*function_after, "function_after must be a plain function") : nullptr;

    Hook &hook = create_hook(position, true);
    if(function_before) {
        if(before == nullptr) {
            throw std::invalid_argument("function_before must be a valid function");
        }
        hook.write_function_call(before, save_registers, before_returns_bool);
    }
    // The skip over the displaced instructions and the after call, taken when the before function
    // returned true. The compare changes the flags before the displaced instructions run.
    Cave::emit(hook.cave(), Cave::CompareByte{.address = Cave::address_operand(hook.result_byte()), .value = 1});
    Cave::emit(hook.cave(), Cave::JumpIfEqualShort{.offset = 0});
    std::byte *const skip = hook.cave().top();

    std::uint8_t skipped = hook.copy_instructions(position);
    if(function_after) {
        if(after == nullptr) {
            throw std::invalid_argument("function_after must be a valid function");
        }
        hook.write_function_call(after, save_registers, false);
        skipped = static_cast<std::uint8_t>(skipped + (save_registers ? saved_call_size : call_size));
    }
    *skip = std::byte{skipped};
    hook.write_cave_return_jmp();
    hook.hook();
    return &hook;
}

Hook *override_function(void *address, std::function<void()> function, void *&trampoline) {
    auto *const position = static_cast<std::byte *>(address);
    Hook &hook = create_redirecting_hook(position, function, Cave::jmp_rel32);
    trampoline = hook.cave().data() + jump_size;
    hook.copy_instructions(position);
    hook.write_cave_return_jmp();
    hook.hook();
    return &hook;
}

Hook *replace_function_call(void *address, std::function<void()> function) {
    auto *const position = static_cast<std::byte *>(address);
    Hook &hook = create_redirecting_hook(position, function, Cave::call_rel32);
    // The call's own bytes become the displaced bytes; the cave keeps only the new call.
    hook.cave().lock();
    try {
        hook.copy_instructions(position);
    }
    catch(...) {
        hook.cave().unlock();
        throw;
    }
    hook.cave().unlock();
    hook.write_cave_return_jmp();
    hook.hook();
    return &hook;
}

} // namespace Vornelt::Memory
