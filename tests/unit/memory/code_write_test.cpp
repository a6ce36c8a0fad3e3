// Writes into code: the protection of exactly the bytes written is changed and put back, region by
// region, and a protection that cannot be changed means no write at all.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <vornelt/memory/code_write.hpp>

using namespace Vornelt::Memory;

namespace {

constexpr std::size_t page_size = 0x1000;

DWORD protection_of(const void *address) {
    MEMORY_BASIC_INFORMATION region{};
    EXPECT_EQ(VirtualQuery(address, &region, sizeof(region)), sizeof(region));
    return region.Protect;
}

/// Pages of their own, each committed with a protection of the list (0: reserved, not committed).
class Pages {
public:
    explicit Pages(std::vector<DWORD> protections) : protections_(std::move(protections)) {
        base_ = static_cast<std::byte *>(
            VirtualAlloc(nullptr, protections_.size() * page_size, MEM_RESERVE, PAGE_NOACCESS));
        for(std::size_t index = 0; index < protections_.size(); ++index) {
            if(protections_[index] == 0) {
                continue;
            }
            std::byte *at = this->page(index);
            VirtualAlloc(at, page_size, MEM_COMMIT, PAGE_READWRITE);
            std::memset(at, 0xCC, page_size);
            DWORD ignored = 0;
            VirtualProtect(at, page_size, protections_[index], &ignored);
        }
    }
    ~Pages() { VirtualFree(base_, 0, MEM_RELEASE); }

    std::byte *page(std::size_t index) const { return base_ + index * page_size; }

    /// The protection of every committed page is still the one it was given.
    void expect_protections_kept() const {
        for(std::size_t index = 0; index < protections_.size(); ++index) {
            if(protections_[index] != 0) {
                EXPECT_EQ(protection_of(page(index)), protections_[index]) << "page " << index;
            }
        }
    }

private:
    std::vector<DWORD> protections_;
    std::byte *base_ = nullptr;
};

std::vector<std::uint8_t> bytes_at(const std::byte *address, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::memcpy(bytes.data(), address, count);
    return bytes;
}

} // namespace

TEST(CodeWrite, AWriteOverPagesOfSeveralProtectionsPutsEachOneBack) {
    Pages pages({PAGE_EXECUTE_READ, PAGE_READONLY, PAGE_EXECUTE_READWRITE, 0});
    // From the last bytes of the first page over the whole second page into the third.
    std::byte *start = pages.page(0) + page_size - 3;
    std::vector<std::uint16_t> values(page_size + 6);
    for(std::size_t index = 0; index < values.size(); ++index) {
        values[index] = static_cast<std::uint16_t>(index * 7);
    }
    write_code(start, values.data(), static_cast<std::uint32_t>(values.size()));

    for(std::size_t index = 0; index < values.size(); ++index) {
        ASSERT_EQ(static_cast<std::uint8_t>(start[index]), static_cast<std::uint8_t>(index * 7)) << index;
    }
    EXPECT_EQ(static_cast<std::uint8_t>(start[-1]), 0xCC);
    EXPECT_EQ(static_cast<std::uint8_t>(start[values.size()]), 0xCC);
    pages.expect_protections_kept();
}

TEST(CodeWrite, EachProtectionComesBackAfterASmallWrite) {
    for(DWORD protection : {PAGE_READONLY, PAGE_READWRITE, PAGE_EXECUTE_READ, PAGE_EXECUTE_READWRITE}) {
        Pages pages({protection});
        fill_with_nops(pages.page(0) + 10, 3);
        EXPECT_EQ(bytes_at(pages.page(0) + 9, 5), (std::vector<std::uint8_t>{0xCC, 0x90, 0x90, 0x90, 0xCC}))
            << "protection 0x" << std::hex << protection;
        pages.expect_protections_kept();
    }
}

TEST(CodeWrite, TheLowByteOfEachCellIsWritten) {
    Pages pages({PAGE_EXECUTE_READ});
    const std::uint16_t values[] = {0x90, 0x1E8, 0xFFFF};
    write_code(pages.page(0), values, 3);
    EXPECT_EQ(bytes_at(pages.page(0), 4), (std::vector<std::uint8_t>{0x90, 0xE8, 0xFF, 0xCC}));
}

TEST(CodeWrite, ACountOfZeroTouchesNothing) {
    // A page that is only reserved: any change of its protection fails, so trying one would throw.
    Pages pages({0});
    const std::uint16_t values[] = {0x90};
    EXPECT_NO_THROW(write_code(pages.page(0), values, 0));
    EXPECT_NO_THROW(fill_with_nops(pages.page(0), 0));
}

TEST(CodeWrite, AProtectionThatCannotBeChangedMeansNoWrite) {
    // The second page is reserved only: its protection cannot be changed.
    Pages pages({PAGE_EXECUTE_READ, 0});
    const std::vector<std::uint16_t> values(8, 0x90);
    EXPECT_THROW(write_code(pages.page(0) + page_size - 4, values.data(), 8), std::runtime_error);
    EXPECT_EQ(bytes_at(pages.page(0) + page_size - 4, 4), (std::vector<std::uint8_t>(4, 0xCC)));
    EXPECT_THROW(fill_with_nops(pages.page(1), 4), std::runtime_error);
    pages.expect_protections_kept();
}

TEST(CodeWrite, RelativeOperandsLeadToTheirTargets) {
    const auto at = [](std::uintptr_t address) { return reinterpret_cast<const void *>(address); };
    EXPECT_EQ(calculate_32bit_offset(at(0x1005), at(0x0F00)), -0x105);
    EXPECT_EQ(calculate_32bit_offset(at(0x1005), at(0x2005)), 0x1000);
    EXPECT_EQ(calculate_32bit_offset(at(0x10), at(0xFFFFFFF0)), -0x20); // wraps around the address space

    // A jump at the start of a buffer to a place before it, and one to a place after it.
    alignas(4) std::array<std::byte, 16> code{};
    for(std::intptr_t distance : {-0x105, 0x40}) {
        const auto *target =
            reinterpret_cast<const std::byte *>(reinterpret_cast<std::uintptr_t>(code.data()) + distance);
        const std::int32_t operand = calculate_32bit_offset(code.data() + 5, target);
        std::memcpy(code.data() + 1, &operand, 4);
        EXPECT_EQ(follow_32bit_offset(reinterpret_cast<const std::uint32_t *>(code.data() + 1)), target);
    }
}

TEST(CodeWrite, OnlyAJumpCountsAsAlreadyHooked) {
    const std::byte jump[] = {std::byte{0xE9}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}};
    const std::byte call[] = {std::byte{0xE8}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}};
    EXPECT_TRUE(already_hooked(jump));
    EXPECT_FALSE(already_hooked(call));
}
