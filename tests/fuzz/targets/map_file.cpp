// A map file's header in both layouts and the consistency rules of its tag data (what map_is_protected
// checks over the game's region). The tag data lies in a buffer of its own exact size at the game's tag
// data address, so that any read outside it is a finding, and the rules give the result of the rules
// walked as written.
#include <cstring>
#include <new>
#include <vector>

#include <vornelt/engine/map.hpp>

#include "engine/tag_data/tag_data_rules.hpp"
#include "fuzz_check.hpp"
#include "tag_data_rules_reference.hpp"

namespace {

using namespace Vornelt::Engine;

/// The reference walk compares every tag with every earlier one; beyond this count it takes too long.
constexpr std::uint32_t reference_tag_limit = 400;

void check_rules(const std::vector<std::byte> &tag_data) {
    const TagDataView view(tag_data.data(), VorneltTest::ReferenceWalk::tag_data_address,
                           static_cast<std::uint32_t>(tag_data.size()));
    bool broken = true;
    try {
        broken = tag_data_breaks_a_rule(view);
    }
    catch(const std::bad_alloc &) {
        return; // map_is_protected takes that for a broken rule
    }
    std::uint32_t count = 0;
    if(tag_data.size() >= 0x10) {
        std::memcpy(&count, tag_data.data() + 0xC, sizeof count);
    }
    if(count <= reference_tag_limit) {
        FUZZ_CHECK(broken == VorneltTest::ReferenceWalk(tag_data).breaks_a_rule(),
                   "the rules give %s, the rules as written the other", broken ? "a broken rule" : "none");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if(size < sizeof(MapHeader)) {
        return 0;
    }
    MapHeader header;
    std::memcpy(&header, data, sizeof header);
    MapHeaderDemo demo;
    std::memcpy(&demo, data, sizeof demo);
    const bool valid = header.is_valid();
    const bool demo_valid = demo.is_valid();
    FUZZ_CHECK(valid == (header.head == MapHeader::head_mark && header.foot == MapHeader::foot_mark),
               "the common layout needs both of its marks");
    FUZZ_CHECK(demo.engine_type == CACHE_FILE_DEMO ||
                   demo_valid == (demo.head == MapHeader::head_mark && demo.foot == MapHeader::foot_mark),
               "a map of another engine in the demo's layout needs the common marks");

    // The tag data where the valid header says it lies in the file.
    std::uint32_t offset = valid ? header.tag_data_offset : demo.tag_data_offset;
    std::uint32_t length = valid ? header.tag_data_size : demo.tag_data_size;
    if(!valid && !demo_valid) {
        // Tag data without a header of either layout: the rules over whatever follows the header.
        offset = sizeof(MapHeader);
        length = static_cast<std::uint32_t>(size - sizeof(MapHeader));
    }
    if(std::uint64_t{offset} + length > size) {
        return 0;
    }
    check_rules(std::vector<std::byte>(reinterpret_cast<const std::byte *>(data) + offset,
                                       reinterpret_cast<const std::byte *>(data) + offset + length));
    return 0;
}
