// The game access that this build of the framework does not have yet: the object table and the unit
// scripting functions. Each answers as the game would with an empty object table: no object, and
// entering a vehicle fails as for a vehicle that is not found.
#include <stdexcept>

#include <vornelt/engine/game_state.hpp>
#include <vornelt/logger.hpp>

namespace Vornelt::Engine {

BaseObject *ObjectTable::get_object(const ResourceHandle &) const noexcept {
    return nullptr;
}

ObjectTable &get_object_table() {
    static ObjectTable table;
    return table;
}

void unit_scripting_enter_vehicle(ResourceHandle, ResourceHandle, const std::string &) {
    throw std::runtime_error("vehicle object not found");
}

void unit_scripting_exit_vehicle(ResourceHandle) {
    logger.debug.logger_stream_print_line("unit vehicle scripting: not available");
}

} // namespace Vornelt::Engine
