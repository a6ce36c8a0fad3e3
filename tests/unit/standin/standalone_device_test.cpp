// A window with a Direct3D 9 device of its own, as tests that draw outside a stand-in game use it:
// what it draws is read back pixel for pixel.
#include "direct3d/device.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Standin::Direct3D;

TEST(StandaloneDevice, DrawsFlatQuadsAndReadsThemBack) {
    StandaloneDevice own(320, 240);
    IDirect3DDevice9 *device = own.device();
    ASSERT_NE(device, nullptr);
    D3DDEVICE_CREATION_PARAMETERS creation;
    ASSERT_EQ(device->GetCreationParameters(&creation), D3D_OK);
    EXPECT_NE(creation.BehaviorFlags & D3DCREATE_MULTITHREADED, 0U) << "usable from a second thread";
    EXPECT_EQ(creation.hFocusWindow, own.window());

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0x10, 0x20, 0x30), 1.0F, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    draw_flat_quad(device, quad_of(10, 20, 30, 40), D3DCOLOR_XRGB(0xC0, 0x40, 0x40));
    ASSERT_EQ(device->EndScene(), D3D_OK);

    const Standin::Png::Image image = read_back_buffer(device);
    ASSERT_EQ(image.width, 320U);
    ASSERT_EQ(image.height, 240U);
    // The quad covers exactly the pixels of its rectangle.
    EXPECT_EQ(image.pixel(10, 20), 0xC04040U);
    EXPECT_EQ(image.pixel(39, 59), 0xC04040U);
    EXPECT_EQ(image.pixel(40, 59), 0x102030U);
    EXPECT_EQ(image.pixel(39, 60), 0x102030U);
    EXPECT_EQ(image.pixel(9, 20), 0x102030U);
    EXPECT_EQ(image.pixel(10, 19), 0x102030U);
    const SIZE size = back_buffer_size(device);
    EXPECT_EQ(size.cx, 320);
    EXPECT_EQ(size.cy, 240);
}

} // namespace
