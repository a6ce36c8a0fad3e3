// The framework's drawing on the stand-in client's real Direct3D 9 device: the sprite with its pass
// states (also drawn at the end of one of the game's frames), the two pixel shaders drawing what their
// formulas say, and images decoded by GDI+ into textures. Pixels are read back from the device. The
// test links the framework's resources as vornelt.dll does, so its own module holds the shaders and the
// loading screen's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <vornelt/events.hpp>
#include <vornelt/module.hpp>
#include <vornelt/output/images.hpp>
#include <vornelt/output/sprite.hpp>
#include <vornelt/resources.hpp>

#include "direct3d/device.hpp"
#include "game/renderer.hpp"
#include "game/screen_layout.hpp"
#include "game_test_support.hpp"
#include "loading_screen_formula.hpp"
#include "png_file.hpp"
#include "textures.hpp"

namespace {

namespace fs = std::filesystem;
using Vornelt::Sprite;
using Vornelt::Engine::ColorARGBInt;
using Vornelt::Engine::Point2D;
using Vornelt::Engine::Vector2D;
using Screen = Standin::Png::Image;
using VorneltTest::channel;
using VorneltTest::game_directory;
using VorneltTest::loading_screen_color;
using VorneltTest::reference_count;
using VorneltTest::texture_of;

constexpr UINT screen_width = Standin::Screen::default_width;
constexpr UINT screen_height = Standin::Screen::default_height;
constexpr D3DCOLOR background = 0xFF202020;
// Pixels read back from the screen are compared with this exactly and carry no alpha, so the top
// byte is masked off: 0xFF202020 becomes 0x202020.
constexpr std::uint32_t background_rgb = background & 0xFFFFFF;

const fs::path made_resources = VORNELT_MADE_RESOURCES;

/// Releases a COM object when it goes.
template <typename T>
struct Released {
    // One counted reference, handed over by the call that made the object. A wrapper is built in
    // place and not copied, as a copy would release the same reference a second time.
    T *object = nullptr;
    ~Released() {
        if(object != nullptr) {
            object->Release();
        }
    }
    // For functions that return an object through a pointer argument. It is used on an empty
    // wrapper only: writing over a held pointer would lose that reference without a release.
    T **out() { return &object; }
    T *operator->() const { return object; }
    T *get() const { return object; }
};

std::uint32_t pixel(const Screen &screen, UINT x, UINT y) {
    return screen.pixel(x, y);
}

/// Draws in a scene of its own on the game's device (cleared to the background first), and reads what it
/// drew.
class DrawingGame : public testing::Test {
protected:
    // The framework is started before the renderer, and the state block is made before the first
    // tick, so it holds the device's states from before a test has drawn. If the renderer does not
    // start, the device stays null and SetUp reports it for each test.
    static void SetUpTestSuite() {
        VorneltTest::start_framework_in_game();
        device = Standin::start_renderer() ? Standin::game_device() : nullptr;
        if(device != nullptr) {
            device->CreateStateBlock(D3DSBT_ALL, &initial_states);
            game_main_loop_tick(); // the first tick hooks the game's scene
        }
    }
    // The suite owns the state block alone. The device pointer is borrowed from the client and is
    // not released here.
    static void TearDownTestSuite() {
        if(initial_states != nullptr) {
            initial_states->Release();
        }
    }
    void SetUp() override {
        ASSERT_NE(device, nullptr) << "no Direct3D 9 device: " << VorneltTest::game_transcript();
        ASSERT_NE(initial_states, nullptr);
        // Applied before new_scene() because Clear fills the current viewport, and the viewport is
        // one of the states that a D3DSBT_ALL block puts back.
        initial_states->Apply(); // what one test leaves set stays out of the next
        new_scene();
    }
    void TearDown() override {
        // GoogleTest runs TearDown also after a fatal failure in SetUp, when the device may be
        // null. The flag is still false then, so the pointer is not touched.
        if(in_scene_) {
            device->EndScene();
        }
    }

    /// Clears the back buffer to the background and begins a scene.
    void new_scene() {
        // Only the colour target is cleared, so the depth and stencil arguments have no effect.
        // The scene before must have ended by now, since Direct3D refuses a BeginScene inside an
        // open scene.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
        device->BeginScene();
        in_scene_ = true;
    }

    /// Ends the scene and reads the back buffer.
    Screen drawn() {
        // The scene is closed before the read, and the flag is lowered so that TearDown does not
        // end it twice. A test that goes on drawing after this must call new_scene() first.
        device->EndScene();
        in_scene_ = false;
        return Standin::read_screen();
    }

    static inline IDirect3DDevice9 *device = nullptr;
    static inline IDirect3DStateBlock9 *initial_states = nullptr;

private:
    // True while a scene begun by new_scene() is TearDown's to close. GoogleTest makes a new
    // fixture object for each test, so it starts false each time, unlike the static members above.
    bool in_scene_ = false;
};

/// A 16 × 16 texture of four 8 × 8 quadrants: red, green, blue and grey from the top left, row by row.
constexpr std::uint32_t quadrant_colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080};

std::vector<std::uint32_t> quadrant_pixels() {
    std::vector<std::uint32_t> pixels(16 * 16);
    for(int y = 0; y < 16; y++) {
        for(int x = 0; x < 16; x++) {
            // Integer division picks the quadrant. For x = 12, y = 3 the index is 0 * 2 + 1 = 1,
            // green; for x = 3, y = 12 it is 1 * 2 + 0 = 2, blue.
            pixels[static_cast<std::size_t>(y * 16 + x)] = quadrant_colors[(y / 8) * 2 + x / 8];
        }
    }
    return pixels;
}

