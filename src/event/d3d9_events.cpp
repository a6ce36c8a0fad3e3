// The Direct3D 9 events: raised around the game client's calls of its device's BeginScene, EndScene
// and Reset, from the first game tick on.
#include "event/d3d9_events.hpp"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <vornelt/event/d3d9.hpp>
#include <vornelt/memory/hook.hpp>

#include "event/call_records.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

// Each method has its own records, so the end of an EndScene call can't take the device that a
// BeginScene call left. The "before" calls at the end of the file push, and the "after" calls pop.
CallRecords<IDirect3DDevice9 *> begin_scene_calls;
CallRecords<IDirect3DDevice9 *> end_scene_calls;
// Reset takes two arguments, so one record holds both and the pair stays together.
CallRecords<D3D9DeviceResetEventArgs> device_reset_calls;

/// Hooks the game's call of a device method at the signature's site, with stubs that save what
/// they use themselves. Once per event; nothing on the dedicated server.
void install_d3d9_hook(bool &installed, const char *signature_name, const std::string &event_words, void (*before)(),
                       void (*after)()) {
    // The words complete both texts: "D3D9 end scene" gives "Could not find signature for D3D9 end
    // scene event".
    install_event<void>(installed,
                        {EventSides::client_only, signature_name,
                         "Could not find signature for " + event_words + " event",
                         "Could not hook " + event_words + " event: "},
                        [&](std::byte *site) {
                            // The "before" function returns nothing, unlike the console command
                            // hook's, which returns its cancelled flag: no listener's decision
                            // gets back to the game's call.
                            Memory::hook_function(site, Memory::HookBeforeFunction(std::function<void()>(before)),
                                                  std::function<void()>(after), stubs_keep_registers);
                        });
}

// The type of `args` can't be deduced, so callers name T and pass a braced list: {device} for the
// scene events, {present_parameters, device} for Reset.
template <typename T>
void dispatch_d3d9_event(std::string_view failure_prefix, EventTime time, const decltype(T::args) &args) noexcept {
    run_in_game_hook(failure_prefix, [&] {
        // The event is new for each half of a call, so what a "before" listener sets in its event
        // object doesn't show in the "after" event.
        T event(time, args);
        EventHandler<T>::dispatch(event);
    });
}

} // namespace

// Run by the deferred installer inside the tick's hook, each of the three installers in its own
// guarded call: when one fails, the others still run.
template <>
void EventHandler<D3D9BeginSceneEvent>::init() {
    static bool installed = false;
    install_d3d9_hook(installed, "d3d9_call_begin_scene", "D3D9 begin scene", d3d9_begin_scene_before_event,
                      d3d9_begin_scene_after_event);
}

template <>
void EventHandler<D3D9EndSceneEvent>::init() {
    static bool installed = false;
    install_d3d9_hook(installed, "d3d9_call_end_scene", "D3D9 end scene", d3d9_end_scene_before_event,
                      d3d9_end_scene_after_event);
}

template <>
void EventHandler<D3D9DeviceResetEvent>::init() {
    // Each specialization has a flag of its own, so installing one event doesn't mark another as
    // installed.
    static bool installed = false;
    install_d3d9_hook(installed, "d3d9_call_reset", "D3D9 device reset", d3d9_device_reset_before_event,
                      d3d9_device_reset_after_event);
}

} // namespace Vornelt::Event

using namespace Vornelt::Event;

// The dispatchers raise just the event and leave the call records alone.
void dispatch_d3d9_begin_scene_before_event(IDirect3DDevice9 *device) noexcept {
    dispatch_d3d9_event<D3D9BeginSceneEvent>(VORNELT_LISTENER_FAILURE("D3D9 begin scene"), EVENT_TIME_BEFORE, {device});
}

void dispatch_d3d9_begin_scene_after_event(IDirect3DDevice9 *device) noexcept {
    dispatch_d3d9_event<D3D9BeginSceneEvent>(VORNELT_LISTENER_FAILURE("D3D9 begin scene"), EVENT_TIME_AFTER, {device});
}

void dispatch_d3d9_end_scene_before_event(IDirect3DDevice9 *device) noexcept {
    dispatch_d3d9_event<D3D9EndSceneEvent>(VORNELT_LISTENER_FAILURE("D3D9 end scene"), EVENT_TIME_BEFORE, {device});
}

void dispatch_d3d9_end_scene_after_event(IDirect3DDevice9 *device) noexcept {
    dispatch_d3d9_event<D3D9EndSceneEvent>(VORNELT_LISTENER_FAILURE("D3D9 end scene"), EVENT_TIME_AFTER, {device});
}

void dispatch_d3d9_device_reset_before_event(D3DPRESENT_PARAMETERS *present_parameters,
                                             IDirect3DDevice9 *device) noexcept {
    // Listeners get the game's own pointer: what a "before" listener writes through it is what
    // Reset then reads.
    dispatch_d3d9_event<D3D9DeviceResetEvent>(VORNELT_LISTENER_FAILURE("D3D9 device reset"), EVENT_TIME_BEFORE,
                                              {present_parameters, device});
}

void dispatch_d3d9_device_reset_after_event(D3DPRESENT_PARAMETERS *present_parameters,
                                            IDirect3DDevice9 *device) noexcept {
    // The structure is read as it stands once Reset has returned. Reset's result isn't passed on,
    // so the event doesn't tell whether it succeeded.
    dispatch_d3d9_event<D3D9DeviceResetEvent>(VORNELT_LISTENER_FAILURE("D3D9 device reset"), EVENT_TIME_AFTER,
                                              {present_parameters, device});
}

void d3d9_begin_scene_call_before(IDirect3DDevice9 *device) noexcept {
    // Recorded before any listener runs, so that the "after" half finds the device whatever the
    // listeners do with the event.
    begin_scene_calls.push(device);
    dispatch_d3d9_begin_scene_before_event(device);
}

void d3d9_begin_scene_call_after() noexcept {
    // Tests for a record, not for a null device: without a record no "after" event is raised.
    if(const auto device = begin_scene_calls.pop()) {
        dispatch_d3d9_begin_scene_after_event(*device);
    }
}

void d3d9_end_scene_call_before(IDirect3DDevice9 *device) noexcept {
    end_scene_calls.push(device);
    dispatch_d3d9_end_scene_before_event(device);
}

void d3d9_end_scene_call_after() noexcept {
    // The record is taken off before the listeners run, so it serves one "after" event only.
    if(const auto device = end_scene_calls.pop()) {
        dispatch_d3d9_end_scene_after_event(*device);
    }
}

void d3d9_device_reset_call_before(D3DPRESENT_PARAMETERS *present_parameters, IDirect3DDevice9 *device) noexcept {
    device_reset_calls.push({present_parameters, device});
    dispatch_d3d9_device_reset_before_event(present_parameters, device);
}

void d3d9_device_reset_call_after() noexcept {
    // The parameters and the device come from the same record, so the "after" event names the same
    // two addresses as its "before" event.
    if(const auto call = device_reset_calls.pop()) {
        dispatch_d3d9_device_reset_after_event(call->present_parameters, call->device);
    }
}
