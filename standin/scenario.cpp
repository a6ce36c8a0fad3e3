#include "scenario.hpp"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <string_view>

#include "game/game.hpp"
#include "transcript.hpp"

namespace Standin {

namespace {

bool quit_requested = false;

std::string_view trim(std::string_view text) {
    while(!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while(!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

/// A count argument such as the N of `tick N`; empty means one.
bool parse_count(const std::string &argument, unsigned long &count) {
    if(argument.empty()) {
        count = 1;
        return true;
    }
    char *end = nullptr;
    errno = 0;
    count = std::strtoul(argument.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == '\0';
}

using Command = std::function<bool(const ScenarioLine &)>;

// Milliseconds between two game ticks (the game runs 30 ticks a second).
constexpr DWORD tick_sleep_ms = 33;

const std::map<std::string, Command, std::less<>> &commands() {
    static const std::map<std::string, Command, std::less<>> table = {
        {"tick",
         [](const ScenarioLine &line) {
             unsigned long count = 0;
             if(!parse_count(line.argument, count)) {
                 return false;
             }
             for(unsigned long i = 0; i < count && !quit_requested; i++) {
                 if(i != 0) {
                     Sleep(tick_sleep_ms);
                 }
                 game_main_loop_tick();
             }
             return true;
         }},
        {"console",
         [](const ScenarioLine &line) {
             transcript_printf("console input: %s", line.argument.c_str());
             game_console_type(line.argument.c_str());
             game_console_execute_input();
             return true;
         }},
        {"help",
         [](const ScenarioLine &line) {
             std::string typed = line.argument.empty() ? "help" : "help " + line.argument;
             transcript_printf("console input: %s", typed.c_str());
             game_console_type(typed.c_str());
             game_console_execute_input();
             return true;
         }},
        {"tab",
         [](const ScenarioLine &line) {
             transcript_printf("console tab: %s", line.argument.c_str());
             game_console_type(line.argument.c_str());
             game_console_complete_input();
             return true;
         }},
#ifdef STANDIN_CLIENT
        {"video",
         [](const ScenarioLine &line) {
             game_play_bik_video(line.argument.c_str());
             return true;
         }},
#endif
        {"box",
         [](const ScenarioLine &line) {
             MessageBoxA(nullptr, line.argument.c_str(), "Halo", MB_OK);
             return true;
         }},
        {"quit",
         [](const ScenarioLine &) {
             request_quit();
             return true;
         }},
    };
    return table;
}

} // namespace

std::vector<ScenarioLine> parse_scenario(const std::string &text) {
    std::vector<ScenarioLine> lines;
    std::size_t start = 0;
    int number = 0;
    while(start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if(end == std::string::npos) {
            end = text.size();
        }
        number++;
        std::string_view line = trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if(line.empty() || line.front() == '#') {
            continue;
        }
        auto space = line.find_first_of(" \t");
        ScenarioLine parsed{number, std::string(line.substr(0, space)), {}};
        if(space != std::string_view::npos) {
            parsed.argument = std::string(trim(line.substr(space + 1)));
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

int run_scenario(const std::vector<ScenarioLine> &lines) {
    for(const auto &line : lines) {
        auto command = commands().find(line.command);
        if(command == commands().end()) {
            transcript_printf("script error: line %d: unknown command \"%s\"", line.number, line.command.c_str());
            return 2;
        }
        if(!command->second(line)) {
            transcript_printf("script error: line %d: bad argument \"%s\"", line.number, line.argument.c_str());
            return 2;
        }
        if(quit_requested) {
            break;
        }
    }
    transcript_line("game quit");
    return 0;
}

void request_quit() {
    quit_requested = true;
}

} // namespace Standin
