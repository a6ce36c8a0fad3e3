// The values of an event's `args` table, one pusher per kind of argument. Each pushes exactly one
// value. Texts that the framework converts are copied into buffers on the native stack before Lua
// sees them, so that no std::string is alive when Lua raises a memory error.
#pragma once

#include <cstdint>
#include <string>

#include <lua.hpp>

#include <vornelt/events.hpp>

namespace Vornelt::Plugins {

/// An unsigned 32- or 16-bit value as a non-negative integer. [-0, +1, -]
void push_unsigned(lua_State *state, std::uint32_t value);

void push_boolean(lua_State *state, bool value);

/// The bytes of the text. [-0, +1, m]
void push_text(lua_State *state, const std::string &text);

/// The dotted decimal form of an IPv4 address. [-0, +1, m]
void push_ip_address(lua_State *state, std::uint32_t address);

/// A password of 16-bit characters, each cut to its low 8 bits. [-0, +1, m]
void push_password(lua_State *state, const std::wstring &password);

/// "keyboard", "mouse", "gamepad" or "unknown". [-0, +1, m]
void push_input_device(lua_State *state, Engine::InputDevice device);

/// The button of an input: the name of a mouse or gamepad button, the code itself for any other
/// device. [-0, +1, m]
void push_input_button(lua_State *state, const Event::GameInputEventArgs &input);

/// The camera type's text. [-0, +1, m]
void push_camera_type(lua_State *state, Engine::CameraType type);

/// Proxies of game records; nil for a null record. [-0, +1, m]
void push_camera_data(lua_State *state, Engine::CameraData *camera);
void push_widget(lua_State *state, Engine::Widget *widget);
void push_bitmap_data(lua_State *state, Engine::TagDefinitions::BitmapData *bitmap_data);
void push_render_vertices(lua_State *state, Event::WidgetRenderVertices *vertices);

} // namespace Vornelt::Plugins
