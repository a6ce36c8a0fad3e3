// The hand-written game-call stubs of the user interface, the HUD, input and sound
// (user_interface_asm.S), exported under their plain names. Each does nothing, returning 0 where it
// returns a value, when its game function is absent.
#pragma once

#include <cstdint>

#include <vornelt/api.hpp>
#include <vornelt/engine/types.hpp>
#include <vornelt/engine/user_interface.hpp>

extern "C" {
VORNELT_API Vornelt::Engine::Widget *create_widget_asm(std::uint32_t definition_tag, Vornelt::Engine::Widget *parent);
VORNELT_API Vornelt::Engine::Widget *open_widget_asm(Vornelt::Engine::Widget *root, std::uint32_t definition_tag);
VORNELT_API void close_widget_asm(Vornelt::Engine::Widget *widget);
VORNELT_API Vornelt::Engine::Widget *find_widget_asm(Vornelt::Engine::Widget *root, std::uint32_t definition_tag);
VORNELT_API void focus_widget_asm(Vornelt::Engine::Widget *parent, Vornelt::Engine::Widget *widget);
VORNELT_API std::uint16_t get_widget_list_item_index_asm(Vornelt::Engine::Widget *widget);
VORNELT_API void free_widget_asm(Vornelt::Engine::Widget *widget);
/// `bitmap_data` and `sprite`: an element of a bitmap tag's bitmap data and of a sequence's sprites.
VORNELT_API void hud_draw_bitmap_sprite(const Vornelt::Engine::Point2DInt *position, std::uint32_t color,
                                        const void *bitmap_data, const void *sprite);
/// `name`: a buffer of 70 wide characters.
VORNELT_API void get_string_name_for_button(std::uint32_t device, std::uint32_t button_shifted, wchar_t *name);
VORNELT_API void play_sound_asm(std::uint32_t sound_tag);
}
