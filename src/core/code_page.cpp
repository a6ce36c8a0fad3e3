/*
 * Converts text between the ANSI code page and UTF-8 by way of wide text: one direction throws
 * when a conversion fails, the other returns no value.
 */
#include "core/code_page.hpp"

#include <stdexcept>

#include "core/text_encoding.hpp"

namespace Vornelt {

std::string ansi_to_utf8(std::string_view text) {
    auto wide = TextEncoding::decode(text, TextEncoding::ansi_code_page);
    // Starts as false so that one test covers both failures: when decoding fails, `encode` is
    // skipped and nothing sets it.
    bool complete = false;
    std::string utf8 = wide ? TextEncoding::encode(*wide, TextEncoding::utf8_code_page, '?', complete) : std::string();
    if(!complete) {
        throw std::runtime_error("Could not convert text from the ANSI code page to UTF-8");
    }
    return utf8;
}

std::optional<std::string> utf8_to_ansi(std::string_view text) {
    auto wide = TextEncoding::decode(text, TextEncoding::utf8_code_page);
    if(!wide) {
        return std::nullopt;
    }
    bool complete = false;
    std::string ansi = TextEncoding::encode(*wide, TextEncoding::ansi_code_page, '?', complete);
    if(!complete) {
        return std::nullopt;
    }
    return ansi;
}

} // namespace Vornelt
