// The object damage event: each time the game applies damage to an object, on both sides. The game's
// damage routine is taken over by an override that raises the event around it and leaves it out when
// the event is cancelled.
#include "event/object_damage_event.hpp"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include <vornelt/engine/tag.hpp>
#include <vornelt/event/object_damage.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/hook.hpp>

#include "core/unaligned_read.hpp"
#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

void *object_damage_function_address = nullptr;

namespace Vornelt::Event {

namespace {

// The routine's first instruction, which reserves its stack, is 6 bytes long; the override follows it.
constexpr std::ptrdiff_t override_distance = 6;

// Where the damage record keeps what the event carries.
constexpr std::size_t record_damage_effect = 0x00;
constexpr std::size_t record_causer_player = 0x08;
constexpr std::size_t record_causer_object = 0x0C;
constexpr std::size_t record_multiplier = 0x44;

ObjectDamageEventArgs damage_arguments(const Engine::ResourceHandle *object, const std::byte *record) noexcept {
    constexpr Engine::ResourceHandle none{Engine::ResourceHandle::none};
    ObjectDamageEventArgs args{object != nullptr ? *object : none, none, 0.0F, none, none};
    if(record != nullptr) {
        args.damage_effect = read_unaligned<Engine::ResourceHandle>(record + record_damage_effect);
        args.multiplier = read_unaligned<float>(record + record_multiplier);
        args.causer_player = read_unaligned<Engine::ResourceHandle>(record + record_causer_player);
        args.causer_object = read_unaligned<Engine::ResourceHandle>(record + record_causer_object);
    }
    return args;
}

/// The path of the damage effect's tag; a handle that names no tag of the loaded map is written as such.
std::string damage_tag_text(Engine::ResourceHandle damage_effect) {
    if(const Engine::Tag *tag = Engine::get_tag(damage_effect)) {
        if(const auto path = Engine::tag_path(*tag)) {
            return TextEncoding::log_safe_text(*path);
        }
    }
    return fmt::format("no tag (0x{:08X})", damage_effect.handle);
}

void log_object_damage_event(const ObjectDamageEvent &event) {
    const ObjectDamageEventArgs &args = event.args;
    logger.debug.logger_stream_print_formatted(
        "Object damage event ({}): object: {}, damage tag: {}, multiplier: {}, causer player: {}, causer object: {}",
        event_time_to_string(event.time), args.object.handle, damage_tag_text(args.damage_effect), args.multiplier,
        args.causer_player.handle, args.causer_object.handle);
}

constexpr DebugToggleDefinition<ObjectDamageEvent> object_damage_toggle{
    "debug_object_damage_event", "Sets whenever to log object damage event.", "debug_object_damage_event",
    EVENT_PRIORITY_DEFAULT, log_object_damage_event};
using ObjectDamageToggle = DebugToggle<ObjectDamageEvent, object_damage_toggle>;

} // namespace

bool debug_object_damage_event(int argument_count, const char **arguments) {
    return ObjectDamageToggle::command(argument_count, arguments);
}

template <>
void EventHandler<ObjectDamageEvent>::init() {
    static bool installed = false;
    install_event<ObjectDamageToggle>(
        installed,
        {EventSides::client_and_server, "apply_damage_function", "Could not find signature for object damage event",
         "Could not hook object damage event: "},
        [](std::byte *routine) {
            Memory::override_function(routine + override_distance, std::function<void()>(object_damage_event),
                                      object_damage_function_address);
        });
}

} // namespace Vornelt::Event

using namespace Vornelt::Event;

bool dispatch_object_damage_event_before(const Vornelt::Engine::ResourceHandle *object,
                                         const std::byte *damage_record) noexcept {
    ObjectDamageEvent event(EVENT_TIME_BEFORE, damage_arguments(object, damage_record));
    return dispatch_in_game_hook(VORNELT_LISTENER_FAILURE("object damage"), event);
}

void dispatch_object_damage_event_after(const Vornelt::Engine::ResourceHandle *object,
                                        const std::byte *damage_record) noexcept {
    ObjectDamageEvent event(EVENT_TIME_AFTER, damage_arguments(object, damage_record));
    dispatch_in_game_hook(VORNELT_LISTENER_FAILURE("object damage"), event);
}
