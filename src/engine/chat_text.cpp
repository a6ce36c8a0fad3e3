#include "engine/chat_text.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/text_encoding.hpp"

namespace Vornelt::Engine {

namespace {

bool is_high_surrogate(wchar_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

void chat_text_from_utf8(const char *text, ChatText &wide) noexcept {
    wide.fill(L'\0');
    std::wstring decoded;
    try {
        decoded = TextEncoding::decode_lossy(text, TextEncoding::utf8_code_page);
    }
    catch(...) {
        return;
    }
    // Whole characters only: UTF-8 is decoded whole, so only a surrogate pair can be split by the cut.
    std::size_t length = std::min(decoded.size(), wide.size() - 1);
    if(length < decoded.size() && length > 0 && is_high_surrogate(decoded[length - 1])) {
        length--;
    }
    std::memcpy(wide.data(), decoded.data(), length * sizeof(wchar_t));
}

} // namespace Vornelt::Engine
