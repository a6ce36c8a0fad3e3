// The text forms of event priorities, times and addresses, used by the scripting layer and the debug lines.
#include <vornelt/event/event.hpp>
#include <vornelt/event/server_connect.hpp>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace Vornelt::Event {

namespace {

// One table of these pairs serves both directions, value to text and text to value, so the two
// conversions cannot drift apart.
template <typename Value>
struct TextForm {
    Value value;
    std::string_view text;
};

constexpr TextForm<EventPriority> priority_texts[] = {
    {EVENT_PRIORITY_LOWEST, "lowest"},
    {EVENT_PRIORITY_DEFAULT, "default"},
    {EVENT_PRIORITY_ABOVE_DEFAULT, "above_default"},
    {EVENT_PRIORITY_HIGHEST, "highest"},
};

constexpr TextForm<EventTime> time_texts[] = {
    {EVENT_TIME_BEFORE, "before"},
    {EVENT_TIME_AFTER, "after"},
};

// A value missing from the table, such as a number cast to the enum, gives "unknown" instead of an
// error. That text is in neither table, so it cannot be converted back.
template <typename Value, std::size_t count>
std::string text_of(const TextForm<Value> (&forms)[count], Value value) {
    const auto *form = std::find_if(std::begin(forms), std::end(forms),
                                    [value](const TextForm<Value> &form) { return form.value == value; });
    return std::string(form == std::end(forms) ? "unknown" : form->text);
}

// Matches the whole text, case included: "Highest" finds nothing. The result points into the table
// itself, which lives as long as the program, or is null for no match.
template <typename Value, std::size_t count>
const TextForm<Value> *form_of(const TextForm<Value> (&forms)[count], std::string_view text) {
    const auto *form = std::find_if(std::begin(forms), std::end(forms),
                                    [text](const TextForm<Value> &form) { return form.text == text; });
    return form == std::end(forms) ? nullptr : form;
}

} // namespace

std::string event_priority_to_string(EventPriority priority) {
    return text_of(priority_texts, priority);
}

EventPriority event_priority_from_string(const std::string &text) {
    if(const auto *form = form_of(priority_texts, text)) {
        return form->value;
    }
    throw std::invalid_argument("Invalid event priority.");
}

std::string event_time_to_string(EventTime time) {
    return text_of(time_texts, time);
}

// Throws std::runtime_error for an unknown text, where the priority's counterpart throws
// std::invalid_argument; a handler for the latter misses this one.
EventTime event_time_from_string(const std::string &text) {
    if(const auto *form = form_of(time_texts, text)) {
        return form->value;
    }
    throw std::runtime_error("Invalid event time.");
}

std::string ip_address_int_to_string(std::uint32_t address) {
    std::string text;
    for(int shift = 0; shift < 32; shift += 8) {
        if(shift != 0) {
            text += '.';
        }
        text += std::to_string((address >> shift) & 0xFF);
    }
    return text;
}

} // namespace Vornelt::Event
