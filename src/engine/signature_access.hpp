// The three forms in which game access uses a found signature: the location itself, the stored
// address (the 32-bit operand at the location, or at a fixed distance from it where the game's code puts
// the operand a few instructions on) and the pointed value (the 32-bit value at the stored address).
// Callers look each signature up once and keep the result in a function-local static.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <vornelt/memory/signature.hpp>

#include "core/unaligned_read.hpp"

namespace Vornelt::Engine {

/// The location of the signature `name`; throws std::runtime_error `missing` when the game lacks it.
/// Kept in a function-local static, it is looked up until it is found, and its error thrown each time.
inline std::byte *required_location(const char *name, const char *missing) {
    const Memory::Signature *signature = Memory::get_signature(name);
    if(signature == nullptr) {
        throw std::runtime_error(missing);
    }
    return signature->data();
}

/// The 32-bit little-endian value at `address`, as an address.
inline std::byte *read_address(const std::byte *address) noexcept {
    return reinterpret_cast<std::byte *>(static_cast<std::uintptr_t>(read_unaligned<std::uint32_t>(address)));
}

/// The stored address of a signature: the operand at its location plus `distance`; null for an absent
/// signature.
inline std::byte *stored_address(const Memory::Signature *signature, std::size_t distance = 0) noexcept {
    return signature != nullptr ? read_address(signature->data() + distance) : nullptr;
}

/// The pointed value of a signature: the 32-bit value at its stored address (read `distance` past the
/// location); null for an absent signature or a null stored address.
inline std::byte *pointed_value(const Memory::Signature *signature, std::size_t distance = 0) noexcept {
    std::byte *address = stored_address(signature, distance);
    return address != nullptr ? read_address(address) : nullptr;
}

/// The pointed value of a signature, kept once it is not null. The game fills some of the addresses it
/// points through only after start-up, so a null value is read again at the next call; the signature
/// itself is looked up once.
class PointedValue {
public:
    explicit PointedValue(const char *signature, std::size_t distance = 0)
        : signature_(Memory::get_signature(signature)), distance_(distance) {}

    std::byte *get() noexcept {
        if(value_ == nullptr) {
            value_ = pointed_value(signature_, distance_);
        }
        return value_;
    }

private:
    const Memory::Signature *signature_;
    std::size_t distance_;
    std::byte *value_ = nullptr;
};

} // namespace Vornelt::Engine
