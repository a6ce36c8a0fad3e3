/*
 * Searches a module's code section for a byte pattern and gives the matches as 32-bit addresses. A
 * search first reports malformed cells, then locates the section, then picks one of two scans by
 * whether the pattern has wildcards. Both scans yield offsets from the section start, which are
 * turned into addresses and appended to the finder's result list. Iteration searches afresh in
 * begin(), so end() has to be taken after it.
 */
#include <vornelt/memory/code_finder.hpp>

#include "invalid_cells.hpp"
#include "pattern_scan.hpp"
#include "pe_image.hpp"

namespace Vornelt::Memory {

namespace {

std::uint32_t address_of(const std::byte *pointer) noexcept {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

void append_addresses(const std::byte *base, const std::vector<std::uint32_t> &offsets,
                      std::vector<std::uint32_t> &results) {
    for(std::uint32_t offset : offsets) {
        results.push_back(address_of(base + offset));
    }
}

} // namespace

// Shows one blocking message box per invalid cell, so three bad cells mean three boxes in a row;
// the search still goes ahead afterwards.
PatternCheck report_invalid_cells(PatternCells pattern) {
    const PatternCheck check = check_pattern(pattern);
    for(std::uint32_t box = 0; box < check.invalid_cells; ++box) {
        MessageBoxA(nullptr, "Invalid signature", nullptr, MB_OK);
    }
    return check;
}

CodeFinder::CodeFinder(const void *module, const std::int16_t *pattern, std::uint32_t length)
    : module_(module), length_(length), pattern_(pattern) {}

std::vector<std::uint32_t> CodeFinder::find() {
    const PatternCheck check = report_invalid_cells({pattern_, length_});
    findCode(module_, pattern_, length_, !check.has_wildcards);
    return results_;
}

const std::uint32_t *CodeFinder::begin() {
    // find() appends to results_, so without this a second loop over the same finder would see
    // each match twice.
    results_.clear();
    find();
    return results_.data();
}

const std::uint32_t *CodeFinder::end() const {
    return results_.data() + results_.size();
}

const IMAGE_SECTION_HEADER *CodeFinder::GetSection(const void *module) {
    return reinterpret_cast<const IMAGE_SECTION_HEADER *>(
        find_code_section(static_cast<const std::byte *>(module)).header);
}

void CodeFinder::findCode(const void *module, const std::int16_t *pattern, std::uint32_t length, bool no_wildcards) {
    const CodeSection section = find_code_section(static_cast<const std::byte *>(module));
    if(section.header == nullptr) {
        return;
    }
    if(no_wildcards) {
        boyerFind(pattern, length, section.bytes.data(), static_cast<std::uint32_t>(section.bytes.size()));
        return;
    }
    std::vector<std::uint32_t> offsets;
    plain_scan({pattern, length}, section.bytes, offsets);
    append_addresses(section.bytes.data(), offsets, results_);
}

void CodeFinder::boyerFind(const std::int16_t *pattern, std::uint32_t length, const std::byte *bytes,
                           std::uint32_t count) {
    std::vector<std::uint32_t> offsets;
    horspool_scan({pattern, length}, {bytes, count}, offsets);
    append_addresses(bytes, offsets, results_);
}

std::byte *FindCode(const void *module, const std::int16_t *pattern, std::uint32_t length, std::uint32_t index) {
    CodeFinder finder(module, pattern, length);
    const std::vector<std::uint32_t> matches = finder.find();
    // The index counts from zero: with three matches, 2 gives the last one and 3 gives null.
    if(index >= matches.size()) {
        return nullptr;
    }
    return reinterpret_cast<std::byte *>(static_cast<std::uintptr_t>(matches[index]));
}

} // namespace Vornelt::Memory
