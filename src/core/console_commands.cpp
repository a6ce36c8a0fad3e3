#include "core/console_commands.hpp"

#include <algorithm>
#include <exception>
#include <functional>

#include <vornelt/command.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/code_write.hpp>
#include <vornelt/memory/hook.hpp>
#include <vornelt/memory/signature.hpp>
#include <vornelt/module.hpp>

#include "memory/protected_write.hpp"

bool restore_unknown_command_message_print = false;
void *unknown_command_zelk_hook_override_return = nullptr;

namespace Vornelt {

namespace {

// The game's call of its unknown-command print.
constexpr std::uint32_t print_call_size = 5;

/// Writes back the five bytes of the game's call; the row's pattern runs past them, and those
/// bytes were never changed.
void restore_print_call(const Memory::Signature &print_call) {
    const auto &saved = print_call.saved_bytes();
    Memory::write_protected(print_call.data(), saved.data(), std::min<std::size_t>(saved.size(), print_call_size));
}

/// The first line that runs a command of the registry while the server extension's jump stands at
/// its loader hook site overrides that site, once.
void step_around_zelk_loader() {
    static const Memory::Signature *const loader_hook =
        Memory::get_signature("execute_console_command_zelk_loader_hook");
    static bool attempted = false;
    if(attempted || loader_hook == nullptr || !Memory::already_hooked(loader_hook->data())) {
        return;
    }
    attempted = true;
    try {
        Memory::override_function(loader_hook->data(), std::function<void()>(unknown_command_zelk_hook_override),
                                  unknown_command_zelk_hook_override_return);
    }
    catch(const std::exception &error) {
        logger.error.logger_stream_print_formatted("Could not step around the Zelk console loader hook: {}",
                                                   error.what());
    }
}

} // namespace

void on_console_command(Event::ConsoleCommandEvent &event) {
    static const Memory::Signature *const print_call =
        Memory::get_signature("console_unknown_command_message_print_call");

    if(restore_unknown_command_message_print) {
        if(print_call != nullptr) {
            restore_print_call(*print_call);
        }
        restore_unknown_command_message_print = false;
    }
    if(event.time != Event::EVENT_TIME_BEFORE) {
        return;
    }
    // The cancelled flag is neither read nor set: a line that names a command runs even when an
    // earlier listener cancelled the event.
    if(Command::execute_command_impl(get_vornelt_module(), event.args.command) == COMMAND_RESULT_NOT_FOUND) {
        return; // the game handles the line, its unknown-command message included
    }
    if(print_call != nullptr) {
        Memory::fill_with_nops(print_call->data(), print_call_size);
        restore_unknown_command_message_print = true;
    }
    step_around_zelk_loader();
}

} // namespace Vornelt
