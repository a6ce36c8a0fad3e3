// On-screen text and subtitles are not part of the framework yet: nothing to set up.
#include "output/output_set_up.hpp"

namespace Vornelt {

void set_up_text_hook() {}
void set_up_subtitles() {}

} // namespace Vornelt