/// Each colour channel of `actual` within `tolerance` of `expected`'s.
::testing::AssertionResult color_near(std::uint32_t actual, std::uint32_t expected, int tolerance = 1) {
    // Blue, green and red in turn. Alpha is left out, so an expected colour written with 0xFF on
    // top can be compared with a screen pixel that has no alpha.
    for(int shift : {0, 8, 16}) {
        if(std::abs(channel(actual, shift) - channel(expected, shift)) > tolerance) {
            std::ostringstream text;
            text << std::hex << "0x" << actual << " is not 0x" << expected;
            return ::testing::AssertionFailure() << text.str();
        }
    }
    return ::testing::AssertionSuccess();
}

/// A colour times a mask of 0 … 255 per channel, as the sprite's shader multiplies.
std::uint32_t masked(std::uint32_t color, int red, int green, int blue) {
    // Scales one channel, rounds it and moves it back to its place. Grey 0xFF808080 under the mask
    // 255, 128, 64 keeps red 128, gets green 128 * 128 / 255 = 64 and blue 128 * 64 / 255 = 32,
    // which gives 0xFF804020.
    auto scale = [&](int shift, int factor) {
        return static_cast<std::uint32_t>(std::lround(channel(color, shift) * factor / 255.0)) << shift;
    };
    return 0xFF000000 | scale(16, red) | scale(8, green) | scale(0, blue);
}

/// Each quadrant's colour, times a mask, at one point inside it (in the order of quadrant_colors).
void expect_quadrants(const Screen &pixels, const std::array<std::pair<UINT, UINT>, 4> &points, int red = 255,
                      int green = 255, int blue = 255) {
    // The points follow the texture's quadrants and not the screen's, so a turned sprite lists
    // where each quadrant has landed. A wrong quadrant does not stop the loop, and one run reports
    // all that are off.
    for(std::size_t q = 0; q < 4; q++) {
        auto [x, y] = points[q];
        EXPECT_TRUE(color_near(pixel(pixels, x, y), masked(quadrant_colors[q], red, green, blue)))
            << "quadrant " << q << " at " << x << "," << y;
    }
}

// --- The sprite ---------------------------------------------------------------------------------------

TEST_F(DrawingGame, ASpriteIsDrawnAtItsPositionScaleAndColour) {
    Released<IDirect3DTexture9> texture{texture_of(device, 16, 16, quadrant_pixels())};
    // Declared after the texture, so the sprite is destroyed first and the texture outlives it.
    // The other tests that build a sprite keep the same order.
    Sprite sprite(texture.get());
    Point2D position{40, 30};
    Vector2D scale{2, 3}; // 32 × 48 pixels
    // The values are given as blue, green, red, alpha, which is why the mask expected below is red
    // 255, green 128, blue 64.
    ColorARGBInt color{64, 128, 255, 255};
    sprite.begin();
    EXPECT_TRUE(sprite.draw(&position, nullptr, 0, &scale, &color));
    sprite.end();
    auto pixels = drawn();
    // The quadrants at the centres of their 16 × 24 pixel areas, and at the quad's first and last pixels.
    expect_quadrants(pixels, {{{48, 42}, {64, 42}, {48, 66}, {64, 66}}}, 255, 128, 64);
    // The quad starts at (40, 30) and is 32 by 48 pixels, so its last column is 40 + 32 - 1 = 71
    // and its last row 30 + 48 - 1 = 77.
    expect_quadrants(pixels, {{{40, 30}, {71, 30}, {40, 77}, {71, 77}}}, 255, 128, 64);
    // One pixel beyond each side: left, right, above and below. Together with the corner pixels
    // this catches a quad that is off by a single pixel or whose edges blend into the background.
    for(auto [x, y] : {std::pair{39u, 42u}, {72u, 42u}, {48u, 29u}, {48u, 78u}}) {
        EXPECT_EQ(pixel(pixels, x, y), background_rgb) << x << "," << y;
    }
}

TEST_F(DrawingGame, ATranslucentColourBlendsAndANullColourIsOpaqueWhite) {
    Released<IDirect3DTexture9> texture{texture_of(device, 16, 16, quadrant_pixels())};
    Sprite sprite(texture.get());
    Point2D left{100, 100}, right{200, 100};
    Vector2D scale{1, 1};
    ColorARGBInt half{255, 255, 255, 128};
    sprite.begin();
    EXPECT_TRUE(sprite.draw(&left, nullptr, 0, &scale, &half));
    EXPECT_TRUE(sprite.draw(&right, nullptr, 0, &scale, nullptr));
    sprite.end();
    auto pixels = drawn();
    double alpha = 128 / 255.0;
    auto blended = [&](int source, int destination) {
        return static_cast<std::uint32_t>(std::lround(source * alpha + destination * (1 - alpha)));
    };
    // The point lies in the red quadrant. Red becomes 255 * 0.502 + 32 * 0.498 = 144, and green
    // and blue keep 32 * 0.498 = 16 from the background, so 0xFF901010 is expected. The comparison
    // allows two steps for the device's rounding.
    std::uint32_t expected = 0xFF000000 | blended(255, 0x20) << 16 | blended(0, 0x20) << 8 | blended(0, 0x20);
    EXPECT_TRUE(color_near(pixel(pixels, 104, 104), expected, 2));
    EXPECT_TRUE(color_near(pixel(pixels, 204, 104), quadrant_colors[0]));
    EXPECT_TRUE(color_near(pixel(pixels, 212, 112), quadrant_colors[3]));
}

