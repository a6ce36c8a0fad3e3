// Event Log: an example DLL plugin that listens to every event of the framework.
//
// It writes the first event of each kind into a log of its own in its data directory
// (plugins/Event Log/events.log), with what the event carries, and shows over the HUD of each frame how
// many kinds it has seen. Its console command "event_log_report" writes the kinds not seen yet. The texts
// that an event carries come from outside (another machine's chat and rcon messages, a map's names and
// tag paths): each goes through log_safe_text, so that an event stays one line of the log whatever the
// text holds.
//
// The map events reach it on the thread that loads the map (the loading screen's worker), the others on
// the game's main thread: what both touch is atomic, and its logger may be used from either.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include <vornelt/command.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/engine/user_interface.hpp>
#include <vornelt/events.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>
#include <vornelt/output/text.hpp>
#include <vornelt/plugin_metadata.hpp>
#include <vornelt/plugins/dll_plugin.hpp>

#define PLUGIN_EXPORT extern "C" __declspec(dllexport)

namespace {

using namespace Vornelt;
using namespace Vornelt::Event;

std::optional<Logger> event_log;

// The event kinds, in the order of the log's report.
constexpr std::array kind_names = {"tick",
                                   "frame",
                                   "console command",
                                   "map file load",
                                   "map file data read",
                                   "map load",
                                   "camera",
                                   "game input",
                                   "UI render",
                                   "HUD render",
                                   "post-carnage report render",
                                   "HUD element bitmap render",
                                   "widget background render",
                                   "navigation points render",
                                   "Direct3D 9 begin scene",
                                   "Direct3D 9 end scene",
                                   "Direct3D 9 device reset",
                                   "server connect",
                                   "network game chat message",
                                   "rcon message",
                                   "HUD hold-for-action message",
                                   "object damage",
                                   "sound playback"};
constexpr std::size_t kind_count = kind_names.size();

std::array<std::atomic<bool>, kind_count> seen{};
std::atomic<std::size_t> seen_count{0};

// What undoes each subscription when the plugin is unloaded.
std::vector<std::function<void()>> unsubscribers;

std::string hex(std::uint32_t value) {
    return fmt::format("0x{:08X}", value);
}

/// A text from outside as one line of the log: its control characters (a line break among them) as
/// escapes such as "\n" and "\x1B".
std::string shown(std::string_view text) {
    return TextEncoding::log_safe_text(text);
}

/// A wide text of the game with each character beyond ASCII as '?', as one line of the log.
std::string narrow(const std::wstring &text) {
    std::string narrow_text;
    for(wchar_t character : text) {
        narrow_text += character < 0x80 ? static_cast<char>(character) : '?';
    }
    return shown(narrow_text);
}

std::string tag_name(Engine::ResourceHandle handle) {
    const Engine::Tag *tag = Engine::get_tag(handle);
    const auto path = tag != nullptr ? Engine::tag_path(*tag) : std::nullopt;
    return path ? shown(*path) : hex(handle.handle);
}

/// Logs the first event of the kind `index`; `describe` tells what it carries.
template <typename T>
void watch(std::size_t index, std::function<std::string(const T &)> describe = nullptr) {
    auto handle = T::subscribe(
        [index, describe](T &event) {
            if(seen[index].exchange(true)) {
                return;
            }
            seen_count++;
            const char *time = event.time == EVENT_TIME_BEFORE ? "before" : "after";
            if(describe) {
                event_log->info.logger_stream_print_formatted("First {} event ({}): {}", kind_names[index], time,
                                                              describe(event));
            }
            else {
                event_log->info.logger_stream_print_formatted("First {} event ({})", kind_names[index], time);
            }
        },
        EVENT_PRIORITY_LOWEST);
    unsubscribers.emplace_back([handle]() mutable { handle.remove(); });
}

void watch_every_kind() {
    std::size_t kind = 0;
    watch<TickEvent>(kind++, [](const TickEvent &event) { return fmt::format("tick {}", event.args.tick_count); });
    watch<FrameEvent>(kind++);
    watch<ConsoleCommandEvent>(kind++, [](const ConsoleCommandEvent &event) { return shown(event.args.command); });
    watch<MapFileLoadEvent>(kind++, [](const MapFileLoadEvent &event) {
        return fmt::format("{} from {}", shown(event.args.map_name), shown(event.args.map_path));
    });
    watch<MapFileDataReadEvent>(
        kind++, [](const MapFileDataReadEvent &event) { return fmt::format("{} bytes", event.args.size); });
    watch<MapLoadEvent>(kind++, [](const MapLoadEvent &event) { return shown(event.args.map_name); });
    watch<CameraEvent>(kind++, [](const CameraEvent &event) {
        return fmt::format("camera type {}", static_cast<int>(event.args.type));
    });
    watch<GameInputEvent>(kind++, [](const GameInputEvent &event) {
        return fmt::format("{} button {}, {}", Engine::get_input_device_name(event.args.device), event.args.button,
                           event.args.mapped ? "mapped" : "not mapped");
    });
    watch<UIRenderEvent>(kind++);
    watch<HUDRenderEvent>(kind++);
    watch<PostCarnageReportRenderEvent>(kind++);
    watch<HUDElementBitmapRenderEvent>(kind++);
    watch<WidgetBackgroundRenderEvent>(kind++);
    watch<NavPointsRenderEvent>(kind++);
    watch<D3D9BeginSceneEvent>(kind++);
    watch<D3D9EndSceneEvent>(kind++);
    watch<D3D9DeviceResetEvent>(kind++, [](const D3D9DeviceResetEvent &event) {
        return event.args.present_parameters != nullptr
                   ? fmt::format("back buffer {}x{}", event.args.present_parameters->BackBufferWidth,
                                 event.args.present_parameters->BackBufferHeight)
                   : std::string("no parameters");
    });
    watch<ServerConnectEvent>(kind++, [](const ServerConnectEvent &event) {
        return fmt::format("{}:{}", ip_address_int_to_string(event.args.address), event.args.port);
    });
    watch<NetworkGameChatMessageEvent>(kind++, [](const NetworkGameChatMessageEvent &event) {
        const Engine::NetworkGameChatMessage *message = event.args.chat_message;
        return message != nullptr && message->text != nullptr ? narrow(message->text) : std::string("no text");
    });
    watch<RconMessageEvent>(kind++, [](const RconMessageEvent &event) { return shown(event.args.message); });
    watch<HudHoldForActionMessageEvent>(
        kind++, [](const HudHoldForActionMessageEvent &event) { return narrow(event.args.text); });
    watch<ObjectDamageEvent>(kind++, [](const ObjectDamageEvent &event) {
        return fmt::format("object {} by {} times {}", hex(event.args.object.handle),
                           tag_name(event.args.damage_effect), event.args.multiplier);
    });
    watch<SoundPlaybackEvent>(kind++);
}

// The count over the HUD, drawn at the game's text hook after the HUD.
void on_hud(HUDRenderEvent &event) {
    if(event.time != EVENT_TIME_AFTER) {
        return;
    }
    apply_text(fmt::format("Event Log: {} of {} kinds of events seen", seen_count.load(), kind_count), 8, 8, 320, 20,
               Engine::ColorARGB{1.0F, 0.6F, 1.0F, 0.6F}, GENERIC_FONT_SMALL, FONT_ALIGN_LEFT, TEXT_ANCHOR_TOP_LEFT,
               false);
}

bool report_command(int, const char **) {
    std::string missing;
    for(std::size_t kind = 0; kind < kind_count; kind++) {
        if(!seen[kind]) {
            missing += (missing.empty() ? "" : ", ") + std::string(kind_names[kind]);
        }
    }
    event_log->info.logger_stream_print_formatted("{} of {} kinds of events seen; not yet: {}", seen_count.load(),
                                                  kind_count, missing.empty() ? "none" : missing);
    return true;
}

} // namespace

