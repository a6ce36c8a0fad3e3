// The render events: stages of the game client's drawing that listeners watch, change or suppress.
// All are cancellable: a stage cancelled "before" skips the game code that its hook displaced, and
// no "after" follows. Client only.
#pragma once

#include "../engine/types.hpp"
#include "../engine/user_interface.hpp"
#include "event.hpp"

namespace Vornelt::Engine::TagDefinitions {
struct BitmapData;
} // namespace Vornelt::Engine::TagDefinitions

namespace Vornelt::Event {

/// The game's user interface.
class UIRenderEvent final : public EventData<UIRenderEvent> {
public:
    explicit UIRenderEvent(EventTime time) noexcept : EventData(time) {}

    bool cancellable() const override { return true; }
};

/// The HUD.
class HUDRenderEvent final : public EventData<HUDRenderEvent> {
public:
    explicit HUDRenderEvent(EventTime time) noexcept : EventData(time) {}

    bool cancellable() const override { return true; }
};

/// The post-carnage report.
class PostCarnageReportRenderEvent final : public EventData<PostCarnageReportRenderEvent> {
public:
    explicit PostCarnageReportRenderEvent(EventTime time) noexcept : EventData(time) {}

    bool cancellable() const override { return true; }
};

/// The navigation points.
class NavPointsRenderEvent final : public EventData<NavPointsRenderEvent> {
public:
    explicit NavPointsRenderEvent(EventTime time) noexcept : EventData(time) {}

    bool cancellable() const override { return true; }
};

/// Both point into the game's memory: writing through them changes what the game draws next,
/// changing the pointers themselves changes nothing.
struct HUDElementBitmapRenderEventArgs {
    /// The bitmap tag's bitmap element being drawn.
    Engine::TagDefinitions::BitmapData *bitmap_data;

    WidgetRenderVertices *vertices;
};

/// Each HUD element bitmap.
class HUDElementBitmapRenderEvent final : public EventData<HUDElementBitmapRenderEvent> {
public:
    HUDElementBitmapRenderEventArgs args;

    HUDElementBitmapRenderEvent(EventTime time, HUDElementBitmapRenderEventArgs args) noexcept
        : EventData(time), args(args) {}

    bool cancellable() const override { return true; }
};

/// Both point into the game's memory, as for the HUD element bitmap.
struct WidgetBackgroundRenderEventArgs {
    Engine::Widget *widget;
    WidgetRenderVertices *vertices;
};

/// Each widget background.
class WidgetBackgroundRenderEvent final : public EventData<WidgetBackgroundRenderEvent> {
public:
    WidgetBackgroundRenderEventArgs args;

    WidgetBackgroundRenderEvent(EventTime time, WidgetBackgroundRenderEventArgs args) noexcept
        : EventData(time), args(args) {}

    bool cancellable() const override { return true; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(UIRenderEvent)
VORNELT_DECLARE_EVENT_TYPE(HUDRenderEvent)
VORNELT_DECLARE_EVENT_TYPE(PostCarnageReportRenderEvent)
VORNELT_DECLARE_EVENT_TYPE(NavPointsRenderEvent)
VORNELT_DECLARE_EVENT_TYPE(HUDElementBitmapRenderEvent)
VORNELT_DECLARE_EVENT_TYPE(WidgetBackgroundRenderEvent)