TEST_F(DrawingGame, AnAngleTurnsTheQuadClockwiseAboutThePivot) {
    Released<IDirect3DTexture9> texture{texture_of(device, 16, 16, quadrant_pixels())};
    Sprite sprite(texture.get());
    Point2D position{100, 100};
    Point2D pivot{300, 300};
    Point2D elsewhere{300, 100};
    Vector2D scale{1, 1};
    sprite.begin();
    // 90° about the position (no pivot): the quad's top edge now runs down from (100, 100).
    EXPECT_TRUE(sprite.draw(&position, nullptr, 90, &scale, nullptr));
    // Angle 0 with a pivot: the pivot is not used.
    EXPECT_TRUE(sprite.draw(&elsewhere, &pivot, 0, &scale, nullptr));
    // 180° about a pivot 8 pixels right of the quad's corner puts the quad left of the pivot.
    Point2D turned{400, 200};
    // Half a round maps x to 2 * 408 - x and y to 2 * 200 - y. The quad's x range of 400 to 416
    // therefore falls onto itself, while its y range of 200 to 216 moves up to 184 to 200.
    Point2D turned_pivot{408, 200};
    EXPECT_TRUE(sprite.draw(&turned, &turned_pivot, 180, &scale, nullptr));
    sprite.end();
    auto pixels = drawn();
    // On a screen whose y grows downwards, a clockwise quarter turn takes an offset (dx, dy) to
    // (-dy, dx). The red quadrant's centre, 4 right and 4 down, lands 4 left and 4 down, near (96,
    // 104); the green one, 12 right and 4 down, lands near (96, 112).
    expect_quadrants(pixels, {{{96, 103}, {96, 112}, {88, 103}, {88, 112}}});
    // This point would be covered if the quad had not been turned. The check at (404, 204) below
    // does the same for the half turn.
    EXPECT_EQ(pixel(pixels, 108, 104), background_rgb);
    expect_quadrants(pixels, {{{304, 104}, {312, 104}, {304, 112}, {312, 112}}});
    // Turned half a round about (408, 200): x from 400 to 416, y from 184 to 200, the texture upside down.
    expect_quadrants(pixels, {{{412, 196}, {403, 196}, {412, 188}, {403, 188}}});
    EXPECT_EQ(pixel(pixels, 404, 204), background_rgb);
}

TEST_F(DrawingGame, TheFourArgumentDrawStretchesTheTextureOverItsRectangle) {
    Released<IDirect3DTexture9> texture{texture_of(device, 16, 16, quadrant_pixels())};
    Sprite sprite(texture.get());
    sprite.begin();
    EXPECT_TRUE(sprite.draw(10, 20, 100, 40));
    sprite.end();
    auto pixels = drawn();
    // The rectangle is 100 by 40 from (10, 20), so each quadrant covers 50 by 20 pixels and the
    // quad ends at x = 110 and y = 60. The two background checks lie just past those edges.
    expect_quadrants(pixels, {{{30, 28}, {90, 28}, {30, 52}, {90, 52}}});
    EXPECT_EQ(pixel(pixels, 111, 28), background_rgb);
    EXPECT_EQ(pixel(pixels, 30, 61), background_rgb);
}

// Values that a game might have in force, each unlike what a pass sets.
struct GameState {
    // Held as a plain DWORD so that one struct serves render states and sampler states; the loops
    // cast it to the enumeration that each call wants. The two values of an entry must differ, or
    // a state left unset or not put back would go unnoticed.
    DWORD state;
    DWORD game_value;
    DWORD pass_value;
};

// The pass column is what Sprite::begin() must put in force. Alpha test on, with "greater" and
// reference 0, drops pixels of alpha 0, and the rest are blended by their source alpha. A state
// that the pass newly sets needs its line here to be checked.
const GameState render_states[] = {
    {D3DRS_ALPHABLENDENABLE, FALSE, TRUE},
    {D3DRS_ALPHAFUNC, D3DCMP_LESS, D3DCMP_GREATER},
    {D3DRS_ALPHAREF, 17, 0},
    {D3DRS_ALPHATESTENABLE, FALSE, TRUE},
    {D3DRS_BLENDOP, D3DBLENDOP_SUBTRACT, D3DBLENDOP_ADD},
    {D3DRS_CLIPPING, FALSE, TRUE},
    {D3DRS_CLIPPLANEENABLE, 1, 0},
    {D3DRS_COLORWRITEENABLE, 0x7, 0xF},
    {D3DRS_CULLMODE, D3DCULL_CW, D3DCULL_NONE},
    {D3DRS_DESTBLEND, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL, D3DMCS_COLOR1},
    {D3DRS_ENABLEADAPTIVETESSELLATION, TRUE, FALSE},
    {D3DRS_FILLMODE, D3DFILL_WIREFRAME, D3DFILL_SOLID},
    {D3DRS_FOGENABLE, TRUE, FALSE},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE, FALSE},
    {D3DRS_LIGHTING, TRUE, FALSE},
    {D3DRS_RANGEFOGENABLE, TRUE, FALSE},
    {D3DRS_SEPARATEALPHABLENDENABLE, TRUE, FALSE},
    {D3DRS_SHADEMODE, D3DSHADE_FLAT, D3DSHADE_GOURAUD},
    {D3DRS_SPECULARENABLE, TRUE, FALSE},
    {D3DRS_SRCBLEND, D3DBLEND_ZERO, D3DBLEND_SRCALPHA},
    {D3DRS_SRGBWRITEENABLE, TRUE, FALSE},
    {D3DRS_STENCILENABLE, TRUE, FALSE},
    {D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS, D3DVBF_DISABLE},
    {D3DRS_WRAP0, D3DWRAP_U, 0},
};

