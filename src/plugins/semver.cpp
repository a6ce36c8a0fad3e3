#include <vornelt/semver.hpp>

#include <array>
#include <stdexcept>

#include "core/ascii_case.hpp"

namespace semver {

namespace {

struct PrereleaseName {
    prerelease kind;
    std::string_view text;
};

// The one list of tags, read by the parser and written by the text form.
constexpr std::array<PrereleaseName, 3> prerelease_names{{
    {prerelease::alpha, "alpha"},
    {prerelease::beta, "beta"},
    {prerelease::rc, "rc"},
}};

constexpr bool is_letter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads a non-empty run of decimal digits worth at most 65535; the value is checked after every digit,
// so no run of digits, however long, can wrap around. Null when there is no such run.
const char *read_number(const char *first, const char *last, std::uint16_t &number) noexcept {
    std::uint32_t value = 0;
    const char *position = first;
    for(; position != last && *position >= '0' && *position <= '9'; position++) {
        value = value * 10 + static_cast<std::uint32_t>(*position - '0');
        if(value > 65535) {
            return nullptr;
        }
    }
    if(position == first) {
        return nullptr;
    }
    number = static_cast<std::uint16_t>(value);
    return position;
}

// Reads `number` followed by `separator`, or null when either is missing.
const char *read_number_then(const char *first, const char *last, std::uint16_t &number, char separator) noexcept {
    const char *position = read_number(first, last, number);
    if(position == nullptr || position == last || *position != separator) {
        return nullptr;
    }
    return position + 1;
}

} // namespace

namespace detail {

const char *from_chars(const char *first, const char *last, prerelease &kind) noexcept {
    if(first != last && *first == '-') {
        first++;
    }
    const char *position = first;
    while(position != last && is_letter(*position)) {
        position++;
    }
    const std::string_view tag(first, static_cast<std::size_t>(position - first));
    for(const auto &name : prerelease_names) {
        if(Vornelt::equals_ignoring_ascii_case(tag, name.text)) {
            kind = name.kind;
            return position;
        }
    }
    return nullptr;
}

} // namespace detail

version version::from_string(std::string_view text) {
    version result;
    const char *const last = text.data() + text.size();
    const char *position = read_number_then(text.data(), last, result.major, '.');
    if(position != nullptr) {
        position = read_number_then(position, last, result.minor, '.');
    }
    if(position != nullptr) {
        position = read_number(position, last, result.patch);
    }
    // Only a prerelease tag may follow the patch number, and only a prerelease number the tag.
    if(position != nullptr && position != last) {
        position = *position == '-' ? detail::from_chars(position, last, result.prerelease_type) : nullptr;
    }
    if(position != nullptr && position != last) {
        std::uint16_t number = 0;
        position = *position == '.' ? read_number(position + 1, last, number) : nullptr;
        result.prerelease_number = number;
    }
    if(position == nullptr || position != last) {
        throw std::invalid_argument("semver::version::from_string invalid version.");
    }
    return result;
}

std::string version::to_string() const {
    std::string text = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    for(const auto &name : prerelease_names) {
        if(name.kind == prerelease_type) {
            text += '-';
            text += name.text;
            if(prerelease_number) {
                text += '.' + std::to_string(*prerelease_number);
            }
        }
    }
    return text;
}

} // namespace semver
