// The debug toggles: one console command per event type that writes every event of that type to the
// log while it is on.
//
// A toggle is defined by a DebugToggleDefinition with static storage and used through DebugToggle:
//
//     void log_tick_event(const TickEvent &event);
//     constexpr DebugToggleDefinition<TickEvent> tick_toggle{"debug_tick_event", "Sets whenever to log tick event.",
//                                                            "debug_tick_event", EVENT_PRIORITY_DEFAULT,
//                                                            log_tick_event};
//     DebugToggle<TickEvent, tick_toggle>::register_command();   // typed as vornelt_debug_tick_event
#pragma once

#include <optional>
#include <string_view>

#include <vornelt/command.hpp>
#include <vornelt/event/event.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>

namespace Vornelt::Event {

/// What sets one toggle apart from the others.
template <typename T>
struct DebugToggleDefinition {
    const char *name;            ///< the command's own name, such as "debug_tick_event"
    const char *help;            ///< its help text
    const char *status_name;     ///< what the status line "<status_name>: true" begins with
    EventPriority priority;      ///< the priority of the logging listener
    void (*log)(const T &event); ///< the logging listener: one debug line per event
};

/// The toggle of `definition`: on exactly while `definition.log` is registered as a const listener of T.
template <typename T, const DebugToggleDefinition<T> &definition>
class DebugToggle {
public:
    DebugToggle() = delete;

    /// The command's function. With one argument, exactly "1" or "true" switches the toggle on (a
    /// listener already there is replaced, so lines are never doubled) and any other text switches
    /// it off; without an argument nothing changes. The status line is written in every case.
    static bool command(int argument_count, const char **arguments) {
        if(argument_count == 1) {
            switch_off();
            const std::string_view value = arguments[0];
            if(value == "1" || value == "true") {
                handle = EventListenerHandle<T>{
                    EventHandler<T>::add_listener_const(definition.log, definition.priority), false};
            }
        }
        logger.info.logger_stream_print_formatted("{}: {}", definition.status_name, on());
        return true;
    }

    static bool on() noexcept { return handle.has_value(); }

    /// Registers the command under the framework: category "debug", parameter text
    /// "[enable: boolean]", 0 or 1 argument, its argument saved and replayed at the next start,
    /// typed in the console, not public.
    static void register_command() {
        Command command(definition.name, "debug", definition.help, "[enable: boolean]", &DebugToggle::command, true, 0,
                        1, true, false);
        command.register_command_impl(get_vornelt_module());
    }

private:
    static void switch_off() {
        if(handle) {
            handle->remove();
            handle.reset();
        }
    }

    static inline std::optional<EventListenerHandle<T>> handle;
};

} // namespace Vornelt::Event
