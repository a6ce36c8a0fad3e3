#include <vornelt/engine/core.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include <vornelt/memory/signature.hpp>

#include "engine/console_sink.hpp"
#include "engine/game_console.hpp"
#include "engine/signature_access.hpp"

namespace Vornelt::Engine {

namespace {

std::atomic<ConsoleSink> console_sink = nullptr;

// The game prints a line into a console line of its own, 255 characters and a zero: a longer text, from
// a plugin or a script, would overrun it, so the game gets no more than that.
constexpr std::size_t console_line_length = 255;

void print_in_game_console(const std::string &text, const ColorARGB &color) noexcept {
    char line[console_line_length + 1];
    const std::size_t length = std::min(std::strlen(text.c_str()), console_line_length);
    std::memcpy(line, text.c_str(), length);
    line[length] = '\0';
    console_print_asm(&color, line);
}

} // namespace

ConsoleSink set_console_sink(ConsoleSink sink) noexcept {
    return console_sink.exchange(sink);
}

void connect_game_console() noexcept {
    set_console_sink(print_in_game_console);
}

void console_print(std::string text, ColorARGB color) {
    if(ConsoleSink sink = console_sink.load()) {
        sink(text, color);
    }
}

std::uint32_t get_tick_count() {
    // The tick count lies 0xC bytes into the game's tick data.
    static std::byte *tick_count_address = [] {
        std::byte *tick_data = pointed_value(Memory::get_signature("tick_counter"));
        return tick_data != nullptr ? tick_data + 0xC : nullptr;
    }();
    if(tick_count_address == nullptr) {
        return 0;
    }
    std::uint32_t count;
    std::memcpy(&count, tick_count_address, sizeof(count));
    return count;
}

EngineEdition get_engine_edition() {
    static std::optional<EngineEdition> edition;
    if(edition) {
        return *edition;
    }
    static const Memory::Signature *engine_type = Memory::get_signature("engine_type");
    if(engine_type == nullptr) {
        throw std::runtime_error("engine_edition signature not found");
    }
    const char *build_text = reinterpret_cast<const char *>(stored_address(engine_type));
    if(build_text == nullptr) {
        throw std::logic_error("the game's build text is null");
    }
    std::string text = build_text;
    if(text == "halom") {
        edition = ENGINE_TYPE_CUSTOM_EDITION;
    }
    else if(text == "halor") {
        edition = ENGINE_TYPE_RETAIL;
    }
    else if(text == "halod") {
        edition = ENGINE_TYPE_DEMO;
    }
    else {
        throw std::runtime_error("Unknown engine edition " + text);
    }
    return *edition;
}

} // namespace Vornelt::Engine
