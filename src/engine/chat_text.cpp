#include "engine/chat_text.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/utf8_text.hpp"

namespace Vornelt::Engine {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the game's wide characters are UTF-16 units");

bool is_high_surrogate(char16_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

void chat_text_from_utf8(const char *text, ChatText &wide) noexcept {
    wide.fill(L'\0');
    std::u16string decoded;
    try {
        decoded = TextEncoding::decode_utf8_lossy(text);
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
