// The Direct3D 9 events: the game client's calls of its device's BeginScene, EndScene and Reset.
// None is cancellable. The pointers are the game's own objects; the "after" event of a call carries
// the same pointers as its "before" event. Client only, from the first game tick on.
#pragma once

#include <d3d9.h>

#include "event.hpp"

namespace Vornelt::Event {

struct D3D9BeginSceneEventArgs {
    IDirect3DDevice9 *device;
};

class D3D9BeginSceneEvent final : public EventData<D3D9BeginSceneEvent> {
public:
    D3D9BeginSceneEventArgs args;

    D3D9BeginSceneEvent(EventTime time, D3D9BeginSceneEventArgs args) noexcept : EventData(time), args(args) {}

    bool cancellable() const override { return false; }
};

struct D3D9EndSceneEventArgs {
    IDirect3DDevice9 *device;
};

class D3D9EndSceneEvent final : public EventData<D3D9EndSceneEvent> {
public:
    D3D9EndSceneEventArgs args;

    D3D9EndSceneEvent(EventTime time, D3D9EndSceneEventArgs args) noexcept : EventData(time), args(args) {}

    bool cancellable() const override { return false; }
};

struct D3D9DeviceResetEventArgs {
    /// What the game passes to Reset: a "before" listener may change it; at the time after it holds
    /// what Reset left in it.
    D3DPRESENT_PARAMETERS *present_parameters;

    IDirect3DDevice9 *device;
};

class D3D9DeviceResetEvent final : public EventData<D3D9DeviceResetEvent> {
public:
    D3D9DeviceResetEventArgs args;

    D3D9DeviceResetEvent(EventTime time, D3D9DeviceResetEventArgs args) noexcept : EventData(time), args(args) {}

    bool cancellable() const override { return false; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(D3D9BeginSceneEvent)
VORNELT_DECLARE_EVENT_TYPE(D3D9EndSceneEvent)
VORNELT_DECLARE_EVENT_TYPE(D3D9DeviceResetEvent)
