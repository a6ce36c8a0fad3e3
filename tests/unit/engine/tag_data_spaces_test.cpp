// The spaces of the loaded map's tag data: every read lies whole inside one space, next to memory that
// may not be read at all, and tag importing's block is a space from its registration to its withdrawal.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/tag_data/tag_data_spaces.hpp"

namespace {

using namespace Vornelt::Engine;

// Checks which addresses count as tag data and that a read stays inside one stretch of memory. A
// TagDataView names one stretch; TagDataSpaces holds a first view and a list of further ones.
// loaded_tag_data() gives the spaces of the current map: its fixed region and the blocks
// registered by importing. Registrations and the source of the header's size are shared by the
// whole process, so tests that set them undo that at their end, and later tests rely on it.
constexpr std::size_t page_size = 0x1000;

/// A readable page followed by one that faults when read: a read past a space laid at the end of the
/// first page crashes the test.
class GuardedPage {
public:
    GuardedPage()
        : base_(static_cast<std::byte *>(
              VirtualAlloc(nullptr, 2 * page_size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))) {
        DWORD old = 0;
        // VirtualProtect fails without a place to store the earlier protection, so old is passed
        // although its value is not used.
        if(base_ == nullptr || !VirtualProtect(base_ + page_size, page_size, PAGE_NOACCESS, &old)) {
            throw std::runtime_error("no guarded page");
        }
    }
    // A copy would release the same pages a second time.
    GuardedPage(const GuardedPage &) = delete;
    GuardedPage &operator=(const GuardedPage &) = delete;
    // MEM_RELEASE requires a size of 0 and the address that VirtualAlloc returned; it frees both
    // pages together.
    ~GuardedPage() { VirtualFree(base_, 0, MEM_RELEASE); }

