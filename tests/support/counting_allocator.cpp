// Replaces the program's allocation functions with ones that count while an AllocationCount lives.
#include "counting_allocator.hpp"

#include <cstdlib>
#include <new>

namespace {

// Both variables are shared by the whole program, so counts don't nest: a second AllocationCount
// resets the first one's number, and whichever ends first stops the counting for both.
bool counting = false;
int counted_allocations = 0;

void *allocate(std::size_t size) {
    if(counting) {
        ++counted_allocations;
    }
    // malloc may return null for zero bytes, so a size of 0 asks for 1 and null can only mean
    // failure.
    if(void *memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

namespace VorneltTest {

AllocationCount::AllocationCount() noexcept {
    counted_allocations = 0;
    counting = true;
}

AllocationCount::~AllocationCount() {
    counting = false;
}

int AllocationCount::allocations() const noexcept {
    return counted_allocations;
}

} // namespace VorneltTest

void *operator new(std::size_t size) {
    return allocate(size);
}
void *operator new[](std::size_t size) {
    return allocate(size);
}
// Each form of delete must use free, since the memory came from malloc.
void operator delete(void *memory) noexcept {
    std::free(memory);
}
void operator delete[](void *memory) noexcept {
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept {
    std::free(memory);
}
