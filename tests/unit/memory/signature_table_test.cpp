// The start-up search of the signature tables, which decides the side, and the lookups of the
// signatures it found, the signature command among them. The tables are this test's own, over the
// fixture code of this executable.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <vornelt/command.hpp>
#include <vornelt/memory/signature.hpp>

#include "child_process.hpp"
#include "memory/signature_registry.hpp"
#include "signature_test_support.hpp"

using namespace Vornelt::Memory;
using namespace VorneltTest;

namespace {

// Builds small shared, client and server tables, searches them in a module and checks three
// results: the returned side (0 for the client, 1 for the server, nothing when neither fits), the
// signatures registered and the names missing. Each search stops a table at its first missing row,
// and the log stays silent as long as a side was found. The fixture empties the recorded log lines
// before each test, so expectations cover one test's output. Most tests use a registry of their
// own; the name lookups and the command go through the list that find_signatures fills, and the
// fatal ending runs in a child process.
constexpr std::int16_t invalid_cell_pattern[] = {0xB8, 0x11, 300};

// The definition receives the address and length of the pattern, not its cells, so the array
// passed in has to outlive every search that uses the row. The offset is counted in bytes from the
// start of the match.
SignatureDefinition row(const char *name, std::span<const std::int16_t> pattern, std::uint16_t offset = 0) {
    return {name, pattern.data(), static_cast<std::uint32_t>(pattern.size()), offset};
}

// Keeps the registry's own order, so a comparison checks the order of registration as well as
// which rows were found.
std::vector<std::string> names_of(const SignatureRegistry &registry) {
    std::vector<std::string> names;
    for(const Signature &signature : registry.signatures) {
        names.push_back(signature.name());
    }
    return names;
}

// A null name yields the base of the running executable, where the fixture code is linked in. The
// call takes no reference, so nothing has to be released.
const std::byte *this_executable() {
    return reinterpret_cast<const std::byte *>(GetModuleHandleA(nullptr));
}

// Pads to eight upper-case digits, as the command prints them: 0x401000 becomes 0x00401000.
std::string hex_address(const void *address) {
    return fmt::format("0x{:08X}", reinterpret_cast<std::uintptr_t>(address));
}

} // namespace

TEST_F(SignatureTest, TheClientHasEverySharedAndClientSignatureAndKeepsTheMarker) {
    const SignatureDefinition shared[] = {row("code", code_pattern), row("twice", twice_pattern, 2)};
    const SignatureDefinition client[] = {row("code_inside", code_pattern_with_wildcards, 5)};
    const SignatureDefinition server[] = {row("marker", twice_pattern)};
    SignatureRegistry registry;
    EXPECT_EQ(search_signature_tables(registry, this_executable(), shared, client, server), 0);
    EXPECT_EQ(names_of(registry), (std::vector<std::string>{"code", "twice", "code_inside", "marker"}));
    // The pattern lies in the code twice in a row; the match is the first copy, and the row's
    // offset of 2 is added to it.
    EXPECT_EQ(registry.find("twice")->data(), fixture_signature_twice + 2);
    // Seven pattern cells less the two skipped by the offset leave five bytes.
    EXPECT_EQ(registry.find("twice")->saved_bytes().size(), 5U);
    // Offset 5 steps over the 0xB8 cell and its four wildcards and lands on 0x8B.
    EXPECT_EQ(registry.find("code_inside")->data(), fixture_signature_code + 5);
    EXPECT_TRUE(registry.missing_signatures.empty());
    EXPECT_TRUE(log_lines.empty());

    // Without the marker the client is the client all the same, and the missing marker is not reported.
    const SignatureDefinition no_marker[] = {row("marker", absent_pattern)};
    SignatureRegistry without;
    EXPECT_EQ(search_signature_tables(without, this_executable(), shared, client, no_marker), 0);
    EXPECT_EQ(without.missing_signatures, std::vector<std::string>{"marker"});
    EXPECT_TRUE(log_lines.empty());
}

TEST_F(SignatureTest, TheServerHasTheSharedSignaturesAndTheMarker) {
    const SignatureDefinition shared[] = {row("code", code_pattern)};
    // The third row uses a pattern that is present in the code, so its absence from the registry
    // shows that the search stopped rather than failed to match.
    const SignatureDefinition client[] = {row("client_found", twice_pattern), row("client_missing", absent_pattern),
                                          row("client_after", code_pattern)};
    const SignatureDefinition server[] = {row("marker", twice_pattern)};
    SignatureRegistry registry;
    // The missing client row rules out the client; the complete shared table together with the
    // marker then gives 1.
    EXPECT_EQ(search_signature_tables(registry, this_executable(), shared, client, server), 1);
    // The client rows ahead of the first missing one stay registered; the rows after it are not searched.
    EXPECT_EQ(names_of(registry), (std::vector<std::string>{"code", "client_found", "marker"}));
    EXPECT_EQ(registry.missing_signatures, std::vector<std::string>{"client_missing"});
    EXPECT_TRUE(log_lines.empty());
}

