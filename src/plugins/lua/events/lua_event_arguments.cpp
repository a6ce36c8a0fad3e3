/*
 * Turns the native values of an event into Lua values, one for each call. Numbers and booleans are
 * pushed directly, texts with an explicit length, and record pointers as proxies or nil. Names and
 * addresses that the framework converts pass through copy_text first, so the conversion is over
 * before Lua allocates its string.
 */
#include "plugins/lua/events/lua_event_arguments.hpp"

#include <vornelt/plugins/lua_engine_objects.hpp>
#include <vornelt/plugins/lua_tag_bindings.hpp>

#include "engine/tag_definitions/tag_definitions.hpp"
#include "plugins/lua/copied_text.hpp"
#include "plugins/lua/engine/engine_enumeration_strings.hpp"
#include "plugins/lua/tag_bindings/tag_binding_rules.hpp"

namespace Vornelt::Plugins {

namespace {

void push_copied_text(lua_State *state, const CopiedText &text) {
    lua_pushlstring(state, text.text, text.length);
}

template <typename Record, typename Push>
void push_record(lua_State *state, Record *record, Push push) {
    // The null test comes first because the pusher is handed the dereferenced record.
    if(record == nullptr) {
        lua_pushnil(state);
    }
    else {
        push(state, *record);
    }
}

} // namespace

void push_unsigned(lua_State *state, std::uint32_t value) {
    // Widened from unsigned, so 0xFFFFFFFF reaches a script as 4294967295 and not as -1.
    lua_pushinteger(state, static_cast<lua_Integer>(value));
}

void push_boolean(lua_State *state, bool value) {
    lua_pushboolean(state, value);
}

void push_text(lua_State *state, const std::string &text) {
    // Passing the size keeps any zero bytes inside the text.
    lua_pushlstring(state, text.data(), text.size());
}

void push_ip_address(lua_State *state, std::uint32_t address) {
    push_copied_text(state, copy_text([&] { return Event::ip_address_int_to_string(address); }));
}

void push_password(lua_State *state, const std::wstring &password) {
    // The buffer may keep a value of its own on the Lua stack while it grows, so nothing else may
    // be pushed before luaL_pushresult.
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    for(wchar_t character : password) {
        // The character 0x0141 becomes the byte 0x41, the same as an "A".
        luaL_addchar(&buffer, static_cast<char>(character & 0xFF));
    }
    luaL_pushresult(&buffer);
}

void push_input_device(lua_State *state, Engine::InputDevice device) {
    push_copied_text(state, copy_text([&] { return Engine::get_input_device_name(device); }));
}

void push_input_button(lua_State *state, const Event::GameInputEventArgs &input) {
    // The names are looked up by the low byte read as signed: 0x00FF becomes -1, and the higher
    // bits are dropped.
    const auto low_bits = static_cast<std::int8_t>(input.button & 0xFF);
    switch(input.device) {
    case Engine::INPUT_DEVICE_MOUSE:
        push_copied_text(state, copy_text([&] {
                             return Engine::get_mouse_button_name(static_cast<Engine::MouseButton>(low_bits));
                         }));
        break;
    case Engine::INPUT_DEVICE_GAMEPAD:
        push_copied_text(state, copy_text([&] {
                             return Engine::get_gamepad_button_name(static_cast<Engine::GamepadButton>(low_bits));
                         }));
        break;
    default:
        // Here the whole code is pushed, not its low byte, so a script gets an integer where the
        // other two cases give a string.
        push_unsigned(state, input.button);
        break;
    }
}

void push_camera_type(lua_State *state, Engine::CameraType type) {
    const std::string_view name = camera_type_strings.name(type);
    lua_pushlstring(state, name.data(), name.size());
}

void push_camera_data(lua_State *state, Engine::CameraData *camera) {
    push_record(state, camera, lua_push_meta_engine_camera_data);
}

void push_widget(lua_State *state, Engine::Widget *widget) {
    push_record(state, widget, lua_push_meta_engine_widget);
}

void push_bitmap_data(lua_State *state, Engine::TagDefinitions::BitmapData *bitmap_data) {
    // A root like any other: followed only where it lies in the loaded map's tag data.
    if(bitmap_data == nullptr) {
        lua_pushnil(state);
        return;
    }
    // push_record does not fit here, since this call needs the structure's size and both accessors
    // as well as the pointer.
    TagBindings::push_root_proxy(state, bitmap_data, sizeof(*bitmap_data), lua_engine_bitmap_data__index,
                                 lua_engine_bitmap_data__newindex);
}

void push_render_vertices(lua_State *state, Event::WidgetRenderVertices *vertices) {
    // The proxy's reach is not limited here: the dispatch scopes the arguments that an event lists
    // as dispatch-scoped and clears their address after the pass.
    push_record(state, vertices, lua_push_meta_event_widget_render_vertices);
}

} // namespace Vornelt::Plugins
