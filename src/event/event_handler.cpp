// The listener registry and dispatch of every event type. The lists and handle counters are
// instantiated here, once, and exported, so that every module shares them.
//
// Each type keeps one list per priority, so that a dispatch walks each priority's own listeners, and
// counts of what a dispatch may call (listener_counts.hpp), so that a priority without any costs it no
// walk. A node keeps its place while others are appended or unlinked, so a walk can go on across calls
// that add or remove listeners.
#include <vornelt/events.hpp>

#include <iterator>

#include "event/listener_counts.hpp"
#include "event/module_listeners.hpp"

namespace Vornelt::Event {

template <typename T>
std::uint32_t EventListener<T>::next_handle = 0;

template <typename T>
std::array<std::list<EventListener<T>>, EventHandler<T>::list_count> EventHandler<T>::listeners;

template <typename T>
ListenerCounts ListenerCountsOf<T>::counts;

namespace {

template <typename T>
using ListenerList = std::list<EventListener<T>>;

template <typename T>
using ListenerLists = std::array<ListenerList<T>, EventHandler<T>::list_count>;

/// The list of the listeners of a value outside the priorities, which no dispatch walks.
constexpr std::size_t outside_the_priorities = EVENT_PRIORITY_HIGHEST + 1;

/// The lists of the priorities in the order in which a dispatch walks them.
constexpr std::size_t dispatch_order[] = {EVENT_PRIORITY_HIGHEST, EVENT_PRIORITY_ABOVE_DEFAULT, EVENT_PRIORITY_DEFAULT,
                                          EVENT_PRIORITY_LOWEST};

/// The place of a priority's list: its own, or the one of the values outside the priorities.
inline std::size_t list_index(EventPriority priority) noexcept {
    const bool known = priority >= EVENT_PRIORITY_LOWEST && priority <= EVENT_PRIORITY_HIGHEST;
    return known ? static_cast<std::size_t>(priority) : outside_the_priorities;
}

/// Whether the listener counts as always called: a listener of one of the four priorities that is no
/// waiting listener.
template <typename T>
bool always_called(const EventListener<T> &listener) noexcept {
    return listener.waiting == nullptr && list_index(listener.priority) != outside_the_priorities;
}

/// Counts a call of a listener for as long as it runs, however it ends: no one destroys a running listener.
class RunningCall {
public:
    explicit RunningCall(std::uint32_t &running) noexcept : running(running) { ++running; }
    ~RunningCall() { --running; }
    RunningCall(const RunningCall &) = delete;
    RunningCall &operator=(const RunningCall &) = delete;

private:
    std::uint32_t &running;
};

/// Destroys the listener at `it`, which no dispatch is calling, and unlinks it; returns the listener after it.
/// Its functions are destroyed while it is still linked, marked and counted as running, so that whatever
/// their destructors do (remove other listeners, or this one again) leaves every node that a walk or this
/// function stands on in place; the successor is taken only afterwards.
template <typename T>
typename ListenerList<T>::iterator destroy_listener(ListenerList<T> &list, typename ListenerList<T>::iterator it) {
    EventListener<T> &listener = *it;
    listener.remove = true;
    {
        const RunningCall pinned(listener.running);
        listener.function.reset();
        listener.const_function.reset();
    }
    if(always_called(listener)) {
        ListenerCounts &counts = ListenerCountsOf<T>::counts;
        counts.always_called[static_cast<std::size_t>(listener.priority)]--;
        counts.callable.fetch_sub(1, std::memory_order_relaxed);
    }
    return list.erase(it);
}

/// Destroys the listener at `it` when no dispatch is calling it, else marks it (the dispatch that called it
/// destroys it once the call has returned); returns the listener after it.
template <typename T>
typename ListenerList<T>::iterator remove_at(ListenerList<T> &list, typename ListenerList<T>::iterator it) {
    if(it->running == 0) {
        return destroy_listener(list, it);
    }
    it->remove = true;
    return std::next(it);
}

/// Whether a walk passes the listener over at its place without calling it: it carries the event on to
/// listeners elsewhere, and nothing waits there. (A marked listener is not idle: a walk destroys it.)
template <typename T>
[[gnu::always_inline]] inline bool idle(const EventListener<T> &listener) noexcept {
    return listener.waiting != nullptr && !listener.remove && listener.waiting->load(std::memory_order_relaxed) == 0;
}

/// Gives the listener the next handle of T, appends it to the list of its priority and returns the handle.
template <typename T>
std::uint32_t append(ListenerLists<T> &lists, EventListener<T> &&listener) {
    const std::uint32_t handle = EventListener<T>::next_handle++;
    listener.handle = handle;
    const bool counted = always_called(listener);
    const EventPriority priority = listener.priority;
    lists[list_index(priority)].push_back(std::move(listener));
    if(counted) {
        ListenerCounts &counts = ListenerCountsOf<T>::counts;
        counts.always_called[static_cast<std::size_t>(priority)]++;
        counts.callable.fetch_add(1, std::memory_order_relaxed);
    }
    return handle;
}

} // namespace

template <typename T>
std::uint32_t EventHandler<T>::add_listener_impl(HMODULE owner, std::function<void(T &)> function,
                                                 EventPriority priority) {
    return append(listeners, EventListener<T>{0, false, priority, std::move(function), std::nullopt, false, owner});
}

template <typename T>
std::uint32_t EventHandler<T>::add_listener_const_impl(HMODULE owner, std::function<void(const T &)> function,
                                                       EventPriority priority) {
    return append(listeners, EventListener<T>{0, true, priority, std::nullopt, std::move(function), false, owner});
}

template <typename T>
void EventHandler<T>::remove_listener(std::uint32_t handle) {
    for(ListenerList<T> &list : listeners) {
        for(auto it = list.begin(); it != list.end(); ++it) {
            if(it->handle == handle) {
                remove_at(list, it);
                return;
            }
        }
    }
}

namespace {

/// Calls the listeners of one priority's list in order (see dispatch).
template <typename T>
[[gnu::noinline]] void walk_listeners(ListenerList<T> &list, T &event) {
    // The successor is taken only once a call has returned, so that listeners appended during the call
    // are reached. A listener that a call removed is gone by then, unless a walk is calling it: this one,
    // whose node stays until the call has returned, or an outer one of a dispatch that the listener
    // raised, which then destroys it.
    auto it = list.begin();
    while(it != list.end()) {
        auto &listener = *it;
        if(listener.remove) {
            // Left marked by a call that ended with an exception, or running in an outer walk.
            it = listener.running == 0 ? destroy_listener(list, it) : std::next(it);
            continue;
        }
        if(idle(listener)) {
            ++it;
            continue;
        }
        {
            const RunningCall call(listener.running);
            if(listener.is_const && listener.const_function.has_value()) {
                (*listener.const_function)(event);
            }
            else if(listener.function.has_value()) {
                (*listener.function)(event);
            }
            else {
                throw std::runtime_error("Event listener is not initialized");
            }
        }
        it = listener.remove && listener.running == 0 ? destroy_listener(list, it) : std::next(it);
    }
}

/// Walks the list of one priority, unless it holds nothing to call: no listener that is always called, and
/// nothing that waits for its waiting listeners (the usual state of the Lua dispatchers). That costs the
/// dispatch two loads and no visit of a node. (A listener that stays marked after a failed call counts
/// as always called until a walk has destroyed it.)
template <typename T>
[[gnu::always_inline]] inline void walk(const ListenerCounts &counts, std::size_t priority, ListenerList<T> &list,
                                        T &event) {
    if(counts.always_called[priority] != 0 || counts.waiting[priority].value() != 0) {
        walk_listeners(list, event);
    }
}

} // namespace

template <typename T>
void EventHandler<T>::dispatch(T &event) {
    if(nothing_to_call<T>()) {
        return;
    }
    // Written out rather than looped, so that each priority's counts are loads of known places.
    static_assert(dispatch_order[0] == EVENT_PRIORITY_HIGHEST && dispatch_order[3] == EVENT_PRIORITY_LOWEST);
    const ListenerCounts &counts = ListenerCountsOf<T>::counts;
    walk(counts, EVENT_PRIORITY_HIGHEST, listeners[EVENT_PRIORITY_HIGHEST], event);
    walk(counts, EVENT_PRIORITY_ABOVE_DEFAULT, listeners[EVENT_PRIORITY_ABOVE_DEFAULT], event);
    walk(counts, EVENT_PRIORITY_DEFAULT, listeners[EVENT_PRIORITY_DEFAULT], event);
    walk(counts, EVENT_PRIORITY_LOWEST, listeners[EVENT_PRIORITY_LOWEST], event);
}

namespace {

/// Reaches the listener lists of T, which only the registry's members may touch otherwise.
template <typename T>
struct Registry : EventHandler<T> {
    static ListenerLists<T> &lists() noexcept { return EventHandler<T>::listeners; }
};

/// Removes the listeners of `owner` from one list, noting those that it had not removed itself.
template <typename T>
void remove_listeners_of(ListenerList<T> &list, HMODULE owner, const char *event_type,
                         std::vector<LeftListener> &left) {
    auto it = list.begin();
    while(it != list.end()) {
        if(it->owner != owner) {
            ++it;
            continue;
        }
        if(!it->remove) {
            left.push_back(LeftListener{event_type, it->handle});
        }
        it = remove_at(list, it);
    }
}

template <typename T>
void remove_listeners_of(HMODULE owner, const char *event_type, std::vector<LeftListener> &left) {
    ListenerLists<T> &lists = Registry<T>::lists();
    for(const std::size_t priority : dispatch_order) {
        remove_listeners_of(lists[priority], owner, event_type, left);
    }
    remove_listeners_of(lists[outside_the_priorities], owner, event_type, left);
}

} // namespace

template <typename T>
std::uint32_t add_waiting_listener(std::function<void(T &)> function, EventPriority priority) {
    EventListener<T> listener{0, false, priority, std::move(function), std::nullopt, false, get_current_module()};
    listener.waiting = &waiting_count<T>(priority).count();
    return append(Registry<T>::lists(), std::move(listener));
}

// Every event type, in the framework's order.
#define VORNELT_FOR_EVERY_EVENT_TYPE(X)                                                                                \
    X(TickEvent)                                                                                                       \
    X(FrameEvent)                                                                                                      \
    X(CameraEvent)                                                                                                     \
    X(ConsoleCommandEvent)                                                                                             \
    X(GameInputEvent)                                                                                                  \
    X(HudHoldForActionMessageEvent)                                                                                    \
    X(MapLoadEvent)                                                                                                    \
    X(MapFileLoadEvent)                                                                                                \
    X(MapFileDataReadEvent)                                                                                            \
    X(NetworkGameChatMessageEvent)                                                                                     \
    X(ObjectDamageEvent)                                                                                               \
    X(RconMessageEvent)                                                                                                \
    X(ServerConnectEvent)                                                                                              \
    X(SoundPlaybackEvent)                                                                                              \
    X(UIRenderEvent)                                                                                                   \
    X(HUDRenderEvent)                                                                                                  \
    X(PostCarnageReportRenderEvent)                                                                                    \
    X(HUDElementBitmapRenderEvent)                                                                                     \
    X(WidgetBackgroundRenderEvent)                                                                                     \
    X(NavPointsRenderEvent)                                                                                            \
    X(D3D9BeginSceneEvent)                                                                                             \
    X(D3D9EndSceneEvent)                                                                                               \
    X(D3D9DeviceResetEvent)

#define VORNELT_INSTANTIATE_EVENT_TYPE(T)                                                                              \
    template struct EventListener<T>;                                                                                  \
    template class EventHandler<T>;                                                                                    \
    template struct ListenerCountsOf<T>;                                                                               \
    template std::uint32_t add_waiting_listener<T>(std::function<void(T &)>, EventPriority);

VORNELT_FOR_EVERY_EVENT_TYPE(VORNELT_INSTANTIATE_EVENT_TYPE)

std::vector<LeftListener> remove_module_listeners(HMODULE owner) {
    std::vector<LeftListener> left;
#define VORNELT_REMOVE_LISTENERS_OF(T) remove_listeners_of<T>(owner, #T, left);
    VORNELT_FOR_EVERY_EVENT_TYPE(VORNELT_REMOVE_LISTENERS_OF)
#undef VORNELT_REMOVE_LISTENERS_OF
    return left;
}

} // namespace Vornelt::Event
