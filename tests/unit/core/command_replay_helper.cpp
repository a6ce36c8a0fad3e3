// A framework process of its own for the replay of saved command arguments: "-path DIR save" runs a
// few framework commands, which saves their arguments in DIR's main settings; "-path DIR replay"
// replays them, as start-up does. Each run of a command and each console line goes to DIR/report.txt.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/module.hpp>

#include "core/command_line.hpp"
#include "engine/console_sink.hpp"

namespace {

// Shared by the console sink and the recording commands, which are plain functions and are handed
// no stream. main opens it before it installs or registers them.
std::ofstream report;

// Trailing line ends are stripped and one is added back, so a message ends its report line the
// same way whether or not it came with its own.
void report_console_line(const std::string &text, const Vornelt::Engine::ColorARGB &) noexcept {
    std::string line = text;
    while(!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    report << "console " << line << '\n' << std::flush;
}

// A command function is given its arguments but not its name, so each recorded name needs an
// instantiation. Joining the arguments back into command-line form keeps empty ones and ones with
// blanks distinct in the report.
template <const char *Name>
bool record(int count, const char **arguments) {
    report << "run " << Name << ' ' << Vornelt::unsplit_arguments({arguments, arguments + count}) << '\n' << std::flush;
    return true;
}

bool fail(int, const char **) {
    return false;
}

// Named arrays, because a string literal can't be a template argument.
constexpr char toggle[] = "toggle";
constexpr char words[] = "words";
constexpr char empty[] = "empty";
constexpr char plain[] = "plain";
constexpr char other[] = "other";

void register_framework_command(const char *name, Vornelt::CommandFunction function, bool autosave = true) {
    Vornelt::Command(name, "test", "", std::nullopt, function, autosave, 0, 8, true, false)
        .register_command_impl(Vornelt::get_vornelt_module());
}

} // namespace

int main(int argc, char **argv) {
    if(argc != 4 || std::strcmp(argv[1], "-path") != 0) {
        return 2;
    }
    std::string directory = argv[2];
    std::string mode = argv[3];
    // Appending lets a save and a later replay in the same directory share one report.
    report.open(directory + "\\report.txt", std::ios::binary | std::ios::app);
    Vornelt::Engine::set_console_sink(report_console_line);

    register_framework_command("toggle", record<toggle>);
    register_framework_command("words", record<words>);
    register_framework_command("empty", record<empty>);
    register_framework_command("failing", fail);
    register_framework_command("plain", record<plain>, false);
    // These share one function, so a run of any of them is reported as other.
    for(const char *name : {"object_value", "number_value", "null_value", "no_ansi_form", "not_saved"}) {
        register_framework_command(name, record<other>);
    }

    if(mode == "save") {
        // The second line reaches its command as four arguments: a b, caf\xe9, an empty one and
        // x"y.
        const char *lines[] = {
            "vornelt_toggle true",
            "vornelt_words \"a b\" caf\xe9 \"\" x\\\"y",
            "vornelt_empty",
            "vornelt_failing 1",
        };
        for(const char *line : lines) {
            Vornelt::Command::execute_command_impl(Vornelt::get_vornelt_module(), line);
        }
        return 0;
    }
    if(mode == "replay") {
        Vornelt::Command::load_commands_settings_impl(Vornelt::get_vornelt_module());
        return 0;
    }
    return 2;
}