TEST_F(SignatureTest, WithoutASideEveryMissingNameIsReportedInOrder) {
    const SignatureDefinition shared[] = {row("code", code_pattern), row("shared_missing", absent_pattern),
                                          row("shared_after", twice_pattern)};
    const SignatureDefinition client[] = {row("client_missing", absent_pattern)};
    const SignatureDefinition server[] = {row("marker_missing", absent_pattern)};
    SignatureRegistry registry;
    // A missing shared row ends the shared table but not the search: the client and server tables
    // are still tried, which is why three names are reported and shared_after is not registered.
    EXPECT_EQ(search_signature_tables(registry, this_executable(), shared, client, server), std::nullopt);
    EXPECT_EQ(names_of(registry), std::vector<std::string>{"code"});
    EXPECT_EQ(log_lines, (std::vector<LogLine>{{"ERROR", "Failed to find signature shared_missing"},
                                               {"ERROR", "Failed to find signature client_missing"},
                                               {"ERROR", "Failed to find signature marker_missing"}}));

    // A complete client table does not make up for a missing shared row.
    const SignatureDefinition client_complete[] = {row("client_found", twice_pattern)};
    SignatureRegistry second;
    // The first search left three lines behind, and the count below is meant for the second alone.
    log_lines.clear();
    EXPECT_EQ(search_signature_tables(second, this_executable(), shared, client_complete, server), std::nullopt);
    // One line for shared_missing and one for marker_missing, as the client table had nothing to
    // report.
    EXPECT_EQ(log_lines.size(), 2U);
}

TEST_F(SignatureTest, InvalidCellsAreReportedForTheRowsSearchedOnly) {
    // The pattern's last cell is 300, which is neither a byte value (0 to 255) nor the wildcard
    // -1.
    const SignatureDefinition shared[] = {row("invalid", invalid_cell_pattern)};
    const SignatureDefinition client[] = {row("client_missing", absent_pattern),
                                          row("invalid_unsearched", invalid_cell_pattern)};
    const SignatureDefinition server[] = {row("marker", twice_pattern)};
    SignatureRegistry registry;
    EXPECT_EQ(search_signature_tables(registry, this_executable(), shared, client, server), std::nullopt);
    // One box for the shared row. The client's invalid row stands behind a missing one, is never
    // reached and so shows none.
    EXPECT_EQ(new_boxes(), invalid_signature_boxes(1));
    // An invalid row counts as missing too, so the marker, though present, cannot make this a
    // server.
    EXPECT_EQ(registry.missing_signatures, (std::vector<std::string>{"invalid", "client_missing"}));
}

TEST_F(SignatureTest, AModuleWithoutCodeHasNoSignatures) {
    const SignatureDefinition shared[] = {row("code", code_pattern)};
    // As long as a DOS header but all zero, so it lacks the MZ mark that a module begins with.
    const std::byte not_a_module[64] = {};
    SignatureRegistry registry;
    EXPECT_EQ(search_signature_tables(registry, not_a_module, shared, {}, {}), std::nullopt);
    EXPECT_EQ(registry.missing_signatures, std::vector<std::string>{"code"});
    // Empty tables are complete.
    SignatureRegistry empty;
    // Client and server are both complete here, and the client's answer takes precedence.
    EXPECT_EQ(search_signature_tables(empty, not_a_module, {}, {}, {}), 0);
}

