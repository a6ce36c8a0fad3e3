// A sprite: one texture drawn as a screen-space quad on the Direct3D 9 device that owns the texture,
// through a pixel shader of the framework's own (resource "CSO" 103: the texel times a colour mask).
//
// A pass is bracketed by begin and end: begin remembers and replaces every device state that a flat,
// alpha-blended, unlit quad depends on (25 render states, 10 texture stage states of stages 0 and 1, 9
// sampler states of sampler 0) and binds the sprite's shader; end puts each remembered state and the
// previous pixel shader back, so that the game's own drawing goes on as before. Everything runs on the
// thread that renders with the device.
//
//     Vornelt::Sprite sprite(texture);
//     sprite.begin();
//     sprite.draw(&position, nullptr, 0.0f, &scale, &color);
//     sprite.end();
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <map>

#include "../api.hpp"
#include "../engine/types.hpp"

namespace Vornelt {

class VORNELT_API Sprite {
public:
    /// A sprite of `texture`, which may be null (give it one later with update_texture). The sprite holds
    /// no reference: whoever supplies the texture keeps it alive while the sprite uses it.
    explicit Sprite(IDirect3DTexture9 *texture = nullptr);
    ~Sprite();
    Sprite(const Sprite &) = delete;
    Sprite &operator=(const Sprite &) = delete;

    /// Replaces the texture, also during a pass. A texture of another device than the one the sprite's
    /// shader was made on gets a shader made on its own device.
    void update_texture(IDirect3DTexture9 *texture);

    /// The texture's device, as a counted reference that the caller releases; null without a texture.
    IDirect3DDevice9 *device() const;

    /// Starts a pass. Throws std::logic_error "Duplicated call to Sprite::begin()" during a pass, and
    /// std::runtime_error "Failed to get device from texture!" without a texture or device.
    void begin();

    /// One quad of the texture covering x to x + width and y to y + height; false (and an error line for
    /// a device call that fails) when nothing was submitted, also without a texture or device.
    bool draw(float x, float y, float width, float height);

    /// A quad of the texture's own size times `scale` at `position`, turned by `angle` degrees (clockwise on
    /// the screen) about `pivot` (the position when null), its texels multiplied by `color` (opaque white
    /// when null) through the sprite's shader. Throws std::logic_error "Call to Sprite::draw() without
    /// Sprite::begin()" outside a pass, and as begin without a texture or device.
    bool draw(const Engine::Point2D *position, const Engine::Point2D *pivot, float angle, const Engine::Vector2D *scale,
              const Engine::ColorARGBInt *color);

    /// Ends the pass, putting back what begin replaced. Throws std::logic_error "Call to Sprite::end() without
    /// Sprite::begin()" outside a pass, and as begin without a texture or device.
    void end();

private:
    void load_shader(IDirect3DTexture9 *texture);
    bool submit(IDirect3DDevice9 *device, const float (&mask)[4], const float (&corners)[4][2]);

    IDirect3DTexture9 *texture_ = nullptr;
    std::map<D3DRENDERSTATETYPE, DWORD> render_states_;
    std::map<D3DTEXTURESTAGESTATETYPE, DWORD> texture_stage_0_states_;
    std::map<D3DTEXTURESTAGESTATETYPE, DWORD> texture_stage_1_states_;
    std::map<D3DSAMPLERSTATETYPE, DWORD> sampler_states_;
    IDirect3DPixelShader9 *pixel_shader_ = nullptr;
    IDirect3DPixelShader9 *saved_pixel_shader_ = nullptr;
    bool saved_pixel_shader_read_ = false;
    bool begun_ = false;
    /// The device the sprite's shader was made on (not a counted reference; only compared).
    IDirect3DDevice9 *shader_device_ = nullptr;
};

} // namespace Vornelt
