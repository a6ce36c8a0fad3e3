// Small value types of the engine that cross the framework's interface, laid out as they lie in the
// game's memory.
#pragma once

#include <cstdint>

namespace Vornelt::Engine {

/// The game's 32-bit handle of a tag, object or player: the index into its table in the low 16 bits,
/// the id in the high 16 bits. All bits set means none.
struct ResourceHandle {
    std::uint32_t handle;

    static constexpr std::uint32_t none = 0xFFFFFFFF;

    constexpr std::uint16_t index() const noexcept { return static_cast<std::uint16_t>(handle & 0xFFFF); }
    constexpr std::uint16_t id() const noexcept { return static_cast<std::uint16_t>(handle >> 16); }
    constexpr bool is_none() const noexcept { return handle == none; }

    friend constexpr bool operator==(ResourceHandle, ResourceHandle) = default;
};
static_assert(sizeof(ResourceHandle) == 4);

/// The game's 32-bit tag class code: four characters read as a big-endian number, the first character in
/// the high byte ("bipd" is 0x62697064); shorter codes are padded with blanks; 0xFFFFFFFF means none.
/// The class codes and their names come with the tag lookups.
enum TagClassInt : std::uint32_t;

/// A screen position in whole units: signed 16-bit x, then y.
struct Point2DInt {
    std::int16_t x;
    std::int16_t y;
};
static_assert(sizeof(Point2DInt) == 4);

/// A point in a plane or on the screen: x, then y.
struct Point2D {
    float x;
    float y;
};
static_assert(sizeof(Point2D) == 8);

/// A point in the world: x, y, z.
struct Point3D {
    float x;
    float y;
    float z;
};
static_assert(sizeof(Point3D) == 12);

/// A direction or a pair of factors in a plane: i, then j.
struct Vector2D {
    float i;
    float j;
};
static_assert(sizeof(Vector2D) == 8);

/// A rotation as a quaternion: the vector part i, j, k, then the scalar part w.
struct Quaternion {
    float i;
    float j;
    float k;
    float w;
};
static_assert(sizeof(Quaternion) == 16);

/// The game's 32-bit colour: one byte each, blue first and alpha last in memory.
struct ColorARGBInt {
    std::uint8_t blue;
    std::uint8_t green;
    std::uint8_t red;
    std::uint8_t alpha;
};
static_assert(sizeof(ColorARGBInt) == 4);

/// A colour as the game keeps it: four floats from 0 to 1, alpha first.
struct ColorARGB {
    float alpha;
    float red;
    float green;
    float blue;
};
static_assert(sizeof(ColorARGB) == 16);

} // namespace Vornelt::Engine