struct GameStageState {
    DWORD stage;
    DWORD state;
    DWORD game_value;
    DWORD pass_value;
};

// During a pass stage 0 multiplies the texture by the vertex colour. Stage 1 is listed because it
// has to be switched off, or a stage left on by the game would go on changing the result.
const GameStageState texture_stage_states[] = {
    {0, D3DTSS_ALPHAARG1, D3DTA_CURRENT, D3DTA_TEXTURE},
    {0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAOP, D3DTOP_ADD, D3DTOP_MODULATE},
    {0, D3DTSS_COLORARG1, D3DTA_SPECULAR, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_TEMP, D3DTA_DIFFUSE},
    {0, D3DTSS_COLOROP, D3DTOP_SUBTRACT, D3DTOP_MODULATE},
    {0, D3DTSS_TEXCOORDINDEX, 1, 0},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2, D3DTTFF_DISABLE},
    {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, D3DTOP_DISABLE},
    {1, D3DTSS_COLOROP, D3DTOP_MODULATE, D3DTOP_DISABLE},
};

/// The sampler states' pass values follow the device's capabilities.
std::vector<GameState> sampler_states(IDirect3DDevice9 *device) {
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    // Gives the better filter if the device reports the capability bit, else the fallback. Without
    // D3DPTFILTERCAPS_MAGFANISOTROPIC, for example, the pass is expected to magnify with
    // D3DTEXF_LINEAR.
    auto best = [&](DWORD capability, DWORD with, DWORD without) {
        return (caps.TextureFilterCaps & capability) != 0 ? with : without;
    };
    // The game's filters are chosen to differ from both possible outcomes, and its anisotropy is
    // the device's maximum plus one, so the two columns stay apart whatever the device supports.
    return {
        {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP},
        {D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP},
        {D3DSAMP_MAGFILTER, D3DTEXF_POINT, best(D3DPTFILTERCAPS_MAGFANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR)},
        {D3DSAMP_MAXMIPLEVEL, 2, 0},
        {D3DSAMP_MAXANISOTROPY, caps.MaxAnisotropy + 1, caps.MaxAnisotropy},
        {D3DSAMP_MINFILTER, D3DTEXF_POINT, best(D3DPTFILTERCAPS_MINFANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR)},
        {D3DSAMP_MIPFILTER, D3DTEXF_NONE, best(D3DPTFILTERCAPS_MIPFLINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT)},
        {D3DSAMP_MIPMAPLODBIAS, 0x3F800000, 0},
        {D3DSAMP_SRGBTEXTURE, 1, 0},
    };
}

/// Sets the game's values (`offset` added to each, for a second set), and binds `shader`.
void set_game_states(IDirect3DDevice9 *device, IDirect3DPixelShader9 *shader) {
    for(const auto &s : render_states) {
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), s.game_value);
    }
    for(const auto &s : texture_stage_states) {
        device->SetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), s.game_value);
    }
    for(const auto &s : sampler_states(device)) {
        device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(s.state), s.game_value);
    }
    // A null shader is allowed and unbinds the current one, so a test can also start a pass with
    // no pixel shader in force.
    device->SetPixelShader(shader);
}

/// The names of the states whose value is not the game's (or, with `pass`, not the pass's).
std::vector<std::string> states_differing(IDirect3DDevice9 *device, bool pass) {
    // Differences are collected instead of stopping at the first. Tests compare the list with an
    // empty one, so a failure prints the number and the value of each state that is off.
    std::vector<std::string> differing;
    DWORD value = 0;
    for(const auto &s : render_states) {
        device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), &value);
        if(value != (pass ? s.pass_value : s.game_value)) {
            differing.push_back("render state " + std::to_string(s.state) + " = " + std::to_string(value));
        }
    }
    for(const auto &s : texture_stage_states) {
        device->GetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), &value);
        if(value != (pass ? s.pass_value : s.game_value)) {
            differing.push_back("stage " + std::to_string(s.stage) + " state " + std::to_string(s.state) + " = " +
                                std::to_string(value));
        }
    }
    for(const auto &s : sampler_states(device)) {
        device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(s.state), &value);
        if(value != (pass ? s.pass_value : s.game_value)) {
            differing.push_back("sampler state " + std::to_string(s.state) + " = " + std::to_string(value));
        }
    }
    return differing;
}

// GetPixelShader adds a reference, which is given back at once. The returned pointer is thus
// borrowed: it may be compared, but may be used as an object only while something else, such as
// the device's own binding, keeps the shader alive.
IDirect3DPixelShader9 *bound_pixel_shader(IDirect3DDevice9 *device) {
    IDirect3DPixelShader9 *shader = nullptr;
    device->GetPixelShader(&shader);
    if(shader != nullptr) {
        shader->Release(); // only compared
    }
    return shader;
}

IDirect3DPixelShader9 *shader_from_resource(IDirect3DDevice9 *device, int id) {
    auto bytes = Vornelt::load_resource_data(Vornelt::get_vornelt_module(), MAKEINTRESOURCEW(id), L"CSO");
    IDirect3DPixelShader9 *shader = nullptr;
    // The resource is checked first, so its bytes are read only if it was found. A missing
    // resource and a refused shader both end in null; otherwise the caller owns the one reference.
    if(!bytes || FAILED(device->CreatePixelShader(reinterpret_cast<const DWORD *>(bytes->data()), &shader))) {
        return nullptr;
    }
    return shader;
}

