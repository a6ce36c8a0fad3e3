// Room of address space reserved at once and committed page by page from its start as it is needed, for
// what must never move while it grows. No Windows headers: the system's room is reserved_pages.cpp's.
#pragma once

#include <cstddef>
#include <memory>

namespace Vornelt::Memory {

class ReservedPages {
public:
    virtual ~ReservedPages() = default;

    /// The start of the room; what lies there stays there until the room is freed.
    virtual std::byte *data() const noexcept = 0;

    /// Makes the first `size` bytes usable, those never committed before zero-filled. False, with
    /// nothing changed, when the room is smaller or the system has no memory for them.
    virtual bool commit(std::size_t size) noexcept = 0;
};

/// Room for `size` bytes, of which none is committed yet. Throws std::bad_alloc when the process has no
/// address space of that size left.
std::unique_ptr<ReservedPages> reserve_pages(std::size_t size);

} // namespace Vornelt::Memory