PLUGIN_EXPORT Vornelt::PluginMetadata plugin_metadata() {
    return {"Event Log", "The Vornelt developers", semver::version{1, 0, 0}, semver::version{1, 0, 0}, true};
}

PLUGIN_EXPORT bool plugin_init() {
    event_log.emplace("Event Log");
    auto *self = Plugins::get_dll_plugin(get_current_module());
    event_log->set_file_impl(get_current_module(), self->directory() / "events.log", false);
    watch_every_kind();
    auto hud = HUDRenderEvent::subscribe(on_hud, EVENT_PRIORITY_DEFAULT);
    unsubscribers.emplace_back([hud]() mutable { hud.remove(); });
    Vornelt::register_command("report", "event log", "Writes the kinds of events not seen yet to the log.",
                              std::nullopt, report_command, false, 0, 0, true, false);
    event_log->info.logger_stream_print_formatted("Event Log initialised: listening to {} kinds of events", kind_count);
    return true;
}

// The first tick after plugin_init.
PLUGIN_EXPORT void plugin_load() {
    event_log->info.logger_stream_print_line("Event Log loaded");
}

// reload_plugins: the framework removes the command and then frees the library, so the listeners,
// which point into it, go now.
PLUGIN_EXPORT void plugin_unload() {
    for(auto &unsubscribe : unsubscribers) {
        unsubscribe();
    }
    unsubscribers.clear();
    event_log.reset();
}
