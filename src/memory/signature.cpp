/*
 * Finds named byte patterns in the game's code and keeps their addresses. At start-up
 * find_signatures searches three tables in one pass, fills the shared registry and derives the
 * side from which tables are complete; later lookups by name go through get_signature to that
 * registry. The find_signature overloads instead search for a single pattern and return the
 * Signature to the caller without registering it. Each Signature saves the bytes it found, so that
 * restore can write them back.
 */
#include <vornelt/memory/signature.hpp>

#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include <vornelt/logger.hpp>
#include <vornelt/memory/code_finder.hpp>

#include "invalid_cells.hpp"
#include "pattern_set_search.hpp"
#include "pattern_text.hpp"
#include "pe_image.hpp"
#include "protected_write.hpp"
#include "signature_command.hpp"
#include "signature_registry.hpp"

namespace Vornelt::Memory {

namespace {

const std::byte *game_executable() noexcept {
    return reinterpret_cast<const std::byte *>(GetModuleHandleA(nullptr));
}

std::byte *find_first_match(const std::string &name, const std::int16_t *pattern, std::uint32_t length) {
    std::byte *match = FindCode(game_executable(), pattern, length, 0);
    if(match == nullptr) {
        throw std::runtime_error("Could not find signature " + name);
    }
    return match;
}

} // namespace

// Passing std::move(name) beside a use of name works because the delegated constructor takes an
// rvalue reference: the string is not moved from until that constructor runs, after
// find_first_match has read it.
Signature::Signature(std::string name, const std::int16_t *pattern, std::uint32_t length, std::uint16_t offset)
    : Signature(std::move(name), find_first_match(name, pattern, length), length, offset) {}

Signature::Signature(std::string &&name, std::byte *match, std::uint32_t length, std::uint16_t offset)
    : name_(std::move(name)), data_(match + offset) {
    // An offset equal to the length passes and saves no bytes, which makes restore do nothing.
    if(offset > length) {
        throw std::length_error("The offset of signature " + name_ + " lies past the end of its pattern");
    }
    // Saves from the named location to the end of the match, not the whole match: a length of 10
    // with an offset of 4 keeps 6 bytes.
    saved_bytes_.assign(data_, match + length);
}

void Signature::restore() const {
    write_protected(data_, saved_bytes_.data(), saved_bytes_.size());
}

// The result points into the signatures vector, so adding a signature can invalidate it.
const Signature *SignatureRegistry::find(const std::string &name) const noexcept {
    for(const Signature &signature : signatures) {
        if(signature.name_ == name) {
            return &signature;
        }
    }
    return nullptr;
}

// The local static is built on first use, so callers do not depend on the initialization order of
// other globals.
SignatureRegistry &signature_registry() {
    static SignatureRegistry registry;
    return registry;
}

const Signature *get_signature(const std::string &name) {
    const Signature *signature = signature_registry().find(name);
    if(signature == nullptr) {
        logger.warning.logger_stream_print_formatted("Could not find signature \"{}\"", name);
    }
    return signature;
}

Signature find_signature(const char *name, const std::int16_t *pattern, std::uint32_t length, std::uint16_t offset) {
    // Checked first because building a std::string from a null pointer is undefined.
    if(name == nullptr) {
        throw std::invalid_argument("A signature needs a name");
    }
    return Signature(name, pattern, length, offset);
}

Signature find_signature(const char *name, std::string pattern, std::uint16_t offset) {
    if(name == nullptr) {
        throw std::invalid_argument("A signature needs a name");
    }
    const std::vector<std::int16_t> cells = parse_pattern_text(pattern);
    return Signature(name, cells.data(), static_cast<std::uint32_t>(cells.size()), offset);
}

std::optional<int> search_signature_tables(SignatureRegistry &registry, const std::byte *module,
                                           std::span<const SignatureDefinition> shared,
                                           std::span<const SignatureDefinition> client,
                                           std::span<const SignatureDefinition> server) {
    const std::span<const SignatureDefinition> tables[] = {shared, client, server};

    // Every pattern of the three tables in one pass over the code section; the rows are then taken
    // in table order as if each had been searched on its own.
    std::vector<PatternCells> patterns;
    for(const auto &table : tables) {
        for(const SignatureDefinition &row : table) {
            patterns.emplace_back(row.pattern, row.length);
        }
    }
    const CodeSection section = find_code_section(module);
    // Without a code section each pattern still gets an empty match list, so the indexing below
    // stays valid and a table with rows fails at its first one.
    const std::vector<std::vector<std::uint32_t>> matches =
        section.header != nullptr ? PatternSetSearch(patterns).find_all(section.bytes)
                                  : std::vector<std::vector<std::uint32_t>>(patterns.size());

    bool complete[std::size(tables)] = {};
    std::size_t first_pattern = 0;
    for(std::size_t table = 0; table < std::size(tables); ++table) {
        // A table counts as complete until a row fails, so an empty table is complete.
        complete[table] = true;
        for(std::size_t row_index = 0; row_index < tables[table].size(); ++row_index) {
            const SignatureDefinition &row = tables[table][row_index];
            const std::vector<std::uint32_t> &row_matches = matches[first_pattern + row_index];
            // Sits before the match check, so the row that ends its table is still reported on,
            // while the rows after it are not.
            report_invalid_cells({row.pattern, row.length});
            if(row_matches.empty()) {
                registry.missing_signatures.emplace_back(row.name);
                complete[table] = false;
                break;
            }
            auto *const match = const_cast<std::byte *>(section.bytes.data()) + row_matches.front();
            registry.signatures.push_back(SignatureFactory::from_match(row.name, match, row.length, row.offset));
        }
        // Advances by the full table size even after an early break, to stay in step with the flat
        // pattern list. Tables of 3, 2 and 1 rows start at patterns 0, 3 and 5.
        first_pattern += tables[table].size();
    }

    const auto [shared_complete, client_complete, server_complete] = complete;
    // The client is tested first, so 0 is the answer when all three tables are complete.
    if(shared_complete && client_complete) {
        return 0;
    }
    if(shared_complete && server_complete) {
        return 1;
    }
    // Reached only when neither side matched. On success, the names missing from the other side's
    // table stay in the registry without an error line.
    for(const std::string &name : registry.missing_signatures) {
        logger.error.logger_stream_print_formatted("Failed to find signature {}", name);
    }
    return std::nullopt;
}

int find_signatures(std::span<const SignatureDefinition> shared, std::span<const SignatureDefinition> client,
                    std::span<const SignatureDefinition> server) {
    const std::optional<int> side =
        search_signature_tables(signature_registry(), game_executable(), shared, client, server);
    register_signature_command();
    if(!side) {
        logger.fatal.logger_stream_print_line("Failed to find signatures");
        std::exit(1);
    }
    return *side;
}

int find_signatures() {
    return find_signatures(shared_signature_table(), client_signature_table(), server_signature_table());
}

} // namespace Vornelt::Memory

void *get_address_for_signature(const char *name) noexcept {
    using namespace Vornelt::Memory;
    try {
        if(name == nullptr) {
            Vornelt::logger.warning.logger_stream_print_line("Could not find signature: no name was given");
            return nullptr;
        }
        const Signature *signature = get_signature(name);
        return signature != nullptr ? signature->data() : nullptr;
    }
    catch(...) {
        // An exception leaving this noexcept function would end the process, so a failure such as
        // running out of memory for the name's string becomes null.
        return nullptr;
    }
}
