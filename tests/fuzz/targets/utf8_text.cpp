// The framework's UTF-8 conversions over any bytes, read once as UTF-8 text and once as UTF-16 units.
// Decoding gives the characters of the Unicode Standard's table of well-formed sequences, one U+FFFD
// for each maximal subpart of an ill-formed one (tests/support/utf8_reference.hpp), refuses exactly the
// texts that hold one, and agrees with glibc's iconv; a decoded text encodes back to its bytes. Encoding
// agrees with iconv where every surrogate is paired, refuses exactly the texts with an unpaired one, and
// otherwise writes U+FFFD in its place.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/utf8_text.hpp"
#include "fuzz_check.hpp"
#include "utf8_reference.hpp"

namespace {

using namespace Vornelt::TextEncoding;
namespace Utf8 = VorneltTest::Utf8;

/// glibc's conversion of `bytes` from one encoding to another; nothing when it refuses them.
class Iconv {
public:
    Iconv(const char *to, const char *from) : descriptor_(iconv_open(to, from)) {
        FUZZ_CHECK(descriptor_ != reinterpret_cast<iconv_t>(-1), "iconv converts %s to %s", from, to);
    }

    std::optional<std::string> operator()(std::string_view bytes) const {
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        std::string in(bytes);
        std::string out(2 * bytes.size() + 16, '\0');
        char *in_at = in.data();
        char *out_at = out.data();
        std::size_t in_left = in.size();
        std::size_t out_left = out.size();
        if(iconv(descriptor_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
            FUZZ_CHECK(errno == EILSEQ || errno == EINVAL, "iconv fails on the input only: %s", std::strerror(errno));
            return std::nullopt;
        }
        out.resize(out.size() - out_left);
        return out;
    }

private:
    iconv_t descriptor_;
};

/// UTF-16 units as the little-endian bytes that iconv reads and writes.
std::string bytes_of(std::u16string_view units) {
    std::string bytes;
    for(char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

void check_decoding(std::string_view text) {
    static const Iconv from_utf8("UTF-16LE", "UTF-8");
    bool well_formed = false;
    const std::u16string characters = Utf8::utf16_of(Utf8::characters(text, well_formed));

    const std::u16string lossy = decode_utf8_lossy(text);
    FUZZ_CHECK(lossy == characters, "one U+FFFD for each maximal subpart, every other character kept");
    FUZZ_CHECK(encode_utf8(lossy).has_value(), "what the lossy decoding gives is well-formed UTF-16");

    const std::optional<std::u16string> strict = decode_utf8(text);
    FUZZ_CHECK(strict.has_value() == well_formed, "refused exactly when ill-formed (%zu bytes)", text.size());
    const std::optional<std::string> by_iconv = from_utf8(text);
    FUZZ_CHECK(by_iconv.has_value() == well_formed, "iconv refuses the same texts (%zu bytes)", text.size());
    if(strict) {
        FUZZ_CHECK(*strict == lossy, "the lossy decoding of a well-formed text is its decoding");
        FUZZ_CHECK(bytes_of(*strict) == *by_iconv, "decoded as iconv decodes it");
        FUZZ_CHECK(encode_utf8(*strict) == std::string(text), "a decoded text encodes back to its bytes");
    }
}

void check_encoding(std::u16string_view units) {
    static const Iconv to_utf8("UTF-8", "UTF-16LE");
    // The units lie in a buffer of their own size, so that a read past them is a finding.
    const std::unique_ptr<char16_t[]> buffer(new char16_t[units.size()]);
    std::copy(units.begin(), units.end(), buffer.get());
    const std::u16string_view wide(buffer.get(), units.size());
    bool paired = false;
    const std::u16string replaced = Utf8::utf16_of(Utf8::code_points_of(units, paired));

    const std::string lossy = encode_utf8_lossy(wide);
    const std::optional<std::u16string> back = decode_utf8(lossy);
    FUZZ_CHECK(back && *back == replaced, "every unpaired surrogate is written as U+FFFD, the rest kept");

    const std::optional<std::string> strict = encode_utf8(wide);
    FUZZ_CHECK(strict.has_value() == paired, "refused exactly when a surrogate is unpaired");
    const std::optional<std::string> by_iconv = to_utf8(bytes_of(units));
    FUZZ_CHECK(by_iconv.has_value() == paired, "iconv refuses the same units");
    if(strict) {
        FUZZ_CHECK(*strict == lossy && *strict == *by_iconv, "encoded as iconv encodes it");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    check_decoding(VorneltFuzz::text_of(data, size));
    std::u16string units;
    for(std::size_t i = 0; i + 1 < size; i += 2) {
        units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    }
    check_encoding(units);
    return 0;
}
