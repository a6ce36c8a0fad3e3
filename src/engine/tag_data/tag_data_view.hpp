// Bounded reads of tag data: a view of a tag data image at its absolute address. Every read names the
// absolute address it reads from and succeeds only when all of its bytes lie inside the view, so data
// from an untrusted map never leads a reader outside it. No Windows headers: the view works on the
// game's region as well as on a copy of a map file's tag data. The loaded map's tag data as a whole
// (the region and the imported tag data) is read through `loaded_tag_data` (tag_data_spaces.hpp).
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

    /// The `size` bytes at `data`, addressed where they lie in the game's 32-bit process: its own memory,
    /// or a block of ours that its tag data reaches.
    static TagDataView in_memory(const std::byte *data, std::uint32_t size) noexcept {
        return TagDataView(data, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data)), size);
    }

    constexpr const std::byte *data() const noexcept { return data_; }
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
    /// memory where the data lies at its address (`in_memory`).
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

} // namespace Vornelt::Engine
