// The listener registry and dispatch of every event type. The lists and handle counters are
// instantiated here, once, and exported, so that every module shares them.
#include <vornelt/events.hpp>

#include <iterator>

#include "event/module_listeners.hpp"

namespace Vornelt::Event {

template <typename T>
std::uint32_t EventListener<T>::next_handle = 0;

template <typename T>
std::list<EventListener<T>> EventHandler<T>::listeners;

namespace {

template <typename T>
using ListenerList = std::list<EventListener<T>>;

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

constexpr EventPriority dispatch_order[] = {EVENT_PRIORITY_HIGHEST, EVENT_PRIORITY_ABOVE_DEFAULT,
                                            EVENT_PRIORITY_DEFAULT, EVENT_PRIORITY_LOWEST};

} // namespace

template <typename T>
std::uint32_t EventHandler<T>::add_listener_impl(HMODULE owner, std::function<void(T &)> function,
                                                 EventPriority priority) {
    const std::uint32_t handle = EventListener<T>::next_handle++;
    listeners.push_back(EventListener<T>{handle, false, priority, std::move(function), std::nullopt, false, owner});
    return handle;
}

template <typename T>
std::uint32_t EventHandler<T>::add_listener_const_impl(HMODULE owner, std::function<void(const T &)> function,
                                                       EventPriority priority) {
    const std::uint32_t handle = EventListener<T>::next_handle++;
    listeners.push_back(EventListener<T>{handle, true, priority, std::nullopt, std::move(function), false, owner});
    return handle;
}

template <typename T>
void EventHandler<T>::remove_listener(std::uint32_t handle) {
    for(auto it = listeners.begin(); it != listeners.end(); ++it) {
        if(it->handle == handle) {
            remove_at(listeners, it);
            return;
        }
    }
}

template <typename T>
void EventHandler<T>::dispatch(T &event) {
    for(const EventPriority priority : dispatch_order) {
        // The successor is taken only once a call has returned, so that listeners appended during the
        // call are reached. A listener that a call removed is gone by then, unless a walk is calling it:
        // this one, whose node stays until the call has returned, or an outer one of a dispatch that the
        // listener raised, which then destroys it.
        auto it = listeners.begin();
        while(it != listeners.end()) {
            auto &listener = *it;
            if(listener.priority != priority) {
                ++it;
                continue;
            }
            if(listener.remove) {
                // Left marked by a call that ended with an exception, or running in an outer walk.
                it = listener.running == 0 ? destroy_listener(listeners, it) : std::next(it);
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
            it = listener.remove && listener.running == 0 ? destroy_listener(listeners, it) : std::next(it);
        }
    }
}

namespace {

/// Reaches the listener list of T, which only the registry's members may touch otherwise.
template <typename T>
struct Registry : EventHandler<T> {
    static ListenerList<T> &list() noexcept { return EventHandler<T>::listeners; }
};

template <typename T>
void remove_listeners_of(HMODULE owner, const char *event_type, std::vector<LeftListener> &left) {
    ListenerList<T> &list = Registry<T>::list();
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

} // namespace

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
    template class EventHandler<T>;

VORNELT_FOR_EVERY_EVENT_TYPE(VORNELT_INSTANTIATE_EVENT_TYPE)

std::vector<LeftListener> remove_module_listeners(HMODULE owner) {
    std::vector<LeftListener> left;
#define VORNELT_REMOVE_LISTENERS_OF(T) remove_listeners_of<T>(owner, #T, left);
    VORNELT_FOR_EVERY_EVENT_TYPE(VORNELT_REMOVE_LISTENERS_OF)
#undef VORNELT_REMOVE_LISTENERS_OF
    return left;
}

} // namespace Vornelt::Event
