// The machinery that every event type shares: priorities, times, the event base with cancellation,
// listener registration and removal, and the priority-ordered dispatch.
//
// An event type T derives from EventData<T>, adds its argument record `args` and answers
// `cancellable()` with a constant. The listener lists and the handle counter of every type live in
// vornelt.dll only: `EventHandler<T>` and `EventListener<T>` are instantiated there and imported by
// everyone else, so a listener that a plugin adds is called by the framework's own dispatch.
//
// `add_listener` and `add_listener_const` are compiled into the module that includes this header, so
// every listener is owned by the module that added it: before the framework frees a DLL plugin's
// library, it removes the listeners that the plugin left registered (their code lies in that library).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "../api.hpp"
#include "../module.hpp"

namespace Vornelt::Event {

/// Listener priority; listeners of a higher priority run first. Text forms: "lowest", "default",
/// "above_default", "highest".
enum EventPriority : std::int32_t {
    EVENT_PRIORITY_LOWEST = 0,
    EVENT_PRIORITY_DEFAULT = 1, ///< the priority of most framework listeners
    EVENT_PRIORITY_ABOVE_DEFAULT = 2,
    EVENT_PRIORITY_HIGHEST = 3,
};

/// When an event is raised relative to the game's own code. Text forms: "before", "after".
enum EventTime : std::int32_t {
    EVENT_TIME_BEFORE = 0, ///< ahead of the game's code; a cancellable event may be cancelled now
    EVENT_TIME_AFTER = 1,  ///< once the game's code has run
};

/// "lowest", "default", "above_default" or "highest"; "unknown" for any other value.
VORNELT_API std::string event_priority_to_string(EventPriority priority);

/// The exact, case-sensitive text forms of the priorities; throws std::invalid_argument
/// "Invalid event priority." for any other text.
VORNELT_API EventPriority event_priority_from_string(const std::string &text);

/// "before" or "after"; "unknown" for any other value.
VORNELT_API std::string event_time_to_string(EventTime time);

/// "before" or "after", exactly; throws std::runtime_error "Invalid event time." for any other text.
VORNELT_API EventTime event_time_from_string(const std::string &text);

template <typename T>
class EventHandler;

/// What `EventData<T>::subscribe` hands back: the listener's handle and whether this copy has
/// removed it. A plain value: copies do not share the removed flag.
template <typename T>
struct EventListenerHandle {
    std::uint32_t handle = 0;
    bool removed = false;

    /// Removes the listener the first time; does nothing afterwards.
    void remove() {
        if(!removed) {
            removed = true;
            EventHandler<T>::remove_listener(handle);
        }
    }
};

/// The base of every event type T. An event is built on the stack of the function that raises it,
/// with its time and its arguments, and lives for one dispatch.
template <typename T>
class EventData {
public:
    /// Set by `cancel()`; what a cancellation does to the game is the raising function's business.
    bool cancelled = false;

    /// Before or after the game's own code.
    EventTime time;

    /// Whether events of this type may be cancelled at all; a constant of each type.
    virtual bool cancellable() const = 0;

    /// Cancels the event. Throws std::runtime_error "Event is not cancellable" for a type that is
    /// not cancellable and "Cannot cancel an event after is has been occurred" at the time after.
    void cancel() {
        if(!cancellable()) {
            throw std::runtime_error("Event is not cancellable");
        }
        if(time == EVENT_TIME_AFTER) {
            throw std::runtime_error("Cannot cancel an event after is has been occurred");
        }
        cancelled = true;
    }

    /// Adds a (non-const) listener of T at the given priority, owned by the calling module.
    static EventListenerHandle<T> subscribe(std::function<void(T &)> function, EventPriority priority) {
        return EventListenerHandle<T>{EventHandler<T>::add_listener(std::move(function), priority), false};
    }

protected:
    explicit EventData(EventTime time) noexcept : time(time) {}
    EventData(const EventData &) = default;
    EventData &operator=(const EventData &) = default;
    // Events are never deleted through their base, so the destructor is not virtual.
    ~EventData() = default;
};

/// One registered listener of T.
template <typename T>
struct EventListener {
    /// Unique among the listeners of T: handles come from `next_handle` and are never reused
    /// (after 2^32 registrations the counter wraps).
    std::uint32_t handle;

