// The Lua strings of an engine enumeration: the values listed with their strings, the fallback of a value
// without one and the failure of an unknown string. The tables themselves are generated from the engine
// record definitions (engine_enumeration_strings.hpp); the lookups are these, written once.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace Vornelt::Plugins {

template <typename Enum, std::size_t Count>
struct EnumerationStrings {
    /// The enumeration's storage: a value is looked at in this width only.
    using Value = std::underlying_type_t<Enum>;

    struct Entry {
        Value value;
        std::string_view string;
    };

    /// In the order in which a text is compared with them.
    std::array<Entry, Count> entries;
    std::string_view fallback;
    /// The failure of a text that names no value; null where such a text gives 0.
    const char *unknown;

    /// The string of a value, or the fallback. Never fails.
    constexpr std::string_view name(Enum value) const noexcept {
        for(const Entry &entry : entries) {
            if(entry.value == static_cast<Value>(value)) {
                return entry.string;
            }
        }
        return fallback;
    }

    /// The value of the first string equal to the whole text (exact, case-sensitive), 0 for an unknown
    /// text of an enumeration without failure, otherwise nothing.
    constexpr std::optional<Enum> value(std::string_view text) const noexcept {
        for(const Entry &entry : entries) {
            if(entry.string == text) {
                return static_cast<Enum>(entry.value);
            }
        }
        if(unknown == nullptr) {
            return static_cast<Enum>(0);
        }
        return std::nullopt;
    }

    /// As `value`, throwing std::runtime_error with the failure's text for an unknown text.
    Enum converted(std::string_view text) const {
        if(auto found = value(text)) {
            return *found;
        }
        throw std::runtime_error(unknown);
    }
};

} // namespace Vornelt::Plugins
