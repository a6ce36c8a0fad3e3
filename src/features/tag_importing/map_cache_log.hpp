// What the map caches' imports leave out, for the framework's log (map_cache_log.cpp). The caches'
// reading, checking and importing of map files need no Windows headers.
#pragma once

#include <string_view>

namespace Vornelt::Features {

void log_map_cache_warning(std::string_view text);
void log_map_cache_debug(std::string_view text);

} // namespace Vornelt::Features
