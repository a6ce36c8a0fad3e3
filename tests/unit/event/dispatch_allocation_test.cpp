// A dispatch allocates nothing: it walks the list in place and only frees the nodes it unlinks.
// The allocation functions of this test program count while a dispatch runs (counting_allocator.cpp).
#include <vornelt/engine/game_state.hpp>
#include <vornelt/events.hpp>

#include "event/camera_event.hpp"
#include "event/d3d9_events.hpp"
#include "event/frame_event.hpp"
#include "event/game_input_event.hpp"
#include "event/hud_hold_for_action_message_event.hpp"
#include "event/object_damage_event.hpp"
#include "event/render_events.hpp"

#include <gtest/gtest.h>

#include "counting_allocator.hpp"

#include <array>

namespace {

using namespace Vornelt::Event;

TEST(EventDispatch, AllocatesNothing) {
    int calls = 0;
    std::uint32_t handles[] = {
        // Too large for the function's own storage: a copy of it would allocate.
        EventHandler<TickEvent>::add_listener(
            [&calls, padding = std::array<int, 8>{}](TickEvent &) { calls += 1 + padding[0]; }, EVENT_PRIORITY_HIGHEST),
        EventHandler<TickEvent>::add_listener_const([&calls](const TickEvent &) { ++calls; }, EVENT_PRIORITY_DEFAULT),
        EventHandler<TickEvent>::add_listener([&calls](TickEvent &) { ++calls; }, EVENT_PRIORITY_LOWEST),
    };
    EventHandler<TickEvent>::remove_listener(handles[1]);
    TickEvent event(EVENT_TIME_BEFORE, {});

    int allocations = 0;
    {
        const VorneltTest::AllocationCount counted;
        EventHandler<TickEvent>::dispatch(event);
        EventHandler<TickEvent>::dispatch(event);
        allocations = counted.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(calls, 4);

    for(const auto handle : handles) {
        EventHandler<TickEvent>::remove_listener(handle);
    }
    EventHandler<TickEvent>::dispatch(event);
}

// The game's drawing raises these once per element and per scene: what "before" keeps for "after"
// lives in fixed storage.
TEST(EventDispatch, TheDrawingEventsAreRaisedWithoutAllocating) {
    int calls = 0;
    const auto count = [&calls](const auto &) { ++calls; };
    const std::uint32_t bitmap =
        EventHandler<HUDElementBitmapRenderEvent>::add_listener_const(count, EVENT_PRIORITY_DEFAULT);
    const std::uint32_t widget =
        EventHandler<WidgetBackgroundRenderEvent>::add_listener_const(count, EVENT_PRIORITY_DEFAULT);
    const std::uint32_t ui = EventHandler<UIRenderEvent>::add_listener_const(count, EVENT_PRIORITY_DEFAULT);
    const std::uint32_t scene = EventHandler<D3D9BeginSceneEvent>::add_listener_const(count, EVENT_PRIORITY_DEFAULT);
    const std::uint32_t reset = EventHandler<D3D9DeviceResetEvent>::add_listener_const(count, EVENT_PRIORITY_DEFAULT);
    WidgetRenderVertices quad{};

    int allocations = 0;
    {
        const VorneltTest::AllocationCount counted;
        hud_element_bitmap_render_event_before_dispatcher(&quad, nullptr);
        hud_element_bitmap_render_event_after_dispatcher(&quad);
        widget_background_render_event_before_dispatcher(&quad, nullptr);
        widget_background_render_event_after_dispatcher(&quad, nullptr);
        ui_render_event_before_dispatcher();
        ui_render_event_after_dispatcher();
        d3d9_begin_scene_call_before(nullptr);
        d3d9_begin_scene_call_after();
        d3d9_device_reset_call_before(nullptr, nullptr);
        d3d9_device_reset_call_after();
        allocations = counted.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(calls, 10);

    EventHandler<HUDElementBitmapRenderEvent>::remove_listener(bitmap);
    EventHandler<WidgetBackgroundRenderEvent>::remove_listener(widget);
    EventHandler<UIRenderEvent>::remove_listener(ui);
    EventHandler<D3D9BeginSceneEvent>::remove_listener(scene);
    EventHandler<D3D9DeviceResetEvent>::remove_listener(reset);
}

// The game loop raises these every frame, every input and every hit: their raising functions build the
// event on the stack from what the game passes and allocate nothing either (a HUD piece's text is copied
// into the event, which for the game's short pieces needs no memory of its own).
TEST(EventDispatch, TheGameLoopEventsAreRaisedWithoutAllocating) {
    int calls = 0;
    const auto count = [&calls](const auto &) { ++calls; };
    const std::uint32_t handles[] = {
        EventHandler<FrameEvent>::add_listener_const(count, EVENT_PRIORITY_DEFAULT),
        EventHandler<CameraEvent>::add_listener_const(count, EVENT_PRIORITY_DEFAULT),
        EventHandler<GameInputEvent>::add_listener_const(count, EVENT_PRIORITY_DEFAULT),
        EventHandler<HudHoldForActionMessageEvent>::add_listener_const(count, EVENT_PRIORITY_DEFAULT),
        EventHandler<ObjectDamageEvent>::add_listener_const(count, EVENT_PRIORITY_DEFAULT),
    };
    const Vornelt::Engine::ResourceHandle object{0xE2F40003};
    std::byte damage_record[80] = {};
    wchar_t text[] = L"Hold ";
    wchar_t *text_slot = text;
    std::uint16_t position[2] = {400, 100};
    const HudHoldToActionMessageButton button{};
    // The camera's places are looked up once, on first use.
    Vornelt::Engine::get_camera_data();
    Vornelt::Engine::get_camera_type();

    int allocations = 0;
    {
        const VorneltTest::AllocationCount counted;
        frame_event_before_dispatcher();
        frame_event_after_dispatcher();
        camera_event_before_dispatcher();
        camera_event_after_dispatcher();
        dispatch_input_event_before(1, 30, 1);
        dispatch_input_event_after(1, 30, 1);
        dispatch_hold_for_action_hud_message_before_event(&text_slot, position, 0xFFFFFFFF, 1);
        dispatch_hold_for_action_hud_message_after_event(&text_slot, position, 0xFFFFFFFF, 1);
        dispatch_hold_for_action_hud_message_before_event_button_slice(&text_slot, position, 0xFFFFFFFF, &button);
        dispatch_hold_for_action_hud_message_after_event_button_slice(&text_slot, position, 0xFFFFFFFF, &button);
        dispatch_object_damage_event_before(&object, damage_record);
        dispatch_object_damage_event_after(&object, damage_record);
        allocations = counted.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(calls, 12);
    EXPECT_EQ(text_slot, text) << "the game's own text stays in its slot";

    EventHandler<FrameEvent>::remove_listener(handles[0]);
    EventHandler<CameraEvent>::remove_listener(handles[1]);
    EventHandler<GameInputEvent>::remove_listener(handles[2]);
    EventHandler<HudHoldForActionMessageEvent>::remove_listener(handles[3]);
    EventHandler<ObjectDamageEvent>::remove_listener(handles[4]);
}

} // namespace