    /// The first byte that may not be read.
    std::byte *end() const noexcept { return base_ + page_size; }

private:
    std::byte *base_;
};

// Widened to 64 bits so that sums of an address and a size in the tests do not wrap in a 32-bit
// process.
std::uint64_t address_of(const std::byte *at) {
    return reinterpret_cast<std::uintptr_t>(at);
}

TEST(TagDataSpaces, AReadLiesWholeInsideOneSpace) {
    // Two spaces that touch, at the end of the readable page: the first all 'a', the second "bbbbb", a
    // zero, and 'b' up to its last byte.
    GuardedPage page;
    // The two spaces fill the last 64 bytes of the page, so offset 32 is the border between them
    // and offset 64 the first byte that faults.
    std::byte *first = page.end() - 64;
    std::byte *second = page.end() - 32;
    std::memset(first, 'a', 32);
    std::memset(second, 'b', 32);
    second[5] = std::byte{0};
    const TagDataSpaces spaces(TagDataView::in_memory(first, 32),
                               std::make_shared<const std::vector<TagDataView>>(1, TagDataView::in_memory(second, 32)));

    struct Range {
        std::uint64_t address;
        std::uint64_t size;
        bool inside;
    };
    const std::uint64_t start = address_of(first);
    // An empty range at the very end is inside, while one byte there is not. The range of 16 at
    // offset 24 covers 24 to 39 and crosses the border at 32, so it is refused although both
    // halves are readable. In the last two rows address plus size wraps past 64 bits: a check that
    // compared the plain sum with the end would let them through.
    const Range ranges[] = {
        {start, 32, true},
        {start + 32, 32, true},
        {start + 63, 1, true},
        {start + 64, 0, true},
        {start, 64, false},
        {start + 24, 16, false},
        {start + 64, 1, false},
        {start - 1, 1, false},
        {start + 31, 2, false},
        {start, std::numeric_limits<std::uint64_t>::max(), false},
        {std::numeric_limits<std::uint64_t>::max(), 2, false},
    };
    for(const Range &range : ranges) {
        EXPECT_EQ(spaces.contains(range.address, range.size), range.inside)
            << range.address - start << "+" << range.size;
        EXPECT_EQ(spaces.bytes(range.address, range.size) != nullptr, range.inside) << range.address - start;
    }
    // Offset 60 leaves 4 bytes: enough for a 32-bit value, too few for a 64-bit one.
    EXPECT_EQ(spaces.structure<std::uint32_t>(start + 60), reinterpret_cast<std::uint32_t *>(page.end() - 4));
    EXPECT_EQ(spaces.structure<std::uint64_t>(start + 60), nullptr);
    EXPECT_EQ(spaces.read<std::uint32_t>(start + 30), std::nullopt) << "the border between the spaces";
    // Bytes 28 to 31 are the last four of the first space, all 'a' (0x61).
    EXPECT_EQ(spaces.read<std::uint32_t>(start + 28), 0x61616161u);

    EXPECT_EQ(spaces.text(start + 32), "bbbbb");
    // The first space has no zero. A search that ran on over the border would find the one at
    // offset 37 and return a text made from both spaces.
    EXPECT_EQ(spaces.text(start), std::nullopt) << "a text ends in the space it starts in";
    EXPECT_EQ(spaces.text(start + 60), std::nullopt) << "a text without its zero before the unreadable page";
    EXPECT_EQ(spaces.text(start + 64), std::nullopt);
}

TEST(TagDataSpaces, AddressesNearTheEndOfTheGamesAddressesDoNotWrapAround) {
    std::byte bytes[16] = {};
    // This space ends exactly at 0x100000000, which a 32-bit sum would turn into 0. The view maps
    // the given address onto the array, so the array's real place does not matter.
    const TagDataSpaces spaces(TagDataView(bytes, 0xFFFFFFF0, sizeof(bytes)));
    EXPECT_TRUE(spaces.contains(0xFFFFFFF0, 16));
    // 0xFFFFFFF8 + 16 is 0x100000008, 8 bytes past the end; cut to 32 bits it would be 8 and look
    // smaller than the start.
    EXPECT_FALSE(spaces.contains(0xFFFFFFF8, 16));
    EXPECT_FALSE(spaces.contains(0x100000000, 1));
    // Cut to 32 bits this size would be 0, and an empty range would pass.
    EXPECT_FALSE(spaces.contains(0xFFFFFFF0, 0x100000000));
    // The last byte is a zero, so the text is there but empty, which is not the same as nullopt.
    EXPECT_EQ(spaces.text(0xFFFFFFFF), "");
}

/// A block of the loaded map's tag data that counts how often it was freed; the memory is the page's.
ImportedTagDataBlock counted_block(std::byte *at, std::uint32_t size, int &frees) {
    // The deleter only counts, as the memory goes with the page. It holds frees by reference, so
    // the counter must outlive every holder of the block, the registration included.
    return {std::shared_ptr<const std::byte[]>(at, [&frees](const std::byte *) { frees++; }), size};
}

TEST(TagDataSpaces, TheImportedTagDataIsTagDataOfTheLoadedMapFromItsRegistrationToItsWithdrawal) {
    GuardedPage page;
    std::byte *block = page.end() - 8;
    // These 8 bytes are "ui", a zero and "abcde" without a zero of its own, so a text started at
    // offset 3 runs to the end of the block and has to be refused.
    std::memcpy(block, "ui\0abcde", 8);
    std::byte *other = page.end() - 64;
    std::memcpy(other, "fonts", 6);
    const std::uint64_t at = address_of(block);
    const std::uint64_t region_end = std::uint64_t{tag_data_region_address} + tag_data_region_size;

    EXPECT_TRUE(loaded_tag_data().contains(tag_data_region_address, tag_data_region_size));
    // Begins on the region's last byte and reaches one past it.
    EXPECT_FALSE(loaded_tag_data().contains(region_end - 1, 2));
    EXPECT_FALSE(loaded_tag_data().contains(at, 1)) << "nothing is imported yet";

    int block_frees = 0;
    int other_frees = 0;
    // Both blocks go in with one call because a registration replaces the earlier list, as the
    // empty one further down shows.
    register_imported_tag_data({counted_block(block, 8, block_frees), counted_block(other, 6, other_frees)});
    EXPECT_TRUE(loaded_tag_data().contains(tag_data_region_address, tag_data_region_size));
    EXPECT_FALSE(loaded_tag_data().contains(tag_data_region_address - 1, 2)) << "nothing touches the region";
    EXPECT_EQ(loaded_tag_data().text(at), "ui");
    EXPECT_EQ(loaded_tag_data().text(at + 3), std::nullopt);
    // One byte more than the block has; that byte lies on the unreadable page.
    EXPECT_FALSE(loaded_tag_data().contains(at, 9));
    EXPECT_EQ(loaded_tag_data().text(address_of(other)), "fonts");

    // A copy taken now shares ownership of the blocks, which is what the checks after the
    // withdrawal depend on.
    std::optional<TagDataSpaces> held = loaded_tag_data();
    withdraw_imported_tag_data(block + 1);
    EXPECT_TRUE(loaded_tag_data().contains(at, 8)) << "no block begins there";
    withdraw_imported_tag_data(block);
    EXPECT_FALSE(loaded_tag_data().contains(at, 1));
    EXPECT_EQ(loaded_tag_data().text(address_of(other)), "fonts") << "the other block stays";
    EXPECT_EQ(held->text(at), "ui") << "spaces held before the withdrawal stay as they were";
    EXPECT_EQ(block_frees, 0) << "the spaces held keep the withdrawn block";
    held.reset();
    EXPECT_EQ(block_frees, 1) << "freed with the last spaces that name it";

    register_imported_tag_data({});
    EXPECT_FALSE(loaded_tag_data().contains(address_of(other), 1));
    EXPECT_EQ(other_frees, 1) << "a registration in place of another lets go of its blocks";
    // The block is gone already, so this must change nothing, and the count below shows that it is
    // not freed twice.
    withdraw_imported_tag_data(other);
    EXPECT_EQ(other_frees, 1);
    EXPECT_TRUE(loaded_tag_data().contains(tag_data_region_address, tag_data_region_size));
}

TEST(TagDataSpaces, TheImportedTagArrayHoldsItsEntriesFromItsRegistrationUntilItsOwnWithdrawal) {
    Tag tags[3] = {};
    const auto entry = [&tags](std::size_t index) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(tags + index));
    };
    EXPECT_FALSE(in_imported_tag_array(entry(0), sizeof(Tag)));
    // Registers 2 of the 3 entries, so that the third is real memory right behind the array and
    // still must not count.
    register_imported_tag_array(tags, 2);
    EXPECT_TRUE(in_imported_tag_array(entry(0), sizeof(Tag)));
    EXPECT_TRUE(in_imported_tag_array(entry(1), sizeof(Tag)));
    EXPECT_FALSE(in_imported_tag_array(entry(2), sizeof(Tag))) << "past its count";
    // Starts inside the last entry but ends one byte past it.
    EXPECT_FALSE(in_imported_tag_array(entry(1) + 1, sizeof(Tag)));
    EXPECT_FALSE(in_imported_tag_array(entry(0) - 1, 1));
    // An address inside the array is not its start, so it must not match.
    withdraw_imported_tag_array(tags + 1);
    EXPECT_TRUE(in_imported_tag_array(entry(0), sizeof(Tag))) << "another array's owner withdraws nothing";
    withdraw_imported_tag_array(tags);
    EXPECT_FALSE(in_imported_tag_array(entry(0), sizeof(Tag)));
}

