// Version texts. The reader accepts exactly the texts that a reading of their parts accepts (three
// numbers up to 65535, then optionally "-" and "alpha", "beta" or "rc" in any case, then optionally "."
// and a number), and the text form of what it reads reads back as the same version.
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <vornelt/semver.hpp>

#include "fuzz_check.hpp"

namespace {

// The digit check must cover the whole text, because from_chars would read "12x" as 12 and the
// `end` it returns is not looked at. It also refuses signs and blanks. Leading zeros pass, so
// "007" is 7.
std::optional<std::uint16_t> number_of(std::string_view text) {
    if(text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "65536" fits the 32-bit value and falls to the range check; "4294967296" does not fit and
    // sets `error`.
    if(error != std::errc() || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// Splits at every separator and keeps empty pieces: "1..2" gives "1", "" and "2". Even an empty
// text gives one piece, so the result is never empty. The pieces are views into `text` and must
// not outlive it.
std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for(std::size_t start = 0;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if(end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::optional<semver::prerelease> tag_of(std::string_view text) {
    std::string lower;
    for(char c : text) {
        lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if(lower == "alpha") {
        return semver::prerelease::alpha;
    }
    if(lower == "beta") {
        return semver::prerelease::beta;
    }
    if(lower == "rc") {
        return semver::prerelease::rc;
    }
    return std::nullopt;
}

/// The version as the parts of the text give it.
std::optional<semver::version> reference_version(std::string_view text) {
    // Only the first dash divides the text, so "1.2.3-rc-1" has the tag "rc-1", which is refused.
    // Without a dash, substr takes the whole text.
    const std::size_t dash = text.find('-');
    const auto numbers = pieces(text.substr(0, dash), '.');
    if(numbers.size() != 3) {
        return std::nullopt;
    }
    semver::version version;
    auto major = number_of(numbers[0]), minor = number_of(numbers[1]), patch = number_of(numbers[2]);
    if(!major || !minor || !patch) {
        return std::nullopt;
    }
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    if(dash == std::string_view::npos) {
        return version;
    }
    const auto prerelease = pieces(text.substr(dash + 1), '.');
    if(prerelease.size() > 2) {
        return std::nullopt;
    }
    auto tag = tag_of(prerelease[0]);
    if(!tag) {
        return std::nullopt;
    }
    version.prerelease_type = *tag;
    if(prerelease.size() == 2) {
        version.prerelease_number = number_of(prerelease[1]);
        // "1.2.3-rc." has an empty second piece; without this check it would pass as a version
        // without a prerelease number.
        if(!version.prerelease_number) {
            return std::nullopt;
        }
    }
    return version;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text = VorneltFuzz::text_of(data, size);
    std::optional<semver::version> read;
    try {
        read = semver::version::from_string(text);
    }
    catch(const std::invalid_argument &) {
    }
    const auto expected = reference_version(text);
    // Two empty optionals are equal, so a text refused by both sides passes.
    FUZZ_CHECK(read == expected, "'%.*s' is read as its parts give it", static_cast<int>(size), text.data());
    if(read) {
        const std::string written = read->to_string();
        // This call is outside the try block, so a written form that the reader refuses ends the
        // run with an uncaught exception.
        FUZZ_CHECK(semver::version::from_string(written) == *read, "'%s' reads back", written.c_str());
    }
    return 0;
}
