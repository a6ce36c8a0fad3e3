// A sprite in a module without the framework's resources (this test links the framework's code but not
// its resource script): it has no pixel shader, so a pass draws on the fixed-function stages, the
// texture's colours times the white vertex colour, and no colour mask reaches the device.
#include <gtest/gtest.h>

#include <vornelt/output/sprite.hpp>

#include "direct3d/device.hpp"
#include "textures.hpp"

namespace {

TEST(SpriteWithoutShader, DrawsTheTexturesOwnColoursAndSetsNoConstant) {
    Standin::Direct3D::StandaloneDevice own(64, 64);
    IDirect3DDevice9 *device = own.device();
    ASSERT_NE(device, nullptr);
    std::vector<std::uint32_t> pixels(8 * 8, 0xFF30C060);
    IDirect3DTexture9 *texture = VorneltTest::texture_of(device, 8, 8, pixels);
    ASSERT_NE(texture, nullptr);

    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    const float constant[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    device->SetPixelShaderConstantF(0, constant, 1);
    device->BeginScene();
    {
        Vornelt::Sprite sprite(texture);
        sprite.begin();
        IDirect3DPixelShader9 *bound = reinterpret_cast<IDirect3DPixelShader9 *>(1);
        device->GetPixelShader(&bound);
        EXPECT_EQ(bound, nullptr);
        Vornelt::Engine::Point2D position{4, 4};
        Vornelt::Engine::Vector2D scale{2, 2};
        Vornelt::Engine::ColorARGBInt dark{0, 0, 0, 255};
        EXPECT_TRUE(sprite.draw(&position, nullptr, 0, &scale, &dark));
        sprite.end();
    }
    device->EndScene();

    float after[4] = {};
    device->GetPixelShaderConstantF(0, after, 1);
    EXPECT_EQ(std::vector<float>(after, after + 4), std::vector<float>(constant, constant + 4));
    auto drawn = Standin::Direct3D::read_back_buffer(device);
    EXPECT_EQ(drawn.pixel(10, 10), 0x30C060u);
    EXPECT_EQ(drawn.pixel(2, 2), 0x000000u);
    texture->Release();
}

} // namespace
