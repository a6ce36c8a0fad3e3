/*
 * Makes one signature search fail by altering the game's code in memory. The name is looked up in
 * the tables, the row's pattern is searched in the executable section, one fixed byte of the first
 * match is inverted, and the same search runs again to confirm that nothing matches. Success and
 * failure both leave a transcript line.
 */
#include "signature_breaker.hpp"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "signature_table.hpp"
#include "transcript.hpp"

namespace Standin {

namespace {

using Vornelt::Memory::SignatureDefinition;

/// The bytes that the framework searches: the game executable's first executable section, as many
/// bytes as its raw data.
std::span<std::uint8_t> game_code() {
    auto *base = reinterpret_cast<std::uint8_t *>(GetModuleHandleW(nullptr));
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, base, sizeof(dos));
    IMAGE_NT_HEADERS32 headers;
    std::memcpy(&headers, base + dos.e_lfanew, sizeof(headers));
    const std::uint8_t *section_table = base + dos.e_lfanew + sizeof(IMAGE_NT_HEADERS32);
    for(unsigned i = 0; i < headers.FileHeader.NumberOfSections; i++) {
        IMAGE_SECTION_HEADER section;
        std::memcpy(&section, section_table + i * sizeof(section), sizeof(section));
        if(section.Characteristics & IMAGE_SCN_MEM_EXECUTE) {
            return {base + section.VirtualAddress, section.SizeOfRawData};
        }
    }
    return {};
}

std::optional<std::size_t> find(std::span<const std::uint8_t> code, const SignatureDefinition &row) {
    // The sum stays on the left so that a pattern longer than the code gives no start, where an
    // unsigned difference would wrap. With 10 bytes of code and a length of 4, the starts run from
    // 0 to 6.
    for(std::size_t start = 0; start + row.length <= code.size(); start++) {
        bool match = true;
        for(std::uint32_t i = 0; i < row.length && match; i++) {
            match = row.pattern[i] == -1 || row.pattern[i] == code[start + i];
        }
        if(match) {
            return start;
        }
    }
    return std::nullopt;
}

const SignatureDefinition *find_row(const std::string &name) {
    for(auto table : {Vornelt::Memory::shared_signature_table(), Vornelt::Memory::client_signature_table(),
                      Vornelt::Memory::server_signature_table()}) {
        for(const auto &row : table) {
            if(name == row.name) {
                return &row;
            }
        }
    }
    return nullptr;
}

} // namespace

bool break_signature(const std::string &name) {
    const SignatureDefinition *row = find_row(name);
    if(row == nullptr) {
        transcript_printf("cannot break signature %s: no such signature", name.c_str());
        return false;
    }
    auto code = game_code();
    auto match = find(code, *row);
    if(!match) {
        transcript_printf("cannot break signature %s: this game does not have it", name.c_str());
        return false;
    }
    // The first cell that must match a particular byte gets another one.
    std::uint32_t cell = 0;
    // A -1 cell matches any byte, so a change under one would leave the match intact. The scan has
    // no bound and needs a row with at least one fixed cell.
    while(row->pattern[cell] == -1) {
        cell++;
    }
    std::uint8_t *byte = code.data() + *match + cell;
    DWORD protection = 0;
    VirtualProtect(byte, 1, PAGE_EXECUTE_READWRITE, &protection);
    *byte = static_cast<std::uint8_t>(~*byte);
    VirtualProtect(byte, 1, protection, &protection);
    // The section may hold the pattern a second time. The changed byte is not put back in that
    // case.
    if(find(code, *row)) {
        transcript_printf("cannot break signature %s: its pattern is still found", name.c_str());
        return false;
    }
    // The logged address is the match plus the row's offset, not the changed byte: with a match at
    // 0x100, cell 2 and offset 5, the byte at 0x102 changes and 0x105 is logged.
    transcript_printf("signature %s broken at 0x%08X", name.c_str(),
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(code.data() + *match + row->offset)));
    return true;
}

} // namespace Standin
