// The map data read warden: when the game runs out of memory for the buffer of a map data read, it still
// issues the read of at least one byte, into a null buffer, and would crash without a word. The warden
// stops the game first, with a message that tells the player what to change.
#include "features/features.hpp"

#include <windows.h>

#include <cstdlib>

#include <vornelt/event/map_file.hpp>
#include <vornelt/logger.hpp>

#include "features/loading_screen.hpp"

namespace Vornelt::Features {

namespace {

void on_map_data_read_warden(const Event::MapFileDataReadEvent &event) {
    // A read of no bytes needs no buffer (the game reads a bitmap without pixels so): it is the game's.
    if(event.time != Event::EVENT_TIME_BEFORE || event.args.output_buffer != nullptr || event.args.size == 0) {
        return;
    }
    logger.fatal.logger_stream_print_line(
        "Game ran out of memory: trying to read map data to a buffer pointing to null! (GlobalAlloc failed?)");
    show_error_box("%s", "The game ran out of memory.\nTry disabling maps in RAM or reducing the buffer size in the "
                         "drovane.ini file.");
    if(on_map_loading_worker()) {
        // The main thread goes on drawing the loading screen: exit's clean-up would tear the game down
        // under it, and a library's detaching could wait for a lock that a stopped thread held. The
        // log is written through, so the process ends at once.
        TerminateProcess(GetCurrentProcess(), 1);
    }
    std::exit(1);
}

} // namespace

void set_up_map_data_read_warden() {
    Event::EventHandler<Event::MapFileDataReadEvent>::add_listener_const(on_map_data_read_warden,
                                                                         Event::EVENT_PRIORITY_HIGHEST);
}

} // namespace Vornelt::Features
