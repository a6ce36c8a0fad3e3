/*
 * Turns a line into arguments in one pass, character by character, and writes arguments back as a
 * line. The characters that end an argument and those that force quotes must stay the same set, or
 * saved arguments would split differently when read back.
 */
#include "core/command_line.hpp"

namespace Vornelt {

namespace {

bool ends_argument(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '#';
}

bool needs_quotes(const std::string &argument) {
    return argument.empty() || argument.find_first_of(" \r\n#") != std::string::npos;
}

} // namespace

std::vector<std::string> split_arguments(const std::string &line) {
    std::vector<std::string> arguments;
    std::string current;
    bool escaped = false;
    bool inside_quotes = false;
    bool quoted = false; // the current argument held a quote, so it counts even when empty

    for(char c : line) {
        // Tested first, so an escaped blank, quote or '#' is plain text, inside quotes too. A lone
        // backslash at the end of the line is dropped.
        if(escaped) {
            current += c;
            escaped = false;
        }
        else if(c == '\\') {
            escaped = true;
        }
        else if(c == '"') {
            inside_quotes = !inside_quotes;
            quoted = true;
        }
        else if(ends_argument(c) && !inside_quotes) {
            if(!current.empty() || quoted) {
                arguments.push_back(std::move(current));
                current.clear();
            }
            if(c == '#') {
                return arguments;
            }
            quoted = false;
        }
        else {
            current += c;
        }
    }
    // The last argument has no separator after it; an unclosed quote also ends here.
    if(!current.empty() || quoted) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

std::string unsplit_arguments(const std::vector<std::string> &arguments) {
    std::string line;
    for(const auto &argument : arguments) {
        // Compares addresses, not texts, so an argument equal to the first still gets its space.
        if(&argument != &arguments.front()) {
            line += ' ';
        }
        bool quote = needs_quotes(argument);
        if(quote) {
            line += '"';
        }
        for(char c : argument) {
            if(c == '"' || c == '\\') {
                line += '\\';
            }
            line += c;
        }
        if(quote) {
            line += '"';
        }
    }
    return line;
}

} // namespace Vornelt
