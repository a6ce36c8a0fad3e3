// The one splitter of command lines and its inverse. Console lines, saved command arguments and the
// sibling mod's preferences are all read with `split_arguments`.
#pragma once

#include <string>
#include <vector>

namespace Vornelt {

/// Splits a line into its arguments: blanks (space, CR, LF) separate them, double quotes group and
/// may open and close anywhere inside an argument, a backslash takes the next character literally,
/// and a '#' outside quotes ends the line. A pair of quotes with nothing between is one empty
/// argument; runs of blanks give none.
std::vector<std::string> split_arguments(const std::string &line);

/// Joins arguments into one line that `split_arguments` reads back as the same list: backslashes
/// and double quotes are escaped, and an argument that is empty or holds a blank or a '#' is put
/// in double quotes.
std::string unsplit_arguments(const std::vector<std::string> &arguments);

} // namespace Vornelt