TEST(TagDataSpaces, AnEmptyOrMissingListLeavesTheFirstSpaceAlone) {
    std::byte bytes[4] = {std::byte{'a'}, std::byte{0}, std::byte{'b'}, std::byte{0}};
    const TagDataView first = TagDataView::in_memory(bytes, 2);
    // Three ways to have no further spaces: an empty list, a null list and no list. A null pointer
    // must be accepted and not followed.
    for(const TagDataSpaces &spaces : {TagDataSpaces(first, std::make_shared<const std::vector<TagDataView>>()),
                                       TagDataSpaces(first, nullptr), TagDataSpaces(first)}) {
        EXPECT_EQ(spaces.text(address_of(bytes)), "a");
        EXPECT_EQ(spaces.space_of(address_of(bytes), 2)->data(), bytes);
        // Byte 2 is readable and belongs to the same array, but the view covers only 2 bytes; the
        // range below starts inside and leaves by one byte.
        EXPECT_FALSE(spaces.contains(address_of(bytes) + 2, 1));
        EXPECT_FALSE(spaces.contains(address_of(bytes) + 1, 2));
    }
}

/// The size that the loaded map's header gives, as the tests below set it.
std::atomic<std::uint32_t> header_tag_data_size = 0;

std::uint32_t header_size_source() noexcept {
    return header_tag_data_size;
}

