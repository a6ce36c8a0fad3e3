// The allocation functions of a test program that links counting_allocator.cpp count while asked to.
#pragma once

namespace VorneltTest {

/// Counts the allocations made while it lives (and allocates nothing itself).
class AllocationCount {
public:
    AllocationCount() noexcept;
    ~AllocationCount();
    AllocationCount(const AllocationCount &) = delete;
    AllocationCount &operator=(const AllocationCount &) = delete;

    /// The allocations made since it was made.
    int allocations() const noexcept;
};

} // namespace VorneltTest
