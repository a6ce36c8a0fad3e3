// The scenario runner: reads a script of game commands, one a line, and plays them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Standin {

struct ScenarioLine {
    int number;
    std::string command;
    std::string argument;
};

/// Parses a script: one command a line, `#` starts a comment, blank lines are skipped.
std::vector<ScenarioLine> parse_scenario(const std::string &text);

/// Plays a scenario; returns the process exit code.
int run_scenario(const std::vector<ScenarioLine> &lines);

/// Asks the runner to stop after the current command (the game's `quit`).
void request_quit();

} // namespace Standin