TEST(TagDataSpaces, TheLoadedMapsOwnTagDataEndsWhereItsHeaderSaysAndNoFurtherThanTheRegion) {
    EXPECT_EQ(loaded_map_tag_data().size(), tag_data_region_size) << "before the game's header is known";
    // Set once before the loop; the loop then changes only the number behind it, so the size has
    // to be asked for anew and not remembered.
    set_loaded_tag_data_size_source(header_size_source);
    GuardedPage page;
    std::byte *block = page.end() - 16;
    std::memcpy(block, "imported", 9);
    register_imported_tag_data({{std::shared_ptr<const std::byte[]>(block, [](const std::byte *) {}), 16}});
    const struct {
        // The expected reach is the smaller of the header's size and the region's. One past the
        // region and 0xFFFFFFFF are both cut back to it, and 0 leaves an empty stretch that still
        // has its address.
        std::uint32_t header_size;
        std::uint32_t reaches;
    } cases[] = {{0x5832, 0x5832},
                 {0, 0},
                 {tag_data_region_size, tag_data_region_size},
                 {tag_data_region_size + 1, tag_data_region_size},
                 {0xFFFFFFFF, tag_data_region_size}};
    for(const auto &c : cases) {
        header_tag_data_size = c.header_size;
        const std::uint64_t end = std::uint64_t{tag_data_region_address} + c.reaches;
        EXPECT_EQ(loaded_map_tag_data().address(), tag_data_region_address);
        EXPECT_EQ(loaded_map_tag_data().size(), c.reaches) << c.header_size;
        // Extending by an empty list must keep the same limit and the imported block.
        for(const TagDataSpaces &spaces : {loaded_tag_data(), loaded_tag_data().with({})}) {
            EXPECT_EQ(spaces.contains(tag_data_region_address, c.reaches), true) << c.header_size;
            // For a header size of 0x5832 this range takes the last byte that counts and the first
            // that does not, though both lie in the region.
            EXPECT_FALSE(spaces.contains(end - 1, 2)) << "what an earlier map left behind it: " << c.header_size;
            EXPECT_EQ(spaces.text(address_of(block)), "imported");
        }
        EXPECT_EQ(in_loaded_tag_data(tag_data_region_address, c.reaches), true) << c.header_size;
        EXPECT_FALSE(in_loaded_tag_data(end, 1)) << c.header_size;
        EXPECT_TRUE(in_loaded_tag_data(address_of(block), 16)) << "the imported tag data as well";
        EXPECT_FALSE(in_loaded_tag_data(address_of(block), 17));
    }
    // Must come before page goes out of scope: the block's deleter does nothing, so a registration
    // left behind would name memory already released.
    withdraw_imported_tag_data(block);
    EXPECT_FALSE(in_loaded_tag_data(address_of(block), 1));
    set_loaded_tag_data_size_source(nullptr);
    EXPECT_EQ(loaded_map_tag_data().size(), tag_data_region_size);
}

TEST(TagDataSpaces, MoreSpacesComeAfterTheOnesTheyExtend) {
    std::byte first[4] = {std::byte{'a'}, std::byte{0}};
    std::byte second[4] = {std::byte{'b'}, std::byte{0}};
    std::byte third[4] = {std::byte{'c'}, std::byte{0}};
    const TagDataSpaces two(TagDataView::in_memory(first, 4),
                            std::make_shared<const std::vector<TagDataView>>(1, TagDataView::in_memory(second, 4)));
    const TagDataSpaces three = two.with({TagDataView::in_memory(third, 4)});
    EXPECT_EQ(three.text(address_of(first)), "a");
    EXPECT_EQ(three.text(address_of(second)), "b");
    EXPECT_EQ(three.text(address_of(third)), "c");
    EXPECT_FALSE(two.contains(address_of(third), 1)) << "the spaces extended stay as they were";
    std::vector<const std::byte *> order;
    three.for_each([&order](const TagDataView &space) { order.push_back(space.data()); });
    // for_each goes through the first space, then the list it came with, then the ones added, so
    // added spaces do not push ahead of the earlier ones.
    EXPECT_EQ(order, (std::vector<const std::byte *>{first, second, third}));
}

