// The chat line that a UTF-8 text becomes for the game's client chat, over any bytes up to the first
// zero: the text's characters (tests/support/utf8_reference.hpp: one U+FFFD for each maximal subpart of
// an ill-formed sequence) as UTF-16, the most whole characters that fit in 255 units, then zeros to the
// end of the buffer, whatever it held before.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/chat_text.hpp"
#include "fuzz_check.hpp"
#include "utf8_reference.hpp"

namespace {

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The text, zero-terminated, in a buffer of its own size.
    const std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    Vornelt::Engine::ChatText line;
    line.fill(static_cast<wchar_t>(0xAAAA));
    Vornelt::Engine::chat_text_from_utf8(text.get(), line);

    bool well_formed = false;
    const std::u16string characters =
        VorneltTest::Utf8::utf16_of(VorneltTest::Utf8::characters(std::string_view(text.get()), well_formed));
    const std::size_t length = std::find(line.begin(), line.end(), L'\0') - line.begin();
    FUZZ_CHECK(length < line.size(), "the line ends with a zero");
    FUZZ_CHECK(std::all_of(line.begin() + static_cast<std::ptrdiff_t>(length), line.end(),
                           [](wchar_t unit) { return unit == L'\0'; }),
               "zeros after the text");
    FUZZ_CHECK(length <= characters.size() &&
                   std::equal(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(length), characters.begin()),
               "the line begins the text's characters");
    const bool whole = length == characters.size();
    const bool full = length == line.size() - 1;
    const bool pair_left_out =
        length == line.size() - 2 && is_high_surrogate(characters[length]) && is_low_surrogate(characters[length + 1]);
    FUZZ_CHECK(whole || full || pair_left_out, "as many whole characters as fit (%zu of %zu units)", length,
               characters.size());
    FUZZ_CHECK(length == 0 || !is_high_surrogate(static_cast<char16_t>(line[length - 1])),
               "the cut falls between characters");
    return 0;
}
