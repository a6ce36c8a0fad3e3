// The listener registry and dispatch of every event type. The lists and handle counters are
// instantiated here, once, and exported, so that every module shares them.
#include <vornelt/events.hpp>

#include <iterator>

namespace Vornelt::Event {

template <typename T>
std::uint32_t EventListener<T>::next_handle = 0;

template <typename T>
std::list<EventListener<T>> EventHandler<T>::listeners;

template <typename T>
std::uint32_t EventHandler<T>::dispatch_depth = 0;

template <typename T>
std::uint32_t EventHandler<T>::add_listener(std::function<void(T &)> function, EventPriority priority) {
    const std::uint32_t handle = EventListener<T>::next_handle++;
    listeners.push_back(EventListener<T>{handle, false, priority, std::move(function), std::nullopt, false});
    return handle;
}

template <typename T>
std::uint32_t EventHandler<T>::add_listener_const(std::function<void(const T &)> function, EventPriority priority) {
    const std::uint32_t handle = EventListener<T>::next_handle++;
    listeners.push_back(EventListener<T>{handle, true, priority, std::nullopt, std::move(function), false});
    return handle;
}

template <typename T>
void EventHandler<T>::remove_listener(std::uint32_t handle) {
    for(auto &listener : listeners) {
        if(listener.handle == handle) {
            listener.remove = true;
            return;
        }
    }
}

namespace {

/// Counts a running dispatch for as long as it runs, however it ends.
class DispatchDepth {
public:
    explicit DispatchDepth(std::uint32_t &depth) noexcept : depth(depth) { ++depth; }
    ~DispatchDepth() { --depth; }
    DispatchDepth(const DispatchDepth &) = delete;
    DispatchDepth &operator=(const DispatchDepth &) = delete;

    bool outermost() const noexcept { return depth == 1; }

private:
    std::uint32_t &depth;
};

constexpr EventPriority dispatch_order[] = {EVENT_PRIORITY_HIGHEST, EVENT_PRIORITY_ABOVE_DEFAULT,
                                            EVENT_PRIORITY_DEFAULT, EVENT_PRIORITY_LOWEST};

} // namespace

template <typename T>
void EventHandler<T>::dispatch(T &event) {
    const DispatchDepth depth(dispatch_depth);
    for(const EventPriority priority : dispatch_order) {
        // The successor is taken only once a call has returned, so that listeners appended during
        // the call are reached. A listener that raises T again starts an inner dispatch; only this
        // walk, the outermost, unlinks marked listeners, so no walk is left on a freed node.
        auto it = listeners.begin();
        while(it != listeners.end()) {
            auto &listener = *it;
            if(listener.priority != priority) {
                ++it;
                continue;
            }
            if(listener.remove) {
                it = depth.outermost() ? listeners.erase(it) : std::next(it);
                continue;
            }
            if(listener.is_const && listener.const_function.has_value()) {
                (*listener.const_function)(event);
            }
            else if(listener.function.has_value()) {
                (*listener.function)(event);
            }
            else {
                throw std::runtime_error("Event listener is not initialized");
            }
            ++it;
        }
    }
}

#define VORNELT_INSTANTIATE_EVENT_TYPE(T)                                                                              \
    template struct EventListener<T>;                                                                                  \
    template class EventHandler<T>;

VORNELT_INSTANTIATE_EVENT_TYPE(TickEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(FrameEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(CameraEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(ConsoleCommandEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(GameInputEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(HudHoldForActionMessageEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(MapLoadEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(MapFileLoadEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(MapFileDataReadEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(NetworkGameChatMessageEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(ObjectDamageEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(RconMessageEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(ServerConnectEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(SoundPlaybackEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(UIRenderEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(HUDRenderEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(PostCarnageReportRenderEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(HUDElementBitmapRenderEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(WidgetBackgroundRenderEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(NavPointsRenderEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(D3D9BeginSceneEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(D3D9EndSceneEvent)
VORNELT_INSTANTIATE_EVENT_TYPE(D3D9DeviceResetEvent)

} // namespace Vornelt::Event
