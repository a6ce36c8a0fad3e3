// The game's side of its console: output into the transcript and its own built-in commands.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "../scenario.hpp"
#include "../transcript.hpp"
#include "game.hpp"

extern "C" void standin_console_vprint(const Standin::GameColor *color, const char *format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof(text), format, arguments);
    Standin::transcript_printf("console a=%.2f r=%.2f g=%.2f b=%.2f: %s", color->alpha, color->red, color->green,
                               color->blue, text);
}

extern "C" void standin_record_tick(std::uint32_t tick) {
    Standin::transcript_printf("game tick %u", tick);
}

namespace {

// Prints a line through the game's console print, the way the game's own code does.
void game_print(const char *text) {
    static const Standin::GameColor white{1.0F, 1.0F, 1.0F, 1.0F};
    const Standin::GameColor *color = &white;
    asm volatile("pushl %[text]\n\t"
                 "pushl %[format]\n\t"
                 "call _game_console_out\n\t"
                 "addl $8, %%esp"
                 : "+a"(color)
                 : [text] "r"(text), [format] "r"("%s")
                 : "ecx", "edx", "memory", "cc");
}

} // namespace

extern "C" int standin_run_builtin_command(const char *line) {
    std::string_view text(line);
    auto name_end = text.find(' ');
    std::string_view name = text.substr(0, name_end);
    std::string_view rest = name_end == std::string_view::npos ? std::string_view{} : text.substr(name_end + 1);

    if(name == "echo") {
        game_print(std::string(rest).c_str());
        return 1;
    }
    if(name == "quit") {
        Standin::request_quit();
        return 1;
    }
    return 0;
}

namespace Standin {

std::uint32_t game_tick_count() {
    std::uint32_t count;
    std::memcpy(&count, game_time_globals_pointer + 0xC, sizeof(count));
    return count;
}

} // namespace Standin
