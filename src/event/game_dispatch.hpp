// Running the framework's work inside a hook of the game's code.
#pragma once

#include <exception>
#include <string_view>

#include <vornelt/event/event.hpp>

#include "event/listener_counts.hpp"

/// The prefix of a listener's failure while an event raised by a game hook is dispatched.
#define VORNELT_LISTENER_FAILURE(event_words) "A listener of the " event_words " event failed: "

namespace Vornelt::Event {

/// Writes `prefix` followed by `text` to the error stream; never throws.
void log_hook_failure(std::string_view prefix, const char *text) noexcept;

/// Runs `work` inside a hook of the game's code. The game's own frames lie between the hook and
/// anything further up, and an exception cannot pass through them: whatever `work` throws ends it
/// here and is logged as `failure_prefix` followed by its text, and the game goes on.
template <typename Work>
void run_in_game_hook(std::string_view failure_prefix, Work &&work) noexcept {
    try {
        work();
    }
    catch(const std::exception &error) {
        log_hook_failure(failure_prefix, error.what());
    }
    catch(...) {
        log_hook_failure(failure_prefix, "an exception of unknown type");
    }
}

/// Dispatches `event` of type T inside a hook of the game's code (see run_in_game_hook) and returns
/// whether it was cancelled: as the listeners that ran left it, also when a later one failed. Where no
/// listener would be called, nothing is called: the hooks of the game's busiest code raise events that
/// mostly nobody listens to.
template <typename T>
bool dispatch_in_game_hook(std::string_view failure_prefix, T &event) noexcept {
    if(nothing_to_call<T>()) {
        return event.cancelled;
    }
    run_in_game_hook(failure_prefix, [&] { EventHandler<T>::dispatch(event); });
    return event.cancelled;
}

} // namespace Vornelt::Event
