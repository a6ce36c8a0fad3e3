// The parts of the Lua API whose tables are not built yet. Each setter below adds nothing for now; the
// module that builds a table replaces its function here with the real one, and lua_open_vornelt_api
// already calls each in its place of the order.
#include "plugins/lua/lua_api.hpp"

namespace Vornelt::Plugins {

// Vornelt.features (client): tag importing and the other features.
void lua_set_features_table(lua_State *) {}

} // namespace Vornelt::Plugins
