/*
 * Draws a Direct3D 9 texture as a screen-space quad inside a pass that borrows the device's state.
 * begin remembers the render, texture stage and sampler states and the bound pixel shader while it
 * sets the pass's own, and end writes the remembered ones back, so the two must be called in
 * pairs. Both draw overloads work out four corners and hand them to submit, which binds the
 * texture and issues a triangle strip. The pixel shader belongs to one device, so update_texture
 * makes it anew when a texture comes from another.
 */
#include <vornelt/output/sprite.hpp>

#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>
#include <vornelt/resources.hpp>

namespace Vornelt {

namespace {

template <typename State>
struct StateValue {
    State state;
    DWORD value;
};

// The states a pass sets, in the order begin reads and sets them.
constexpr StateValue<D3DRENDERSTATETYPE> pass_render_states[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHATESTENABLE, TRUE},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_COLORWRITEENABLE,
     D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_ENABLEADAPTIVETESSELLATION, FALSE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_RANGEFOGENABLE, FALSE},
    {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_SRGBWRITEENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
    {D3DRS_WRAP0, 0},
};

struct StageStateValue {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
};

// clang-format off
constexpr StageStateValue pass_texture_stage_states[] = {
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {0, D3DTSS_TEXCOORDINDEX, 0},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
};
// clang-format on

/// The sampler states of a pass: clamped, filtered as well as the device can.
std::vector<StateValue<D3DSAMPLERSTATETYPE>> pass_sampler_states(const D3DCAPS9 &caps) {
    // Tests one bit of the device's filter capabilities. Without the anisotropic bit for
    // magnification, for example, MAGFILTER becomes D3DTEXF_LINEAR, and without linear mipmapping
    // MIPFILTER becomes D3DTEXF_POINT.
    auto filter = [&](DWORD capability, DWORD best, DWORD otherwise) {
        return (caps.TextureFilterCaps & capability) != 0 ? best : otherwise;
    };
    return {
        {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
        {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
        {D3DSAMP_MAGFILTER, filter(D3DPTFILTERCAPS_MAGFANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR)},
        {D3DSAMP_MAXMIPLEVEL, 0},
        {D3DSAMP_MAXANISOTROPY, caps.MaxAnisotropy},
        {D3DSAMP_MINFILTER, filter(D3DPTFILTERCAPS_MINFANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR)},
        {D3DSAMP_MIPFILTER, filter(D3DPTFILTERCAPS_MIPFLINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT)},
        {D3DSAMP_MIPMAPLODBIAS, 0},
        {D3DSAMP_SRGBTEXTURE, 0},
    };
}

/// Reads a state and sets the pass's value. Only a state that could be read is remembered, so that end
/// never writes back a value that was not the device's.
template <typename Map, typename State, typename Read, typename Write>
void replace_state(Map &saved, State state, DWORD value, Read read, Write write) {
    DWORD previous = 0;
    if(SUCCEEDED(read(state, &previous))) {
        saved[state] = previous;
    }
    else {
        // The maps keep their entries after end, so a value left from an earlier pass has to go,
        // or end would write that stale value back.
        saved.erase(state);
    }
    // The write has to follow the read, or the remembered value would be the pass's own. It
    // happens even when the read failed, so that the pass draws with the same settings.
    write(state, value);
}

/// The device of a texture as a counted reference, released when it goes.
class TextureDevice {
public:
    explicit TextureDevice(IDirect3DTexture9 *texture) {
        // GetDevice adds a reference on success, and the destructor gives it back. A null texture
        // or a failed call leaves device_ null, which the destructor skips.
        if(texture != nullptr && FAILED(texture->GetDevice(&device_))) {
            device_ = nullptr;
        }
    }
    ~TextureDevice() {
        if(device_ != nullptr) {
            device_->Release();
        }
    }
    // A copy would release the same reference a second time.
    TextureDevice(const TextureDevice &) = delete;
    TextureDevice &operator=(const TextureDevice &) = delete;

    IDirect3DDevice9 *get() const { return device_; }

    // For callers that cannot go on without a device. The pointer carries no reference of its own,
    // so it must not be used once this object is gone.
    IDirect3DDevice9 *required() const {
        if(device_ == nullptr) {
            throw std::runtime_error("Failed to get device from texture!");
        }
        return device_;
    }

private:
    IDirect3DDevice9 *device_ = nullptr;
};

/// The shader's bytecode, read once from the framework's own resources.
const std::optional<std::vector<std::byte>> &sprite_shader_bytecode() {
    // A function-local static is initialised on the first call only, so an empty result is kept as
    // well and the resource is not looked up again.
    static const std::optional<std::vector<std::byte>> bytecode =
        load_resource_data(get_current_module(), MAKEINTRESOURCEW(103), L"CSO");
    return bytecode;
}

void report_failure(const char *what) {
    logger.error.logger_stream_print_formatted("D3D9 assertion failed: {}", what);
}

/// One vertex of flexible vertex format 0x144: D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1.
struct QuadVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
// 16 bytes of position, 4 of colour and 8 of texture coordinates. The size is also the stride
// given to DrawPrimitiveUP, and the fields must stay in the order that the vertex format
// prescribes, so padding or a new field would garble the quad.
static_assert(sizeof(QuadVertex) == 28);
constexpr DWORD quad_vertex_format = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(quad_vertex_format == 0x144);

} // namespace

Sprite::Sprite(IDirect3DTexture9 *texture) : texture_(texture) {
    if(texture != nullptr) {
        load_shader(texture);
    }
}

Sprite::~Sprite() {
    if(pixel_shader_ != nullptr) {
        pixel_shader_->Release();
    }
    // Still set only when the sprite goes between begin and end. The reference is dropped, but the
    // shader is not bound again.
    if(saved_pixel_shader_ != nullptr) {
        saved_pixel_shader_->Release();
    }
}

void Sprite::update_texture(IDirect3DTexture9 *texture) {
    texture_ = texture;
    if(texture == nullptr) {
        return;
    }
    TextureDevice device(texture);
    // A shader works only on the device that created it. A texture that yields no device counts as
    // a change too: the shader is released and load_shader then returns without making another.
    if(pixel_shader_ != nullptr && device.get() != shader_device_) {
        pixel_shader_->Release();
        pixel_shader_ = nullptr;
    }
    // Also reached when an earlier attempt made no shader, so each new texture is another chance
    // to create it.
    if(pixel_shader_ == nullptr) {
        load_shader(texture);
    }
}

// Unlike TextureDevice, this passes on the reference that GetDevice added, so the caller must
// release a device that is not null.
IDirect3DDevice9 *Sprite::device() const {
    IDirect3DDevice9 *device = nullptr;
    if(texture_ == nullptr || FAILED(texture_->GetDevice(&device))) {
        return nullptr;
    }
    return device;
}

void Sprite::load_shader(IDirect3DTexture9 *texture) {
    TextureDevice device(texture);
    const auto &bytecode = sprite_shader_bytecode();
    if(device.get() == nullptr || !bytecode) {
        return;
    }
    // A device that refuses the shader leaves the sprite on the fixed-function stages.
    if(FAILED(device.get()->CreatePixelShader(reinterpret_cast<const DWORD *>(bytecode->data()), &pixel_shader_))) {
        pixel_shader_ = nullptr;
        return;
    }
    // Kept only for comparison in update_texture. No reference is held through it, so it must not
    // be dereferenced.
    shader_device_ = device.get();
}

// The device is fetched before anything is changed, so a throw for a missing device leaves both
// the device state and begun_ as they were.
void Sprite::begin() {
    if(begun_) {
        throw std::logic_error("Duplicated call to Sprite::begin()");
    }
    TextureDevice texture_device(texture_);
    IDirect3DDevice9 *device = texture_device.required();
    D3DCAPS9 caps{};
    // The structure starts zeroed, so if this call fails the filters fall back to linear, and to
    // point between mip levels.
    device->GetDeviceCaps(&caps);

    for(const auto &[state, value] : pass_render_states) {
        replace_state(
            render_states_, state, value, [&](auto s, DWORD *v) { return device->GetRenderState(s, v); },
            [&](auto s, DWORD v) { device->SetRenderState(s, v); });
    }
    for(const auto &[stage, state, value] : pass_texture_stage_states) {
        // The table names stages 0 and 1 only. An entry for a further stage would land in the map
        // of stage 1 and be restored there, so it would need a map of its own.
        auto &saved = stage == 0 ? texture_stage_0_states_ : texture_stage_1_states_;
        replace_state(
            saved, state, value, [&](auto s, DWORD *v) { return device->GetTextureStageState(stage, s, v); },
            [&](auto s, DWORD v) { device->SetTextureStageState(stage, s, v); });
    }
    for(const auto &[state, value] : pass_sampler_states(caps)) {
        replace_state(
            sampler_states_, state, value, [&](auto s, DWORD *v) { return device->GetSamplerState(0, s, v); },
            [&](auto s, DWORD v) { device->SetSamplerState(0, s, v); });
    }

    saved_pixel_shader_ = nullptr;
    // GetPixelShader adds a reference, which is held until end. Success with a null shader means
    // that none was bound, and the flag tells that apart from a failed read.
    saved_pixel_shader_read_ = SUCCEEDED(device->GetPixelShader(&saved_pixel_shader_));
    if(!saved_pixel_shader_read_) {
        saved_pixel_shader_ = nullptr;
    }
    // Without a shader of its own the sprite passes null here, which selects the fixed-function
    // stages set above.
    device->SetPixelShader(pixel_shader_);
    begun_ = true;
}

// The device comes from the texture held at this moment, so a texture given to update_texture
// during the pass must belong to the device that begin changed.
void Sprite::end() {
    if(!begun_) {
        throw std::logic_error("Call to Sprite::end() without Sprite::begin()");
    }
    TextureDevice texture_device(texture_);
    IDirect3DDevice9 *device = texture_device.required();
    // In ascending order of the state types, as the maps hold them.
    for(const auto &[state, value] : render_states_) {
        device->SetRenderState(state, value);
    }
    for(const auto &[state, value] : texture_stage_0_states_) {
        device->SetTextureStageState(0, state, value);
    }
    for(const auto &[state, value] : texture_stage_1_states_) {
        device->SetTextureStageState(1, state, value);
    }
    for(const auto &[state, value] : sampler_states_) {
        device->SetSamplerState(0, state, value);
    }
    // A null shader that was read successfully is set as well, which takes the sprite's shader off
    // again.
    if(saved_pixel_shader_read_) {
        device->SetPixelShader(saved_pixel_shader_);
    }
    if(saved_pixel_shader_ != nullptr) {
        saved_pixel_shader_->Release();
        saved_pixel_shader_ = nullptr;
    }
    begun_ = false;
}

// Does not ask for begin: outside a pass the quad is drawn with whatever state the device has. A
// missing device gives false here, where the other overload throws.
bool Sprite::draw(float x, float y, float width, float height) {
    TextureDevice device(texture_);
    if(device.get() == nullptr) {
        return false;
    }
    const float corners[4][2] = {{x, y}, {x + width, y}, {x, y + height}, {x + width, y + height}};
    return submit(device.get(), {1.0f, 1.0f, 1.0f, 1.0f}, corners);
}

// Position and scale are dereferenced unchecked and must not be null; pivot and color may be. The
// angle is in degrees.
bool Sprite::draw(const Engine::Point2D *position, const Engine::Point2D *pivot, float angle,
                  const Engine::Vector2D *scale, const Engine::ColorARGBInt *color) {
    if(!begun_) {
        throw std::logic_error("Call to Sprite::draw() without Sprite::begin()");
    }
    TextureDevice texture_device(texture_);
    IDirect3DDevice9 *device = texture_device.required();
    D3DSURFACE_DESC level{};
    texture_->GetLevelDesc(0, &level);

    float x1 = position->x;
    float y1 = position->y;
    // The size is that of mip level 0, so a 64 × 32 texture at scale 2 covers 128 × 64 pixels.
    float x2 = x1 + static_cast<float>(level.Width) * scale->i;
    float y2 = y1 + static_cast<float>(level.Height) * scale->j;
    float corners[4][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
    if(angle != 0.0f) {
        // Screen y grows downwards, so a positive angle turns the quad clockwise on the screen.
        float turn = std::numbers::pi_v<float> * angle / 180.0f;
        float sine = std::sin(turn);
        float cosine = std::cos(turn);
        // Without a pivot the quad turns about its own top left corner. At position (100, 100), 64
        // wide and turned by 90 degrees, the top right corner has dx = 64 and dy = 0 and moves
        // from (164, 100) to (100, 164).
        const Engine::Point2D &about = pivot != nullptr ? *pivot : *position;
        for(auto &corner : corners) {
            float dx = corner[0] - about.x;
            float dy = corner[1] - about.y;
            corner[0] = about.x + cosine * dx - sine * dy;
            corner[1] = about.y + sine * dx + cosine * dy;
        }
    }
    // In the order red, green, blue, alpha, each from 0 to 1. A channel of 51 becomes 0.2, and
    // without a color the texture keeps its own.
    float mask[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if(color != nullptr) {
        mask[0] = color->red / 255.0f;
        mask[1] = color->green / 255.0f;
        mask[2] = color->blue / 255.0f;
        mask[3] = color->alpha / 255.0f;
    }
    return submit(device, mask, corners);
}

bool Sprite::submit(IDirect3DDevice9 *device, const float (&mask)[4], const float (&corners)[4][2]) {
    // The mask reaches the texels only through the sprite's own shader; another shader bound over it
    // keeps its constants.
    IDirect3DPixelShader9 *bound = nullptr;
    if(SUCCEEDED(device->GetPixelShader(&bound)) && bound != nullptr) {
        bool own = bound == pixel_shader_;
        // Only the address was needed for the comparison, so the reference that GetPixelShader
        // added is given back at once, before any return.
        bound->Release();
        if(own && FAILED(device->SetPixelShaderConstantF(0, mask, 1))) {
            report_failure("Failed to set pixel shader constant");
            return false;
        }
    }
    constexpr float texture_coordinates[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    QuadVertex quad[4];
    for(int i = 0; i < 4; i++) {
        // XYZRHW positions are already in screen pixels, so no transform applies. The white
        // diffuse colour leaves the texels unchanged when the fixed-function stages multiply by
        // it.
        quad[i] = {
            corners[i][0], corners[i][1], 0.0f, 1.0f, 0xFFFFFFFF, texture_coordinates[i][0], texture_coordinates[i][1]};
    }
    if(FAILED(device->SetFVF(quad_vertex_format))) {
        report_failure("Failed to set FVF");
        return false;
    }
    if(FAILED(device->SetTexture(0, texture_))) {
        report_failure("Failed to set texture");
        return false;
    }
    // The strip builds its two triangles from vertices 0, 1, 2 and 1, 2, 3, which is why the
    // corners come as top left, top right, bottom left, bottom right.
    if(FAILED(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex)))) {
        report_failure("Failed to draw primitive");
        return false;
    }
    return true;
}

} // namespace Vornelt