// The framework's own list is filled once a process, so its lookups are one test.
TEST_F(SignatureTest, TheSignaturesFoundAtStartUpAreLookedUpByName) {
    const SignatureDefinition shared[] = {row("code", code_pattern), row("twice", twice_pattern),
                                          row("twice", twice_pattern, 7)};
    const SignatureDefinition client[] = {row("", code_pattern_with_wildcards, 5)};
    // Fills the list that get_signature and get_address_for_signature read, so it has to come
    // before the lookups below.
    EXPECT_EQ(find_signatures(shared, client, {}), 0);

    EXPECT_EQ(get_signature("code")->data(), fixture_signature_code);
    EXPECT_EQ(get_signature("twice")->data(), fixture_signature_twice); // the first of a name wins
    EXPECT_EQ(get_signature("")->data(), fixture_signature_code + 5);
    EXPECT_EQ(get_address_for_signature("code"), fixture_signature_code);
    EXPECT_TRUE(log_lines.empty());

    // Names are compared with their case: "code" is registered, "Code" is not.
    EXPECT_EQ(get_signature("Code"), nullptr);
    EXPECT_EQ(get_address_for_signature("nowhere"), nullptr);
    EXPECT_EQ(get_address_for_signature(nullptr), nullptr);
    EXPECT_EQ(log_lines, (std::vector<LogLine>{{"WARN", "Could not find signature \"Code\""},
                                               {"WARN", "Could not find signature \"nowhere\""},
                                               {"WARN", "Could not find signature: no name was given"}}));

    // The signature command, registered by the search.
    const auto command = std::find_if(Vornelt::commands.begin(), Vornelt::commands.end(),
                                      [](const auto &entry) { return entry->name == "signature"; });
    // Stops the test here if the command is absent, because the next line dereferences the
    // iterator.
    ASSERT_NE(command, Vornelt::commands.end());
    const Vornelt::Command &signature = **command;
    EXPECT_EQ(signature.get_full_name(), "vornelt_signature");
    EXPECT_EQ(signature.category, "debug");
    EXPECT_EQ(signature.help, "Get address for a signature");
    EXPECT_EQ(signature.params, "<name: string>");
    EXPECT_FALSE(signature.autosave);
    // With no minimum, a call without arguments reaches the command, which answers with its usage
    // line.
    EXPECT_EQ(signature.min_args, 0U);
    EXPECT_EQ(signature.max_args, 1U);
    EXPECT_TRUE(signature.can_call_from_console);
    EXPECT_FALSE(signature.is_public);

    log_lines.clear();
    // The result tells whether the call was accepted, not whether the name was found: an unknown
    // name and a missing argument succeed as well.
    EXPECT_EQ(signature.call({"code"}), Vornelt::COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(signature.call({"nowhere"}), Vornelt::COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(signature.call(std::vector<std::string>{}), Vornelt::COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(signature.call({"code", "twice"}), Vornelt::COMMAND_RESULT_TOO_MANY_ARGUMENTS);
    // Four lines from three calls: the unknown name gives the lookup's warning and then the
    // command's own line. The call with two arguments is refused and logs nothing.
    EXPECT_EQ(log_lines, (std::vector<LogLine>{{"DEBUG", "Signature code: " + hex_address(fixture_signature_code)},
                                               {"WARN", "Could not find signature \"nowhere\""},
                                               {"DEBUG", "Signature nowhere not found"},
                                               {"DEBUG", "Usage: signature <signature name>"}}));
}

// The failed start-up ends its process, so it takes place in a child and not in the test runner.
TEST(SignatureStartUp, EndsTheProcessWhenNoSideHasAllItsSignatures) {
    const auto directory = fresh_test_directory();
    const auto log = directory / "probe.log";
    ChildProcess probe(binary_directory() / "signature_probe.exe", {log.wstring()}, directory);
    // Waiting first means the child has finished writing before its log is read.
    EXPECT_EQ(probe.wait(), 1);
    std::ifstream file(log);
    std::vector<std::string> lines;
    for(std::string line; std::getline(file, line);) {
        // Cuts after the second space: "DATE TIME ERROR text" has spaces at 4 and 9, so the rest
        // starts at 10. In a line with fewer than two spaces npos + 1 wraps to 0 and the whole
        // line is kept.
        lines.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1)); // without the date and time
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"ERROR [Vornelt] Failed to find signature shared_missing",
                                               "ERROR [Vornelt] Failed to find signature client_missing",
                                               "FATAL [Vornelt] Failed to find signatures"}));
}

TEST_F(SignatureTest, TheFrameworksTablesDecideTheSideOfEachStandInBuild) {
    const struct {
        const wchar_t *executable;
        int side;
    } builds[] = {{L"standin-client.exe", 0}, {L"standin-server.exe", 1}};
    for(const auto &build : builds) {
        // Mapped as an image, as the loader lays it out, without running it.
        HMODULE mapped =
            LoadLibraryExW((binary_directory() / build.executable).c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(mapped, nullptr);
        // The loader marks handles of such mappings in their low bits, while images start on 64
        // KiB boundaries. Clearing the low 16 bits gives the base: 0x00400002 becomes 0x00400000.
        const auto *base = reinterpret_cast<const std::byte *>(reinterpret_cast<std::uintptr_t>(mapped) & ~0xFFFFU);
        SignatureRegistry registry;
        EXPECT_EQ(search_signature_tables(registry, base, shared_signature_table(), client_signature_table(),
                                          server_signature_table()),
                  build.side);
        // The client has no server marker, the server stops the client table at its first row.
        EXPECT_EQ(registry.signatures.size(), build.side == 0 ? 79U + 45U : 79U + 1U);
        EXPECT_EQ(registry.missing_signatures.size(), 1U);
        EXPECT_TRUE(log_lines.empty());
        // Takes the handle as it was returned, marker bits included, not the masked base. The
        // search reads the mapped image, so this comes last.
        FreeLibrary(mapped);
    }
}
