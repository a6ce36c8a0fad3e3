// Whether an address is one of a block's elements: the elements from its address up to its count of
// them, never the structure right behind the last one, whatever the count and the address say.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "engine/tag_data/tag_data_access.hpp"

namespace {

using namespace Vornelt::Engine;

/// An element of 12 bytes, as the game's smaller blocks have them.
struct Element {
    std::uint32_t words[3];
};

TEST(TagDataAccess, ABlockHoldsItsElementsAndNothingBehindTheLast) {
    Element elements[4] = {};
    const auto *bytes = reinterpret_cast<const std::byte *>(elements);
    struct Case {
        std::uint32_t count;
        Element *first;
        const void *address;
        bool held;
    };
    const Case cases[] = {
        {3, elements, &elements[0], true},
        {3, elements, &elements[2], true},
        {3, elements, bytes + 3 * sizeof(Element) - 1, true}, // the last byte of the last element
        {3, elements, &elements[3], false},                   // the structure behind the last one
        {1, elements, &elements[1], false},
        {0, elements, &elements[0], false},
        {3, elements + 1, &elements[0], false}, // before the first
        {3, elements + 1, bytes + sizeof(Element) - 1, false},
        {3, nullptr, nullptr, false},
        {0xFFFFFFFF, elements, &elements[3], true}, // a count that no 32-bit product holds
        {0xFFFFFFFF, nullptr, &elements[3], false},
    };
    for(std::size_t index = 0; index < std::size(cases); index++) {
        const Case &c = cases[index];
        SCOPED_TRACE(testing::Message() << "case " << index);
        const TagReflexive<Element> block{c.count, c.first, 0};
        EXPECT_EQ(block_holds(block, c.address), c.held);
    }
}

} // namespace
