/*
 * Keeps the process-wide count of live scopes and compares it with zero.
 */
#include "plugins/plugin_call.hpp"

namespace Vornelt::Plugins {

std::atomic<int> Detail::running_plugin_calls = 0;

bool plugin_call_running() noexcept {
    return Detail::running_plugin_calls.load() > 0;
}

} // namespace Vornelt::Plugins