    /// True for a listener added with `add_listener_const`.
    bool is_const;

    EventPriority priority;
    std::optional<std::function<void(T &)>> function;
    std::optional<std::function<void(const T &)>> const_function;

    /// Marks a listener that is never called again. A listener is destroyed as soon as it is removed,
    /// unless a dispatch is calling it: then it is marked, and destroyed once its call has returned.
    bool remove;

    /// The module that added the listener: the framework, a DLL plugin or any other module.
    HMODULE owner = nullptr;

    /// How many dispatches are calling the listener right now (a listener may raise T again).
    std::uint32_t running = 0;

    /// Set only for the framework's own listeners that carry T on to listeners elsewhere (its Lua
    /// dispatchers): while the count it points to is 0, nothing waits for what it carries, and a
    /// dispatch passes the listener over at its place without calling it. Null for every other
    /// listener, which is always called.
    const std::atomic<std::uint32_t> *waiting = nullptr;

    /// The handle the next listener of T gets; 0 at load.
    VORNELT_API static std::uint32_t next_handle;
};

/// The listener registry of event type T. Every member is static: there is one list per type.
template <typename T>
class EventHandler {
public:
    EventHandler() = delete;

    /// Appends a listener that may change the event, owned by the calling module; returns its handle.
    static std::uint32_t add_listener(std::function<void(T &)> function, EventPriority priority) {
        return add_listener_impl(get_current_module(), std::move(function), priority);
    }

    /// Appends a listener that reads the event only, owned by the calling module; returns its handle.
    static std::uint32_t add_listener_const(std::function<void(const T &)> function, EventPriority priority) {
        return add_listener_const_impl(get_current_module(), std::move(function), priority);
    }

    /// Appends a listener that may change the event, owned by `owner`; returns its handle.
    VORNELT_API static std::uint32_t add_listener_impl(HMODULE owner, std::function<void(T &)> function,
                                                       EventPriority priority);

    /// Appends a listener that reads the event only, owned by `owner`; returns its handle.
    VORNELT_API static std::uint32_t add_listener_const_impl(HMODULE owner, std::function<void(const T &)> function,
                                                             EventPriority priority);

    /// Removes the listener with that handle, so that it is never called again, and destroys it at once;
    /// a listener that a dispatch is calling (the caller itself, for instance) is destroyed once that call
    /// has returned. Safe inside a listener. An unknown handle changes nothing.
    VORNELT_API static void remove_listener(std::uint32_t handle);

    /// Calls the listeners from the highest priority to the lowest and, within a priority, in the
    /// order in which they were added. A listener added during the dispatch is called in it when its
    /// priority is the one being walked or a lower one. Every listener runs whether or not an
    /// earlier one cancelled the event. An exception thrown by a listener ends the dispatch and
    /// reaches the caller. A priority without a listener to call costs the dispatch no walk, and an
    /// event without any costs it one load.
    VORNELT_API static void dispatch(T &event);

    /// Installs the game hooks that raise T; once per process. Each event type defines its own.
    VORNELT_API static void init();

    /// The number of listener lists: one for each priority and one for the values outside them.
    static constexpr std::size_t list_count = EVENT_PRIORITY_HIGHEST + 2;

protected:
    /// The listeners of T, which the lists own: listeners[p] holds those of priority p in the order in
    /// which they were added, and the last list those of a value outside the priorities, which are kept
    /// but never called. A walk of one priority visits its own listeners only.
    VORNELT_API static std::array<std::list<EventListener<T>>, list_count> listeners;
};

} // namespace Vornelt::Event

/// Declares, after the definition of event type T, that its listener lists and handle counter are
/// those of vornelt.dll, and that its hook installation is defined by the framework. `EventHandler<T>`
/// is not declared an external instantiation: its inline members must be compiled into each module,
/// so that `add_listener` names the module that calls it.
#define VORNELT_DECLARE_EVENT_TYPE(T)                                                                                  \
    namespace Vornelt::Event {                                                                                         \
    template <>                                                                                                        \
    VORNELT_API void EventHandler<T>::init();                                                                          \
    extern template struct EventListener<T>;                                                                           \
    }
