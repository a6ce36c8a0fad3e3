// The report of invalid pattern cells, shared by every search.
#pragma once

#include "pattern_scan.hpp"

namespace Vornelt::Memory {

/// Shows an "Invalid signature" message box (no owner, the system's caption, an OK button) for each
/// cell of the pattern that is neither -1 nor 0 to 255, and tells whether the pattern has wildcards.
PatternCheck report_invalid_cells(PatternCells pattern);

} // namespace Vornelt::Memory