TEST_F(DrawingGame, APassSetsItsStatesAndPutsBackEveryOneItRead) {
    Released<IDirect3DTexture9> texture{texture_of(device, 16, 16, quadrant_pixels())};
    Released<IDirect3DPixelShader9> game_shader{shader_from_resource(device, 103)};
    ASSERT_NE(game_shader.get(), nullptr);
    // Set before begin(), as these are the values the pass has to save and end() has to bring
    // back.
    set_game_states(device, game_shader.get());

    Sprite sprite(texture.get());
    sprite.begin();
    EXPECT_EQ(states_differing(device, true), std::vector<std::string>{}) << "during the pass";
    IDirect3DPixelShader9 *own = bound_pixel_shader(device);
    EXPECT_NE(own, nullptr);
    // This compares the shader objects and not their code: the pass has to bind a shader of its
    // own in place of the game's.
    EXPECT_NE(own, game_shader.get());
    Point2D position{10, 10};
    Vector2D scale{1, 1};
    EXPECT_TRUE(sprite.draw(&position, nullptr, 0, &scale, nullptr));
    sprite.end();
    EXPECT_EQ(states_differing(device, false), std::vector<std::string>{}) << "after the pass";
    EXPECT_EQ(bound_pixel_shader(device), game_shader.get());

    // A second pass remembers what is in force when it begins.
    device->SetRenderState(D3DRS_ALPHAREF, 99);
    device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 5);
    // Having no shader bound is a state to bring back too, so end() must restore the null and not
    // leave the sprite's shader in place.
    device->SetPixelShader(nullptr);
    sprite.begin();
    sprite.end();
    DWORD value = 0;
    device->GetRenderState(D3DRS_ALPHAREF, &value);
    EXPECT_EQ(value, 99u);
    device->GetSamplerState(0, D3DSAMP_MAXMIPLEVEL, &value);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(bound_pixel_shader(device), nullptr);
}

TEST_F(DrawingGame, AListenerDrawsASpriteInTheGamesFrameAndLeavesTheGamesStates) {
    // The scene is ended directly and not through drawn(), so the fixture's flag stays true. The
    // new_scene() at the end of this test opens the scene that TearDown will then close.
    device->EndScene(); // the game's own frame draws this time
    Released<IDirect3DTexture9> texture{texture_of(device, 16, 16, quadrant_pixels())};
    Released<IDirect3DPixelShader9> game_shader{shader_from_resource(device, 103)};
    // The listener captures nothing and reaches the test's objects through these statics. The
    // sprite pointer refers to a local, so the listener has to be removed before the test returns.
    static Sprite *sprite = nullptr;
    static IDirect3DPixelShader9 *game_pixel_shader = nullptr;
    static std::vector<std::string> differing;
    static IDirect3DPixelShader9 *bound_after = nullptr;
    Sprite frame_sprite(texture.get());
    sprite = &frame_sprite;
    game_pixel_shader = game_shader.get();
    // At the end of the game's scene: the game's states (this test's set, unlike a pass's), a sprite over
    // what the game drew, then what the device holds.
    auto handle = Vornelt::Event::EventHandler<Vornelt::Event::D3D9EndSceneEvent>::add_listener_const(
        [](const Vornelt::Event::D3D9EndSceneEvent &event) {
            // Drawing needs an open scene, so the listener works only before the scene's end and
            // ignores the event's other time.
            if(event.time != Vornelt::Event::EVENT_TIME_BEFORE) {
                return;
            }
            set_game_states(event.args.device, game_pixel_shader);
            sprite->begin();
            Point2D position{420, 120};
            Vector2D scale{4, 4};
            ColorARGBInt opaque{255, 255, 255, 255};
            sprite->draw(&position, nullptr, 0, &scale, &opaque);
            sprite->end();
            differing = states_differing(event.args.device, false);
            bound_after = bound_pixel_shader(event.args.device);
        },
        Vornelt::Event::EVENT_PRIORITY_DEFAULT);
    Standin::pump_window_messages();
    game_main_loop_frame(16);
    Vornelt::Event::EventHandler<Vornelt::Event::D3D9EndSceneEvent>::remove_listener(handle);

    EXPECT_EQ(differing, std::vector<std::string>{}) << "every state the pass read is back";
    // The list above is also empty if the listener never ran. In that case bound_after is still
    // null and differs from the loaded game shader, so this line tells the two cases apart.
    EXPECT_EQ(bound_after, game_shader.get());
    Screen screen = Standin::read_screen();
    // At scale 4 the texture covers 64 by 64 pixels from (420, 120), so the quadrants' centres lie
    // 16 and 48 pixels in, at 436 and 468 across and at 136 and 168 down.
    expect_quadrants(screen, {{{436, 136}, {468, 136}, {436, 168}, {468, 168}}});
    const auto &navpoint = Standin::Screen::navpoint;
    EXPECT_EQ(screen.pixel(static_cast<UINT>(navpoint.left + 4), static_cast<UINT>(navpoint.top + 4)), navpoint.rgb())
        << "the game's own drawing stays";
    new_scene(); // for the tear-down
}

