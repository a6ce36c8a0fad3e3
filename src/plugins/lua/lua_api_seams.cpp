// The parts of the Lua API whose tables are not built yet. Each setter and registrar below adds
// nothing for now; the module that builds a table replaces its function here with the real one, and
// lua_open_vornelt_api and lua_set_engine_table already call each in its place of the order.
#include "plugins/lua/lua_api.hpp"

namespace Vornelt::Plugins {

// Vornelt.output (client): on-screen text and sprites.
void lua_set_output_table(lua_State *) {}

// Engine.core: consolePrint, getTickCount, getEngineEdition.
void set_engine_core_functions(lua_State *) {}

// Engine.map: getCurrentMapHeader, getMapList.
void set_engine_map_functions(lua_State *) {}

// Engine.tag: getTagDataHeader, getTag.
void set_engine_tag_functions(lua_State *) {}

// Engine.netgame: getServerType, getServerGametype, currentGameIsTeam.
void set_engine_netgame_functions(lua_State *) {}

// Engine.gameState: objects, players and the camera.
void set_engine_game_state_functions(lua_State *) {}

// Engine.renderer (client): getResolution.
void set_engine_renderer_functions(lua_State *) {}

// Engine.userInterface (client): widgets, the HUD and sounds.
void set_engine_user_interface_functions(lua_State *) {}

} // namespace Vornelt::Plugins
