// Breaks signature rows on request: before the framework loads, one byte of a row's match in the
// game's code is changed, so that the framework's search no longer finds that row.
#pragma once

#include <string>

namespace Standin {

/// Breaks the row named `name` (the first row of that name in the shared, client and server tables)
/// and records where in the transcript. False, with a transcript line, for a name that is in no
/// table or whose pattern this build of the game does not hold.
bool break_signature(const std::string &name);

} // namespace Standin
