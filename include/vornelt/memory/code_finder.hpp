// The search of one byte pattern in the code section of a loaded module.
//
// A pattern is an array of 16-bit cells: 0 to 255 match exactly that byte, -1 matches any byte, any
// other value is invalid and matches no byte.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "../api.hpp"

namespace Vornelt::Memory {

class VORNELT_API CodeFinder {
public:
    /// The pattern stays the caller's; nothing is searched yet.
    CodeFinder(const void *module, const std::int16_t *pattern, std::uint32_t length);

    /// Runs the search and returns a copy of the results. The results are not emptied first, so a
    /// second call adds the same matches again. Each invalid cell shows an "Invalid signature" box.
    std::vector<std::uint32_t> find();
    /// Empties the results, runs the search and points at the first match.
    const std::uint32_t *begin();
    const std::uint32_t *end() const;
    /// The matches found so far: addresses, rising within one search.
    const std::vector<std::uint32_t> &results() const noexcept { return results_; }

    /// The section header of the module's code section (its first executable section), or null
    /// when the module does not start with the DOS signature or has no executable section.
    static const IMAGE_SECTION_HEADER *GetSection(const void *module);

    /// Scans the module's code section; Horspool's skip table without wildcards, a plain scan with them.
    void findCode(const void *module, const std::int16_t *pattern, std::uint32_t length, bool no_wildcards);
    /// Horspool's scan of `count` bytes for a pattern without wildcards.
    void boyerFind(const std::int16_t *pattern, std::uint32_t length, const std::byte *bytes, std::uint32_t count);

private:
    const void *module_;
    std::uint32_t length_;
    const std::int16_t *pattern_;
    std::vector<std::uint32_t> results_;
};

/// The match with that index (0 = lowest address) of a fresh search, or null.
VORNELT_API std::byte *FindCode(const void *module, const std::int16_t *pattern, std::uint32_t length,
                                std::uint32_t index);

} // namespace Vornelt::Memory
