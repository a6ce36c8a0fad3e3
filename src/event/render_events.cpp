// The render events: stages of the game client's drawing. The user interface, the HUD and the
// post-carnage report are hooked at the game's calls of their drawing at start-up; the navigation
// points, HUD element bitmaps and widget backgrounds inside their drawing routines, on the first tick.
#include "event/render_events.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>

#include <vornelt/event/tick.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/code_write.hpp>
#include <vornelt/memory/hook.hpp>
#include <vornelt/memory/signature.hpp>

#include "core/side.hpp"
#include "event/call_records.hpp"
#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

namespace Vornelt::Event {

namespace {

using BitmapData = Engine::TagDefinitions::BitmapData;

CallRecords<BitmapData *> hud_element_bitmap_calls;

/// A render hook: where it goes and what its caves call.
struct RenderHook {
    const char *signature;                ///< the game's call of the stage's drawing
    const char *missing_signature_error;  ///< the error when the signature is absent
    std::ptrdiff_t distance_into_routine; ///< for a hook inside the routine that the site calls: how far in
    bool (*before)();
    void (*after)();
};

/// Hooks `place` with the stage's calls: registers saved, a cancelled "before" skipping the displaced
/// game code and the "after". The hook's own errors pass unchanged.
void hook_render_stage(const RenderHook &hook, std::byte *place) {
    Memory::hook_function(place, Memory::HookBeforeFunction(std::function<bool()>(hook.before)),
                          std::function<void()>(hook.after), cave_keeps_registers);
}

/// The signature's site, looked up at every call.
std::byte *render_site(const RenderHook &hook) {
    return required_location(hook.signature, hook.missing_signature_error);
}

/// The installer of a stage hooked at the game's call of its drawing, at start-up.
void install_at_start_up(bool &installed, const RenderHook &hook) {
    if(!install_once(installed) || get_vornelt_side() != side_client) {
        return;
    }
    hook_render_stage(hook, render_site(hook));
}

/// A stage hooked inside its drawing routine, on the game's first tick, by a tick listener that
/// removes itself. A failure is logged with its text and leaves the event off; nothing of it reaches
/// the game's tick.
template <const RenderHook &hook>
class FirstTickInstaller {
public:
    FirstTickInstaller() = delete;

    static void add() { handle = {EventHandler<TickEvent>::add_listener(install, EVENT_PRIORITY_DEFAULT), false}; }

private:
    static void install(TickEvent &) {
        run_in_game_hook("", [] {
            std::byte *site = render_site(hook);
            // The routine that the site calls; the site's own first byte is not looked at.
            auto *routine = static_cast<std::byte *>(
                Memory::follow_32bit_offset(reinterpret_cast<const std::uint32_t *>(site + 1)));
            hook_render_stage(hook, routine + hook.distance_into_routine);
        });
        handle.remove();
    }

