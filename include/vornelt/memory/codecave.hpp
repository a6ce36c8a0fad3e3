// A code cave: a small buffer of executable memory that the framework fills with instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "../api.hpp"

namespace Vornelt::Memory {

class VORNELT_API Codecave {
public:
    /// A cave of 64 bytes, the size every hook uses.
    Codecave();
    /// A cave of `capacity` bytes. Both constructors take zero-filled executable memory that the
    /// framework allocates for caves (never memory shared with data).
    explicit Codecave(std::uint32_t capacity);
    ~Codecave();

    Codecave(const Codecave &) = delete;
    Codecave &operator=(const Codecave &) = delete;

    /// The last byte written; std::runtime_error "Codecave is empty" when nothing is written yet.
    std::byte *top() const;
    std::byte *data() const noexcept { return data_; }
    std::uint32_t size() const noexcept { return size_; }
    std::uint32_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }

    /// While locked, every writer leaves the bytes and the size unchanged.
    void lock() noexcept { locked_ = true; }
    void unlock() noexcept { locked_ = false; }
    bool locked() const noexcept { return locked_; }

    /// true: makes the written bytes read-write-execute, keeping their previous protection (throws
    /// std::runtime_error when the protection cannot be changed). false: the cave stays executable,
    /// since its pages are shared with other caves.
    void enable_execute_access(bool enable);
    std::uint32_t old_protection() const noexcept { return old_protection_; }

    /// Appends bytes. Throws std::runtime_error "Codecave is full" instead of writing past the capacity.
    void write(std::span<const std::byte> bytes);

    /// Appends `opcode` and the 32-bit relative operand that reaches `target` from the end of the
    /// instruction (E8 call, E9 jump). The operand is computed from the last byte written, so a locked
    /// cave that is empty throws "Codecave is empty".
    void write_relative(std::uint8_t opcode, const void *target);

private:
    void check_room(std::size_t count) const;

    std::byte *data_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t size_ = 0;
    bool locked_ = false;
    std::uint32_t old_protection_ = 0;
};

} // namespace Vornelt::Memory