TEST_F(DrawingGame, ACallersShaderOverTheSpritesKeepsItsConstants) {
    Released<IDirect3DTexture9> texture{texture_of(device, 16, 16, quadrant_pixels())};
    Released<IDirect3DPixelShader9> other{shader_from_resource(device, 103)};
    Sprite sprite(texture.get());
    const float constant[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    sprite.begin();
    // Bound after begin(), which binds the sprite's own shader and would replace one set earlier.
    // From here on draw() must leave constant 0 to the caller.
    device->SetPixelShader(other.get());
    device->SetPixelShaderConstantF(0, constant, 1);
    EXPECT_TRUE(sprite.draw(0, 0, 16, 16));
    Point2D position{20, 0};
    Vector2D scale{1, 1};
    // A colour far from the caller's constant. If draw() wrote it to constant 0, red would come
    // out near 3 instead of 64 and the check at (24, 4) would fail.
    ColorARGBInt color{1, 2, 3, 4};
    EXPECT_TRUE(sprite.draw(&position, nullptr, 0, &scale, &color));
    float after[4] = {};
    device->GetPixelShaderConstantF(0, after, 1);
    sprite.end();
    EXPECT_EQ(std::vector<float>(after, after + 4), std::vector<float>(constant, constant + 4));
    // The caller's shader multiplied by its own constant: red 255 × 0.25.
    auto pixels = drawn();
    EXPECT_TRUE(color_near(pixel(pixels, 4, 4), 0xFF400000));
    EXPECT_TRUE(color_near(pixel(pixels, 24, 4), 0xFF400000));
}

TEST_F(DrawingGame, MisuseIsRefusedWithItsErrorAndChangesNothing) {
    Sprite empty(nullptr);
    EXPECT_EQ(empty.device(), nullptr);
    // With no texture the four-argument draw reports false instead of throwing, while begin()
    // throws. The five-argument draw on a textured sprite, further down, throws if no pass was
    // begun.
    EXPECT_FALSE(empty.draw(0, 0, 10, 10));
    EXPECT_THROW(
        {
            try {
                empty.begin();
            }
            catch(const std::runtime_error &error) {
                EXPECT_STREQ(error.what(), "Failed to get device from texture!");
                // The message is checked inside and the exception thrown on, so that EXPECT_THROW
                // still sees it and checks its type.
                throw;
            }
        },
        std::runtime_error);

    Released<IDirect3DTexture9> texture{texture_of(device, 16, 16, quadrant_pixels())};
    Sprite sprite(texture.get());
    Point2D position{0, 0};
    Vector2D scale{1, 1};
    // Turns the outcome into text, so one comparison covers both that a logic_error was thrown and
    // what it says. An exception of another type is not caught here and fails the test.
    auto logic_error_of = [](const std::function<void()> &action) -> std::string {
        try {
            action();
        }
        catch(const std::logic_error &error) {
            return error.what();
        }
        return "(nothing thrown)";
    };
    EXPECT_EQ(logic_error_of([&] { sprite.end(); }), "Call to Sprite::end() without Sprite::begin()");
    EXPECT_EQ(logic_error_of([&] { sprite.draw(&position, nullptr, 0, &scale, nullptr); }),
              "Call to Sprite::draw() without Sprite::begin()");
    set_game_states(device, nullptr);
    sprite.begin();
    // If this second begin() saved states before refusing, it would save the pass's values over
    // the game's, and end() would then bring back the wrong ones. The check after end() would list
    // them.
    EXPECT_EQ(logic_error_of([&] { sprite.begin(); }), "Duplicated call to Sprite::begin()");
    sprite.end();
    EXPECT_EQ(states_differing(device, false), std::vector<std::string>{})
        << "a refused begin does not overwrite what the first one saved";

    IDirect3DDevice9 *own_device = sprite.device();
    EXPECT_EQ(own_device, device);
    // Counted while own_device still holds its reference, so the release that follows must lower
    // the count by exactly one.
    ULONG references = reference_count(device);
    own_device->Release();
    EXPECT_EQ(reference_count(device), references - 1) << "device() hands out a counted reference";
}

TEST_F(DrawingGame, ATextureOfAnotherDeviceGetsAShaderOfThatDevice) {
    // Declared first so that it is destroyed last, after the texture and the sprite that use its
    // device.
    Standin::Direct3D::StandaloneDevice own(64, 64);
    IDirect3DDevice9 *second = own.device();
    ASSERT_NE(second, nullptr);
    Released<IDirect3DTexture9> first_texture{texture_of(device, 16, 16, quadrant_pixels())};
    Released<IDirect3DTexture9> second_texture{texture_of(second, 16, 16, quadrant_pixels())};
    Sprite sprite(first_texture.get());
    // Direct3D 9 objects work only with the device that made them. After this change of texture, a
    // shader the sprite made for the first device could not be used in the pass on the second.
    sprite.update_texture(second_texture.get());
    second->BeginScene();
    sprite.begin();
    IDirect3DPixelShader9 *shader = bound_pixel_shader(second);
    ASSERT_NE(shader, nullptr);
    IDirect3DDevice9 *owner = nullptr;
    // The shader is still bound to the second device, which keeps it alive for this call.
    // GetDevice adds a reference to the device, hence the release below.
    shader->GetDevice(&owner);
    EXPECT_EQ(owner, second);
    owner->Release();
    Point2D position{0, 0};
    Vector2D scale{1, 1};
    ColorARGBInt color{0, 255, 0, 255}; // green only: red becomes black through the shader
    EXPECT_TRUE(sprite.draw(&position, nullptr, 0, &scale, &color));
    sprite.end();
    second->EndScene();
    Screen pixels = Standin::Direct3D::read_back_buffer(second);
    // The red quadrant times a green-only mask leaves nothing, and the green one stays as it is.
    // The sprite is opaque here, so what the uncleared back buffer held before does not matter.
    EXPECT_TRUE(color_near(pixels.pixel(4, 4), 0xFF000000));
    EXPECT_TRUE(color_near(pixels.pixel(12, 4), 0xFF00FF00));
}

// --- The pixel shaders --------------------------------------------------------------------------------

TEST_F(DrawingGame, TheShadersAreCompiledPs30Bytecode) {
    for(int id : {101, 103}) {
        auto bytes = Vornelt::load_resource_data(Vornelt::get_vornelt_module(), MAKEINTRESOURCEW(id), L"CSO");
        ASSERT_TRUE(bytes.has_value()) << id;
        // The version token is the first four bytes of the bytecode, so the size is asserted
        // before the copy reads them.
        ASSERT_GE(bytes->size(), 8u) << id;
        std::uint32_t version = 0;
        std::memcpy(&version, bytes->data(), 4);
        EXPECT_EQ(version, 0xFFFF0300u) << id; // ps_3_0
        Released<IDirect3DPixelShader9> shader{shader_from_resource(device, id)};
        EXPECT_NE(shader.get(), nullptr) << id;
    }
    EXPECT_FALSE(Vornelt::load_resource_data(Vornelt::get_vornelt_module(), MAKEINTRESOURCEW(999), L"CSO"));
    // A resource is found by its number and its type together: 103 exists as "CSO" but not as
    // "PNG".
    EXPECT_FALSE(Vornelt::load_resource_data(Vornelt::get_vornelt_module(), MAKEINTRESOURCEW(103), L"PNG"));
}

TEST_F(DrawingGame, TheLoadingScreenShaderDrawsItsFormula) {
    // A picture whose red rises from left to right, one step a texel: linear filtering reads it as
    // red(u) = (256 u − 0.5) / 255 inside, clamped at the edges.
    std::vector<std::uint32_t> gradient(256 * 4);
    for(std::size_t i = 0; i < gradient.size(); i++) {
        gradient[i] = 0xFF000000 | static_cast<std::uint32_t>(i % 256) << 16;
    }
    Released<IDirect3DTexture9> texture{texture_of(device, 256, 4, gradient)};
    Released<IDirect3DPixelShader9> shader{shader_from_resource(device, 101)};
    ASSERT_NE(shader.get(), nullptr);
    // Texel centres lie half a texel in, hence the 0.5. At x = 0.5 this gives 127.5 / 255, halfway
    // between texels 127 and 128. The second coordinate is ignored because all four rows are the
    // same.
    auto red = [](double x, double) { return std::clamp(256 * x - 0.5, 0.0, 255.0) / 255; };

    struct Case {
        double elapsed, opacity;
    };
    // The band at a quarter of the width, near the right edge, and (in its second crossing) at 0.4 over a
    // half-transparent screen.
    bool first = true;
    for(const Case &c : {Case{2.0, 1.0}, Case{4.9, 1.0}, Case{8.6, 0.5}}) {
        // The first case draws in the scene that SetUp opened. Each later one needs a new scene,
        // since drawn() closed the one before and the last picture has to be cleared away.
        if(!std::exchange(first, false)) {
            new_scene();
        }
        Sprite sprite(texture.get());
        sprite.begin();
        device->SetPixelShader(shader.get()); // as the loading screen draws
        // One register of four floats per row: the screen's size, then the 4 that
        // loading_screen_color also gets below, then the elapsed time and the opacity. The order
        // of the rows is the order of the shader's constants.
        const float constants[4][4] = {{static_cast<float>(screen_width), static_cast<float>(screen_height), 0, 0},
                                       {4.0f, 0, 0, 0},
                                       {static_cast<float>(c.elapsed), 0, 0, 0},
                                       {static_cast<float>(c.opacity), 0, 0, 0}};
        device->SetPixelShaderConstantF(0, &constants[0][0], 4);
        EXPECT_TRUE(sprite.draw(0, 0, static_cast<float>(screen_width), static_cast<float>(screen_height)));
        sprite.end();
        auto pixels = drawn();
        int worst = 0;
        for(UINT y : {60u, 240u, 420u}) {
            for(UINT x = 0; x < screen_width; x += 10) {
                auto color =
                    loading_screen_color(static_cast<double>(x) / screen_width, static_cast<double>(y) / screen_height,
                                         screen_width, c.elapsed, 4, red);
                for(int ch = 0; ch < 3; ch++) {
                    int shift = 16 - 8 * ch;
                    // What the device's blending should leave: the formula's colour weighted by
                    // the opacity, over the background. At opacity 0.5 a full channel gives 127.5
                    // + 32 * 0.5 = 143.5.
                    double expected = color[ch] * 255 * c.opacity + channel(background, shift) * (1 - c.opacity);
                    int difference =
                        static_cast<int>(std::lround(std::abs(channel(pixel(pixels, x, y), shift) - expected)));
                    // The largest difference goes into the test report, which shows how near a
                    // passing run came to the limit of 2.
                    worst = std::max(worst, difference);
                    EXPECT_LE(difference, 2) << "at " << x << "," << y << " channel " << ch << ", T " << c.elapsed
                                             << ": " << channel(pixel(pixels, x, y), shift) << " for " << expected;
                }
            }
        }
        RecordProperty("worst difference at T " + std::to_string(c.elapsed), worst);
    }
}

// --- Images -------------------------------------------------------------------------------------------

/// A texture of an image: one A8R8G8B8 level of the image's size in the managed pool, without usage flags
/// (dynamic usage is not allowed in that pool).
void expect_image_texture(IDirect3DTexture9 *texture, UINT width, UINT height) {
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    D3DSURFACE_DESC level{};
    texture->GetLevelDesc(0, &level);
    EXPECT_EQ(level.Width, width);
    EXPECT_EQ(level.Height, height);
    EXPECT_EQ(level.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(level.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(level.Usage, 0u);
}

TEST_F(DrawingGame, TheLoadingScreenPictureBecomesATextureOfItsPixels) {
    Released<IDirect3DTexture9> texture;
    ASSERT_EQ(Vornelt::load_texture_from_resource(MAKEINTRESOURCEW(102), Vornelt::get_vornelt_module(), device,
                                                  texture.out()),
              S_OK);
    ASSERT_NE(texture.get(), nullptr);
    expect_image_texture(texture.get(), 3840, 2160);
    auto pixels = VorneltTest::texture_pixels(texture.get());
    std::ifstream samples(made_resources / "loading_screen_samples.txt");
    int checked = 0;
    // Each sample is a position and its red, green and blue. Reading stops at the end of the file
    // or at the first thing that is not a number; a missing file gives no samples, which the count
    // after the loop turns into a failure.
    for(unsigned x, y, r, g, b; samples >> x >> y >> r >> g >> b; checked++) {
        EXPECT_EQ(pixels[static_cast<std::size_t>(y) * 3840 + x], 0xFF000000 | r << 16 | g << 8 | b) << x << "," << y;
    }
    EXPECT_GE(checked, 8);
}

TEST_F(DrawingGame, AMissingResourceIsLoggedAndGivesNoTexture) {
    // A made-up pointer that is not null, so the check below proves that the function cleared it
    // and did not just leave it alone. The corrupt files' test does the same.
    IDirect3DTexture9 *texture = reinterpret_cast<IDirect3DTexture9 *>(1);
    ULONG references = reference_count(device);
    EXPECT_EQ(
        Vornelt::load_texture_from_resource(MAKEINTRESOURCEW(999), Vornelt::get_vornelt_module(), device, &texture),
        E_FAIL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(reference_count(device), references);
    EXPECT_NE(VorneltTest::game_log().find("ERROR [Vornelt] Failed to load image 999 from resource!"),
              std::string::npos)
        << VorneltTest::game_log();
}

TEST_F(DrawingGame, AnImageFileBecomesATextureOfItsSizeAndPixels) {
    // Five by three pixels of all kinds, translucent and transparent ones too.
    std::vector<std::uint32_t> image = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000,
                                        0x80FF8000, 0x00123456, 0x40ABCDEF, 0xFF010203, 0xC0FEDCBA,
                                        0xFF7F7F7F, 0x01000000, 0xFFFFFF00, 0x80808080, 0xFF00FFFF};
    // The accented letter checks that the path reaches the decoder in wide characters, without a
    // narrow conversion that might lose it.
    fs::path path = game_directory / L"images" / L"\u00e9tat 5x3.png";
    VorneltTest::write_file(path, VorneltTest::rgba_png(5, 3, image));
    Released<IDirect3DTexture9> texture;
    ASSERT_EQ(Vornelt::load_texture_from_file(path.c_str(), device, texture.out()), S_OK);
    expect_image_texture(texture.get(), 5, 3);
    // Exact equality, alpha included. Premultiplied colours would show up here: 0x80FF8000 would
    // come back as 0x80804000, and 0x00123456 would lose its colour altogether.
    EXPECT_EQ(VorneltTest::texture_pixels(texture.get()), image);
}

TEST_F(DrawingGame, ACorruptOrMissingFileGivesNoTextureAndLeavesNothingBehind) {
    std::vector<std::uint32_t> image(64 * 64, 0xFF336699);
    std::string good = VorneltTest::rgba_png(64, 64, image);
    struct Case {
        const char *what;
        std::string bytes; // empty: no file at all
    };
    // A PNG begins with an 8-byte signature and a 25-byte IHDR chunk, 33 bytes in all, so the last
    // case knows its size but has no pixels. The case cut in half has a whole header too and
    // breaks off later.
    const Case cases[] = {
        {"missing", ""},
        {"not an image", std::string(5000, 'x')},
        {"cut inside its pixels", good.substr(0, good.size() / 2)},
        {"only its header", good.substr(0, 33)},
    };
    for(const Case &c : cases) {
        fs::path path = game_directory / L"images" / (std::string(c.what) + ".png");
        // Removes what an earlier run may have left, so that the "missing" case really has no
        // file. Removing a file that does not exist is not an error.
        fs::remove(path);
        if(!c.bytes.empty()) {
            VorneltTest::write_file(path, c.bytes);
        }
        // A texture holds a reference to its device, so an unchanged count after the failed load
        // shows that none was created and then forgotten.
        ULONG references = reference_count(device);
        IDirect3DTexture9 *texture = reinterpret_cast<IDirect3DTexture9 *>(1);
        HRESULT result = Vornelt::load_texture_from_file(path.c_str(), device, &texture);
        EXPECT_TRUE(FAILED(result)) << c.what;
        EXPECT_EQ(texture, nullptr) << c.what;
        EXPECT_EQ(reference_count(device), references) << c.what << ": a texture was left behind";
    }
}

} // namespace
