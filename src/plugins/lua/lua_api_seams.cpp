// The parts of the Lua API whose tables are not built yet. Each setter and registrar below adds
// nothing for now; the module that builds a table replaces its function here with the real one, and
// lua_open_vornelt_api and lua_set_engine_table already call each in its place of the order.
//
// The same holds for the engine record proxies that event arguments carry: until the engine objects
// give them their accessors, each is a table that holds only the record's address as `_data`, and
// the camera type's text comes from its own small table here.
#include "plugins/lua/lua_api.hpp"

namespace Vornelt::Plugins {

namespace {

void push_address_table(lua_State *state, void *address) {
    lua_createtable(state, 0, 1);
    lua_pushlightuserdata(state, address);
    lua_setfield(state, -2, "_data");
}

} // namespace

// Vornelt.features (client): tag importing and the other features.
void lua_set_features_table(lua_State *) {}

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

// The camera record: position, orientation, field of view.
void lua_push_meta_engine_camera_data(lua_State *state, Engine::CameraData &camera) {
    push_address_table(state, &camera);
}

// A widget of the user interface.
void lua_push_meta_engine_widget(lua_State *state, Engine::Widget &widget) {
    push_address_table(state, &widget);
}

// A bitmap element of a bitmap tag.
void lua_push_meta_engine_bitmap_data(lua_State *state, Engine::TagDefinitions::BitmapData &bitmap_data) {
    push_address_table(state, &bitmap_data);
}

// The four vertices of a rendered quad. The record lives only while its event is dispatched: the
// dispatch replaces this table's `_data` by false afterwards. The vertex proxies that its accessor
// will hand out address the same record and need the same care.
void lua_push_meta_event_widget_render_vertices(lua_State *state, Event::WidgetRenderVertices &vertices) {
    push_address_table(state, &vertices);
}

std::string camera_type_to_string(Engine::CameraType type) {
    switch(type) {
    case Engine::CAMERA_FIRST_PERSON:
        return "first_person";
    case Engine::CAMERA_VEHICLE:
        return "vehicle";
    case Engine::CAMERA_CINEMATIC:
        return "cinematic";
    case Engine::CAMERA_DEBUG:
        return "debug";
    }
    return "unknown";
}

} // namespace Vornelt::Plugins
