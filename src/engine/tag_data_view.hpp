// Bounded reads of tag data: a view of a tag data image at its absolute address. Every read names the
// absolute address it reads from and succeeds only when all of its bytes lie inside the view, so data
// from an untrusted map never leads a reader outside it. No Windows headers: the view works on the
// game's region as well as on a copy of a map file's tag data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace Vornelt::Engine {

class TagDataView {
public:
    /// The `size` bytes at `data`, which the game addresses from `address` on.
    constexpr TagDataView(const std::byte *data, std::uint32_t address, std::uint32_t size) noexcept
        : data_(data), address_(address), size_(size) {}

    constexpr std::uint32_t address() const noexcept { return address_; }
    constexpr std::uint32_t size() const noexcept { return size_; }

    /// Whether the `size` bytes from `address` on lie inside the view. Addresses are taken as 64-bit
    /// numbers, so that an address plus an offset read from the data cannot wrap around.
    constexpr bool contains(std::uint64_t address, std::uint64_t size) const noexcept {
        return address >= address_ && address - address_ <= size_ && size <= size_ - (address - address_);
    }

    /// The bytes at an address, when the whole range lies inside the view.
    const std::byte *bytes(std::uint64_t address, std::uint64_t size) const noexcept {
        return contains(address, size) ? data_ + (address - address_) : nullptr;
    }

    template <typename T>
    std::optional<T> read(std::uint64_t address) const noexcept {
        const std::byte *at = bytes(address, sizeof(T));
        if(at == nullptr) {
            return std::nullopt;
        }
        T value;
        std::memcpy(&value, at, sizeof(T));
        return value;
    }

    /// The structure of type T at an address, when all of its bytes lie inside the view; for a view of
    /// the game's own memory (`game_tag_data`), where the data lies at its address.
    template <typename T>
    T *structure(std::uint64_t address) const noexcept {
        return contains(address, sizeof(T)) ? reinterpret_cast<T *>(const_cast<std::byte *>(bytes(address, sizeof(T))))
                                            : nullptr;
    }

    /// The zero-terminated text at an address, when it starts and ends inside the view.
    std::optional<std::string_view> text(std::uint64_t address) const noexcept {
        const std::byte *at = bytes(address, 1);
        if(at == nullptr) {
            return std::nullopt;
        }
        auto room = static_cast<std::size_t>(size_ - (address - address_));
        const void *end = std::memchr(at, 0, room);
        if(end == nullptr) {
            return std::nullopt;
        }
        return std::string_view(reinterpret_cast<const char *>(at),
                                static_cast<std::size_t>(static_cast<const std::byte *>(end) - at));
    }

private:
    const std::byte *data_;
    std::uint32_t address_;
    std::uint32_t size_;
};

/// The game's tag data region, at 0x40440000 in every edition, for bounded reads of the loaded map.
inline TagDataView game_tag_data() noexcept {
    constexpr std::uint32_t address = 0x40440000;
    constexpr std::uint32_t size = 0x1700000;
    return TagDataView(reinterpret_cast<const std::byte *>(static_cast<std::uintptr_t>(address)), address, size);
}

} // namespace Vornelt::Engine
