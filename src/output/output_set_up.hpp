// The client's on-screen text and subtitles, set up once on the first game tick.
#pragma once

namespace Vornelt {

void set_up_text_hook();
void set_up_subtitles();

} // namespace Vornelt