    static inline EventListenerHandle<TickEvent> handle{};
};

/// The installer of a stage hooked inside its drawing routine: at start-up, its first-tick listener.
/// Whether it was added (once, on the client).
template <const RenderHook &hook>
bool install_on_first_tick(bool &installed) {
    if(!install_once(installed) || get_vornelt_side() != side_client) {
        return false;
    }
    FirstTickInstaller<hook>::add();
    return true;
}

/// Raises a stage's event with the time "before"; whether it was cancelled.
template <typename T, typename... Arguments>
bool raise_before(std::string_view failure_prefix, Arguments... arguments) noexcept {
    T event(EVENT_TIME_BEFORE, arguments...);
    return dispatch_in_game_hook(failure_prefix, event);
}

template <typename T, typename... Arguments>
void raise_after(std::string_view failure_prefix, Arguments... arguments) noexcept {
    T event(EVENT_TIME_AFTER, arguments...);
    dispatch_in_game_hook(failure_prefix, event);
}

std::uintptr_t address_number(const void *address) {
    return reinterpret_cast<std::uintptr_t>(address);
}

void log_hud_element_bitmap_render_event(const HUDElementBitmapRenderEvent &event) {
    logger.debug.logger_stream_print_formatted("HUD element bitmap render event ({}): bitmap data: {}, vertices: {}",
                                               event_time_to_string(event.time), address_number(event.args.bitmap_data),
                                               address_number(event.args.vertices));
}

void log_widget_background_render_event(const WidgetBackgroundRenderEvent &event) {
    logger.debug.logger_stream_print_formatted("Widget background render event ({}): widget: {}",
                                               event_time_to_string(event.time), address_number(event.args.widget));
}

constexpr DebugToggleDefinition<HUDElementBitmapRenderEvent> hud_element_bitmap_toggle{
    "debug_hud_element_bitmap_render_event", "Sets whenever to log HUD element bitmap render event.",
    "debug_hud_element_bitmap_render_event", EVENT_PRIORITY_DEFAULT, log_hud_element_bitmap_render_event};
using HUDElementBitmapToggle = DebugToggle<HUDElementBitmapRenderEvent, hud_element_bitmap_toggle>;

constexpr DebugToggleDefinition<WidgetBackgroundRenderEvent> widget_background_toggle{
    "debug_widget_background_render_event", "Sets whenever to log widget background render event.",
    "debug_widget_background_render_event", EVENT_PRIORITY_DEFAULT, log_widget_background_render_event};
using WidgetBackgroundToggle = DebugToggle<WidgetBackgroundRenderEvent, widget_background_toggle>;

constexpr RenderHook ui_hook{"render_ui_function_call", "Could not find signature for UI render event", 0,
                             ui_render_event_before_dispatcher_asm, ui_render_event_after_dispatcher};
constexpr RenderHook hud_hook{"render_hud_function_call", "Could not find signature for HUD render event", 0,
                              hud_render_event_before_dispatcher, hud_render_event_after_dispatcher};
constexpr RenderHook post_carnage_report_hook{
    "render_post_carnage_report_call", "Could not find signature for post carnage report render event", 0,
    post_carnage_report_render_event_before_dispatcher, post_carnage_report_render_event_after_dispatcher};
constexpr RenderHook navpoints_hook{"render_navpoint_function_call",
                                    "Could not find signature for navpoints render event", 9,
                                    navpoints_render_event_before_dispatcher, navpoints_render_event_after_dispatcher};
constexpr RenderHook hud_element_bitmap_hook{
    "render_hud_element_bitmap_function_call", "Could not find signature for HUD element bitmap render event", 5,
    hud_element_bitmap_render_event_before_dispatcher_asm, hud_element_bitmap_render_event_after_dispatcher_asm};
constexpr RenderHook widget_background_hook{
    "render_widget_background_function_call", "Could not find signature for widget background render event", 5,
    widget_background_render_event_before_dispatcher_asm, widget_background_render_event_after_dispatcher_asm};

} // namespace

bool hud_render_event_before_dispatcher() noexcept {
    return raise_before<HUDRenderEvent>(VORNELT_LISTENER_FAILURE("HUD render"));
}

void hud_render_event_after_dispatcher() noexcept {
    raise_after<HUDRenderEvent>(VORNELT_LISTENER_FAILURE("HUD render"));
}

bool post_carnage_report_render_event_before_dispatcher() noexcept {
    return raise_before<PostCarnageReportRenderEvent>(VORNELT_LISTENER_FAILURE("post carnage report render"));
}

void post_carnage_report_render_event_after_dispatcher() noexcept {
    raise_after<PostCarnageReportRenderEvent>(VORNELT_LISTENER_FAILURE("post carnage report render"));
}

bool navpoints_render_event_before_dispatcher() noexcept {
    return raise_before<NavPointsRenderEvent>(VORNELT_LISTENER_FAILURE("navpoints render"));
}

void navpoints_render_event_after_dispatcher() noexcept {
    raise_after<NavPointsRenderEvent>(VORNELT_LISTENER_FAILURE("navpoints render"));
}

bool debug_hud_element_bitmap_render_event(int argument_count, const char **arguments) {
    return HUDElementBitmapToggle::command(argument_count, arguments);
}

bool debug_widget_background_render_event(int argument_count, const char **arguments) {
    return WidgetBackgroundToggle::command(argument_count, arguments);
}

template <>
void EventHandler<UIRenderEvent>::init() {
    static bool installed = false;
    install_at_start_up(installed, ui_hook);
}

template <>
void EventHandler<HUDRenderEvent>::init() {
    static bool installed = false;
    install_at_start_up(installed, hud_hook);
}

template <>
void EventHandler<PostCarnageReportRenderEvent>::init() {
    static bool installed = false;
    install_at_start_up(installed, post_carnage_report_hook);
}

template <>
void EventHandler<HUDElementBitmapRenderEvent>::init() {
    static bool installed = false;
    if(install_on_first_tick<hud_element_bitmap_hook>(installed)) {
        HUDElementBitmapToggle::register_command();
    }
}

template <>
void EventHandler<WidgetBackgroundRenderEvent>::init() {
    static bool installed = false;
    if(install_on_first_tick<widget_background_hook>(installed)) {
        WidgetBackgroundToggle::register_command();
    }
}

template <>
void EventHandler<NavPointsRenderEvent>::init() {
    static bool installed = false;
    install_on_first_tick<navpoints_hook>(installed);
}

} // namespace Vornelt::Event

using namespace Vornelt::Event;

bool ui_render_event_before_dispatcher() noexcept {
    return raise_before<UIRenderEvent>(VORNELT_LISTENER_FAILURE("UI render"));
}

void ui_render_event_after_dispatcher() noexcept {
    raise_after<UIRenderEvent>(VORNELT_LISTENER_FAILURE("UI render"));
}

bool hud_element_bitmap_render_event_before_dispatcher(WidgetRenderVertices *vertices,
                                                       BitmapData *bitmap_data) noexcept {
    hud_element_bitmap_calls.push(bitmap_data);
    const bool cancelled = raise_before<HUDElementBitmapRenderEvent>(
        VORNELT_LISTENER_FAILURE("HUD element bitmap render"), HUDElementBitmapRenderEventArgs{bitmap_data, vertices});
    if(cancelled) {
        hud_element_bitmap_calls.pop(); // no "after" follows
    }
    return cancelled;
}

void hud_element_bitmap_render_event_after_dispatcher(WidgetRenderVertices *vertices) noexcept {
    if(const auto bitmap_data = hud_element_bitmap_calls.pop()) {
        raise_after<HUDElementBitmapRenderEvent>(VORNELT_LISTENER_FAILURE("HUD element bitmap render"),
                                                 HUDElementBitmapRenderEventArgs{*bitmap_data, vertices});
    }
}

bool widget_background_render_event_before_dispatcher(WidgetRenderVertices *vertices,
                                                      Vornelt::Engine::Widget *widget) noexcept {
    return raise_before<WidgetBackgroundRenderEvent>(VORNELT_LISTENER_FAILURE("widget background render"),
                                                     WidgetBackgroundRenderEventArgs{widget, vertices});
}

void widget_background_render_event_after_dispatcher(WidgetRenderVertices *vertices,
                                                     Vornelt::Engine::Widget *widget) noexcept {
    raise_after<WidgetBackgroundRenderEvent>(VORNELT_LISTENER_FAILURE("widget background render"),
                                             WidgetBackgroundRenderEventArgs{widget, vertices});
}
