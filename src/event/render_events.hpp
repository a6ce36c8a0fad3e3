// The render events' raising functions, their hook stubs and their debug toggles.
#pragma once

#include <vornelt/api.hpp>
#include <vornelt/event/render.hpp>

// Every "before" dispatcher returns whether its event was cancelled, which skips the game code that
// the hook displaced and the "after". The stubs (hand-written) are entered from caves that saved the
// flags and all registers, so that the game's stack at the hook begins 0x28 bytes above the stub's
// stack pointer.

/// The user interface: its stub calls the dispatcher and hands on its result.
VORNELT_C_API bool ui_render_event_before_dispatcher_asm();
VORNELT_C_API bool ui_render_event_before_dispatcher() noexcept;
VORNELT_C_API void ui_render_event_after_dispatcher() noexcept;

/// Each HUD element bitmap: the "before" stub passes the game's top stack word (the screen quad) and
/// ECX (the bitmap data), the "after" stub the top stack word; the "after" event carries the bitmap
/// data that the "before" of the same drawing took.
VORNELT_C_API bool hud_element_bitmap_render_event_before_dispatcher_asm();
VORNELT_C_API void hud_element_bitmap_render_event_after_dispatcher_asm();
VORNELT_C_API bool
hud_element_bitmap_render_event_before_dispatcher(Vornelt::Event::WidgetRenderVertices *vertices,
                                                  Vornelt::Engine::TagDefinitions::BitmapData *bitmap_data) noexcept;
VORNELT_C_API void
hud_element_bitmap_render_event_after_dispatcher(Vornelt::Event::WidgetRenderVertices *vertices) noexcept;

/// Each widget background: both stubs pass the game's stack words at +0 (the screen quad) and +8
/// (the widget).
VORNELT_C_API bool widget_background_render_event_before_dispatcher_asm();
VORNELT_C_API void widget_background_render_event_after_dispatcher_asm();
VORNELT_C_API bool widget_background_render_event_before_dispatcher(Vornelt::Event::WidgetRenderVertices *vertices,
                                                                    Vornelt::Engine::Widget *widget) noexcept;
VORNELT_C_API void widget_background_render_event_after_dispatcher(Vornelt::Event::WidgetRenderVertices *vertices,
                                                                   Vornelt::Engine::Widget *widget) noexcept;

namespace Vornelt::Event {

/// The HUD, the post-carnage report and the navigation points, called by their caves directly.
bool hud_render_event_before_dispatcher() noexcept;
void hud_render_event_after_dispatcher() noexcept;
bool post_carnage_report_render_event_before_dispatcher() noexcept;
void post_carnage_report_render_event_after_dispatcher() noexcept;
bool navpoints_render_event_before_dispatcher() noexcept;
void navpoints_render_event_after_dispatcher() noexcept;

/// `debug_hud_element_bitmap_render_event [enable]` and `debug_widget_background_render_event
/// [enable]`: log every event of their type while they are on.
bool debug_hud_element_bitmap_render_event(int argument_count, const char **arguments);
bool debug_widget_background_render_event(int argument_count, const char **arguments);

} // namespace Vornelt::Event
