// A module image built in memory: the DOS and PE headers with a section table, and the pages of each
// section. Only the pages that the loader would map are committed; the page after each section's
// mapped size is reserved and not committed, so a search that reads past what is mapped faults.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace VorneltTest {

class SyntheticPeImage {
public:
    static constexpr std::uint32_t page_size = 0x1000;
    static constexpr std::uint32_t code = IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ;
    static constexpr std::uint32_t data = IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE;

    struct Section {
        std::uint32_t virtual_size;
        std::uint32_t raw_size;
        std::uint32_t characteristics;
    };

    explicit SyntheticPeImage(std::vector<Section> sections, bool dos_signature = true)
        : sections_(std::move(sections)) {
        std::uint32_t address = page_size; // the headers take the first page
        for(const Section &section : sections_) {
            addresses_.push_back(address);
            address += mapped_size(section) + page_size; // and a page that is never committed
        }
        size_ = address;
        base_ = static_cast<std::byte *>(VirtualAlloc(nullptr, size_, MEM_RESERVE, PAGE_NOACCESS));
        if(base_ == nullptr || !VirtualAlloc(base_, page_size, MEM_COMMIT, PAGE_READWRITE)) {
            throw std::runtime_error("cannot reserve the image");
        }
        for(std::size_t index = 0; index < sections_.size(); ++index) {
            if(mapped_size(sections_[index]) != 0 &&
               !VirtualAlloc(base_ + addresses_[index], mapped_size(sections_[index]), MEM_COMMIT, PAGE_READWRITE)) {
                throw std::runtime_error("cannot commit a section");
            }
        }
        write_headers(dos_signature);
    }

    ~SyntheticPeImage() { VirtualFree(base_, 0, MEM_RELEASE); }
    SyntheticPeImage(const SyntheticPeImage &) = delete;
    SyntheticPeImage &operator=(const SyntheticPeImage &) = delete;

    std::byte *base() const noexcept { return base_; }
    std::byte *section(std::size_t index) const noexcept { return base_ + addresses_[index]; }
    /// The bytes of the section that the loader maps.
    std::uint32_t mapped_size(std::size_t index) const noexcept { return mapped_size(sections_[index]); }
    /// Where the section's header lies in the section table.
    const void *section_header(std::size_t index) const noexcept { return base_ + section_table + index * 40; }

    /// Copies bytes into a section at an offset.
    void put(std::size_t index, std::size_t offset, const void *bytes, std::size_t count) {
        std::memcpy(section(index) + offset, bytes, count);
    }

private:
    static constexpr std::uint32_t pe_offset = 0x80;
    static constexpr std::uint32_t section_table = pe_offset + 248;

    static std::uint32_t mapped_size(const Section &section) noexcept {
        return (section.virtual_size + page_size - 1) / page_size * page_size;
    }

    template <typename T>
    void poke(std::size_t offset, T value) {
        std::memcpy(base_ + offset, &value, sizeof(value));
    }

    void write_headers(bool dos_signature) {
        if(dos_signature) {
            poke<std::uint16_t>(0, 0x5A4D); // "MZ"
        }
        poke<std::uint32_t>(0x3C, pe_offset);
        poke<std::uint32_t>(pe_offset, 0x00004550); // "PE\0\0"
        poke<std::uint16_t>(pe_offset + 4, IMAGE_FILE_MACHINE_I386);
        poke<std::uint16_t>(pe_offset + 6, static_cast<std::uint16_t>(sections_.size()));
        poke<std::uint16_t>(pe_offset + 20, 224);         // size of the optional header
        poke<std::uint16_t>(pe_offset + 24, 0x10B);       // a 32-bit optional header
        poke<std::uint32_t>(pe_offset + 0x38, page_size); // section alignment
        poke<std::uint32_t>(pe_offset + 0x3C, 0x200);     // file alignment
        for(std::size_t index = 0; index < sections_.size(); ++index) {
            const std::size_t entry = section_table + index * 40;
            std::memcpy(base_ + entry, ".sect", 5);
            poke<std::uint32_t>(entry + 8, sections_[index].virtual_size);
            poke<std::uint32_t>(entry + 12, addresses_[index]);
            poke<std::uint32_t>(entry + 16, sections_[index].raw_size);
            poke<std::uint32_t>(entry + 36, sections_[index].characteristics);
        }
    }

    std::vector<Section> sections_;
    std::vector<std::uint32_t> addresses_;
    std::uint32_t size_ = 0;
    std::byte *base_ = nullptr;
};

} // namespace VorneltTest
