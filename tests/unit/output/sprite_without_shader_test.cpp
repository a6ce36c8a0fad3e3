// A sprite in a module without the framework's resources (this test links the framework's code but not
// its resource script): it has no pixel shader, so a pass draws on the fixed-function stages, the
// texture's colours times the white vertex colour, and no colour mask reaches the device.
#include <gtest/gtest.h>

#include <vornelt/output/sprite.hpp>

#include "test_device.hpp"

namespace {

using VorneltTest::TestDevice;

TEST(SpriteWithoutShader, DrawsTheTexturesOwnColoursAndSetsNoConstant) {
    TestDevice device(64, 64);
    ASSERT_TRUE(device.valid());
    std::vector<std::uint32_t> pixels(8 * 8, 0xFF30C060);
    IDirect3DTexture9 *texture = device.texture(8, 8, pixels);
    ASSERT_NE(texture, nullptr);

    device.clear(0xFF000000);
    const float constant[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    device->SetPixelShaderConstantF(0, constant, 1);
    device->BeginScene();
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
    device->EndScene();

    float after[4] = {};
    device->GetPixelShaderConstantF(0, after, 1);
    EXPECT_EQ(std::vector<float>(after, after + 4), std::vector<float>(constant, constant + 4));
    auto drawn = device.read_back();
    EXPECT_EQ(drawn[10 * 64 + 10], 0xFF30C060u);
    EXPECT_EQ(drawn[2 * 64 + 2], 0xFF000000u);
    texture->Release();
}

} // namespace
