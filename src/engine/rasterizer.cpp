#include <vornelt/engine/rasterizer.hpp>

#include <stdexcept>

#include "engine/signature_access.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"

void *load_bitmap_function_address = nullptr;
void *render_ui_function_address = nullptr;

extern "C" {
// rasterizer_asm.S
void load_bitmap_asm(const void *bitmap_data, std::uint32_t flag_1, std::uint32_t flag_2);
std::uint32_t render_ui_asm(std::uint32_t value);
void call_game_routine_preserving(const void *routine);
}

namespace Vornelt::Engine {

namespace {

// A bitmap's texture cache id while it is not in video memory.
constexpr std::uint32_t not_in_video_memory = 0xFFFFFFFF;

/// The location of a signature looked up once by the caller; throws `missing` when it is absent.
std::byte *required_location(const Memory::Signature *signature, const char *missing) {
    if(signature == nullptr) {
        throw std::runtime_error(missing);
    }
    return signature->data();
}

} // namespace

WindowGlobals *get_window_globals() {
    static const Memory::Signature *signature = Memory::get_signature("window_globals");
    return reinterpret_cast<WindowGlobals *>(
        read_address(required_location(signature, "window_globals signature not found")));
}

Resolution &get_resolution() noexcept {
    static Resolution none{};
    static auto *resolution = reinterpret_cast<Resolution *>(stored_address(Memory::get_signature("resolution")));
    return resolution != nullptr ? *resolution : none;
}

void load_bitmap(TagDefinitions::BitmapData *bitmap, bool flag_1, bool flag_2) {
    static const Memory::Signature *signature = Memory::get_signature("load_bitmap_function");
    std::byte *loader = required_location(signature, "Could not find signature for bitmap load function");
    if(bitmap == nullptr) {
        throw std::runtime_error("Invalid bitmap data");
    }
    load_bitmap_function_address = loader;
    load_bitmap_asm(bitmap, flag_1, flag_2);
}

void set_bitmap_texture(IDirect3DDevice9 *device, std::uint32_t stage, TagDefinitions::BitmapData *bitmap) {
    if(device == nullptr) {
        throw std::runtime_error("Invalid device");
    }
    if(bitmap == nullptr) {
        throw std::runtime_error("Invalid bitmap data");
    }
    if(bitmap->texture_cache_id == not_in_video_memory) {
        load_bitmap(bitmap, true, true);
    }
    device->SetTexture(stage, reinterpret_cast<IDirect3DBaseTexture9 *>(static_cast<std::uintptr_t>(bitmap->texture)));
}

RenderTarget *get_render_target(std::uint32_t index) {
    static const Memory::Signature *signature = Memory::get_signature("d3d9_render_targets");
    std::byte *location = required_location(signature, "Could not find signature for render targets");
    if(index >= render_target_count) {
        throw std::runtime_error("Index out of bounds");
    }
    return reinterpret_cast<RenderTarget *>(read_address(location)) + index;
}

void render_ui(std::uint32_t value) {
    static const Memory::Signature *signature = Memory::get_signature("render_ui_function");
    render_ui_function_address = required_location(signature, "Could not find signature for UI render function");
    render_ui_asm(value);
}

void render_hud() {
    static const Memory::Signature *signature = Memory::get_signature("render_hud_function");
    call_game_routine_preserving(required_location(signature, "Could not find signature for HUD render function"));
}

void render_post_carnage_report() {
    static const Memory::Signature *signature = Memory::get_signature("render_post_carnage_report_function");
    call_game_routine_preserving(
        required_location(signature, "Could not find signature for post carnage report render function"));
}

} // namespace Vornelt::Engine
