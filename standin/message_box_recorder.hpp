// Message boxes raised anywhere in the process (the framework's fatal paths among them) are
// recorded into the transcript and answered with IDOK, so no test ever blocks on a window.
#pragma once

namespace Standin {

/// Redirects user32's MessageBoxA to the recorder. Returns false when the patch failed.
bool install_message_box_recorder();

} // namespace Standin