/// Ends the process with a message at a fault of any thread, where a test thread's fault would
/// otherwise wait for a debugger.
LONG CALLBACK end_at_a_fault(EXCEPTION_POINTERS *fault) {
    if(fault->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        std::fputs("access violation: a reader read freed memory\n", stderr);
        std::fflush(stderr);
        // Ends the process at once with exit code 3, without destructors or exit handlers, which
        // could hang while the other thread is still running.
        TerminateProcess(GetCurrentProcess(), 3);
    }
    // Other exceptions, C++ ones among them, go on to their usual handlers.
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST(TagDataSpaces, AReaderOnAnotherThreadNeverReadsABlockThatIsFreed) {
    // Blocks of their own pages, which fault once freed, registered and withdrawn over and over while
    // another thread reads each whole block it finds in the spaces.
    void *handler = AddVectoredExceptionHandler(1, end_at_a_fault);
    constexpr std::uint32_t block_size = 0x4000;
    std::atomic<bool> done = false;
    std::atomic<int> blocks_read = 0;
    // Only a hint to the reader of where to look. It may name a block not yet registered or
    // already withdrawn; bytes() then gives null unless the reader's spaces hold that block.
    std::atomic<std::uintptr_t> latest = 0;
    std::thread reader([&] {
        while(!done) {
            // This copy keeps its blocks alive through all 64 attempts, even when the other thread
            // withdraws them and lets go in the middle of a read.
            const TagDataSpaces spaces = loaded_tag_data();
            for(int attempt = 0; attempt < 64; attempt++) {
                if(const std::byte *at = spaces.bytes(latest, block_size)) {
                    // volatile keeps the compiler from dropping the reads, whose sum is not used.
                    volatile std::uint32_t sum = 0;
                    // Steps of 64 bytes make 256 reads that touch each of the block's four pages.
                    for(std::uint32_t i = 0; i < block_size; i += 64) {
                        sum = sum + std::to_integer<std::uint32_t>(at[i]);
                    }
                    blocks_read++;
                }
            }
        }
    });
    // At least 400 rounds, and on until the reader has read some blocks (a busy machine may keep it from
    // running for a while), for a minute at most.
    const ULONGLONG give_up = GetTickCount64() + 60'000;
    // The first 400 rounds run in any case; after them both conditions must hold, so the loop
    // stops at 8 blocks read or when the minute is over.
    for(int round = 0; round < 400 || (blocks_read < 8 && GetTickCount64() < give_up); round++) {
        auto *memory =
            static_cast<std::byte *>(VirtualAlloc(nullptr, block_size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        ASSERT_NE(memory, nullptr);
        // Filled before it is registered, since the reader may read it from that moment on.
        std::memset(memory, 'x', block_size);
        latest = reinterpret_cast<std::uintptr_t>(memory);
        // Freeing gives the pages back to the system, so a late read faults; memory from the heap
        // might stay readable and hide the mistake.
        std::shared_ptr<const std::byte[]> block(
            memory, [](const std::byte *freed) { VirtualFree(const_cast<std::byte *>(freed), 0, MEM_RELEASE); });
        register_imported_tag_data({{block, block_size}});
        // Offers the reader a chance to take its spaces while the block is registered.
        std::this_thread::yield();
        withdraw_imported_tag_data(block.get());
        block.reset(); // the owner lets go: freed now, unless the reader's spaces still name it
    }
    done = true;
    // Joined before the handler is removed, so a fault in the reader's last round is still
    // reported.
    reader.join();
    RemoveVectoredExceptionHandler(handler);
    EXPECT_GT(blocks_read, 0) << "the reader saw the blocks";
    EXPECT_FALSE(loaded_tag_data().contains(tag_data_region_address - 1, 1));
}

} // namespace
