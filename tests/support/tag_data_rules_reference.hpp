// The tag data rules walked as they are written, apart from the framework's walk: tag by tag, each path
// compared with the path of every earlier tag, reading only inside the tag data. Tests and the fuzz
// target compare the framework's rules with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tag_class_rows.hpp"

namespace VorneltTest {

// Judges a block of tag data by walking it as if it lay at its fixed game address, and stops at
// the first broken rule. breaks_a_rule checks the header and the scenario's entry, which later
// steps rely on, and then takes the tags in index order. Addresses found in the data pass through
// inside() before word() or path_at() reads there, so damaged data gives an answer and no stray
// read. Class codes are compared as numbers with the first character in the highest byte: "scnr"
// is 0x73636E72, and the text must have at least four characters.
inline std::uint32_t code_of(std::string_view text) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

/// The rules walked as they are written, reading only inside the tag data: tag by tag, each path
/// compared with the path of every earlier tag.
class ReferenceWalk {
public:
    static constexpr std::uint32_t tag_data_address = 0x40440000;

    // Keeps a reference to the data and no copy, so the vector must outlive the walk.
    explicit ReferenceWalk(const std::vector<std::byte> &data) : data_(data) {}

    bool breaks_a_rule() const {
        const std::uint64_t start = tag_data_address;
        if(!inside(start, 16)) {
            return true;
        }
        const std::uint32_t array = word(start), count = word(start + 0xC);
        const std::uint32_t scenario = word(start + 4) & 0xFFFF;
        // The sum is made in 64 bits, so a large index or array address cannot wrap around into
        // the tag data.
        auto entry = [&](std::uint32_t index) -> std::optional<std::uint64_t> {
            std::uint64_t at = std::uint64_t{array} + 32ULL * index;
            return inside(at, 32) ? std::optional(at) : std::nullopt;
        };
        // The order matters: the entry must be known to lie inside the data before its class is
        // read. A count of 0 ends here too, since no scenario index is below it.
        if(scenario >= count || !entry(scenario) || word(*entry(scenario)) != code_of("scnr")) {
            return true;
        }
        for(std::uint32_t index = 0; index < count; index++) {
            auto tag = entry(index);
            if(!tag) {
                return true;
            }
            const std::uint32_t tag_class = word(*tag), root = word(*tag + 0x14);
            auto path = path_at(word(*tag + 0x10));
            if(!path || path->empty()) {
                return true;
            }
            // For this class the root word is not looked at; the scenario's own list has to name
            // the tag instead.
            if(tag_class == code_of("sbsp")) {
                if(!scenario_lists(word(*entry(scenario) + 0x14), index)) {
                    return true;
                }
            }
            else if(root == 0xFFFFFFFF) {
                // A tag without a root also skips the search for duplicates, so it may share class
                // and path with an earlier tag.
                continue;
            }
            else if(!may_have_root(tag_class)) {
                return true;
            }
            for(std::uint32_t earlier = 0; earlier < index; earlier++) {
                // Earlier entries passed the check above in their own turn, so this optional holds
                // a value.
                std::uint64_t other = *entry(earlier);
                if(word(other) == tag_class && (word(other + 0x14) != 0xFFFFFFFF || tag_class == code_of("sbsp")) &&
                   path_at(word(other + 0x10)) == path) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    bool inside(std::uint64_t address, std::uint64_t size) const {
        // Addresses start as 32-bit values, so the 64-bit sum cannot overflow even for the largest
        // sizes asked for here.
        return address >= tag_data_address && address + size <= tag_data_address + data_.size();
    }

    std::uint32_t word(std::uint64_t address) const {
        std::uint32_t value;
        std::memcpy(&value, data_.data() + (address - tag_data_address), sizeof(value));
        return value;
    }

    std::optional<std::string> path_at(std::uint64_t address) const {
        std::string path;
        for(; inside(address, 1); address++) {
            char c = static_cast<char>(data_[address - tag_data_address]);
            if(c == '\0') {
                return path;
            }
            path += c;
        }
        // The data ended before a terminator. An empty path is a value of its own, and the caller
        // rejects both.
        return std::nullopt;
    }

    bool scenario_lists(std::uint64_t root, std::uint32_t index) const {
        if(!inside(root, 1) || !inside(root + 0x5A4, 8)) {
            return false;
        }
        const std::uint32_t count = word(root + 0x5A4), entries = word(root + 0x5A8);
        if(count == 0 || !inside(entries, 32ULL * count)) {
            return false;
        }
        for(std::uint32_t entry = 0; entry < count; entry++) {
            // Just the low 16 bits are compared, so a tag index above 0xFFFF never matches.
            if((word(entries + 32ULL * entry + 0x1C) & 0xFFFF) == index) {
                return true;
            }
        }
        return false;
    }

    static bool may_have_root(std::uint32_t tag_class) {
        // These codes are refused although the table has them. "sbsp" is dealt with by the caller
        // before it gets here.
        for(const char *abstract : {"sbsp", "item", "mode", "obje", "shdr", "unit"}) {
            if(tag_class == code_of(abstract)) {
                return false;
            }
        }
        return std::any_of(tag_class_rows.begin(), tag_class_rows.end(),
                           [tag_class](const TagClassRow &row) { return code_of(row.code) == tag_class; });
    }

    const std::vector<std::byte> &data_;
};

} // namespace VorneltTest
