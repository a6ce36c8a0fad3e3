// The map events inside a stand-in game (built for each side), whose settings turn the loading screen
// off: the map load event hooks the client's two calls of its map loading routine, and the map file
// events hook the game's opening of a map file and its two map data reads.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/engine/map.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/module.hpp>
#include <vornelt/side.hpp>

#include "event/map_file_events.hpp"
#include "event/map_load_event.hpp"
#include "game_test_support.hpp"

namespace {

using namespace Vornelt;
using namespace Vornelt::Event;
using namespace VorneltTest;

std::string time_text(EventTime time) {
    return event_time_to_string(time);
}

// Handles and buffer addresses appear in the debug log as decimal integers, so the expected log
// lines turn their pointers into numbers the same way.
std::uintptr_t number(const void *address) {
    return reinterpret_cast<std::uintptr_t>(address);
}

/// Listeners of the three map events for as long as it lives, each event written down as a line.
class MapEventRecorder {
public:
    // Registers one listener per event, all at the same priority. The default is the lowest, so a
    // line shows the arguments as listeners of higher priority have left them. The lambdas capture
    // `this`, which ties the recorder to one address for as long as they are registered.
    explicit MapEventRecorder(EventPriority priority = EVENT_PRIORITY_LOWEST) {
        map_load = EventHandler<MapLoadEvent>::add_listener_const(
            [this](const MapLoadEvent &event) {
                lines.push_back("map load " + time_text(event.time) + " " + event.args.map_name);
            },
            priority);
        map_file_load = EventHandler<MapFileLoadEvent>::add_listener_const(
            [this](const MapFileLoadEvent &event) {
                lines.push_back("map file load " + time_text(event.time) + " " + event.args.map_name + " " +
                                event.args.map_path);
            },
            priority);
        data_read = EventHandler<MapFileDataReadEvent>::add_listener_const(
            [this](const MapFileDataReadEvent &event) {
                // The game reuses its overlapped record: the position is taken now.
                const OVERLAPPED *position = event.args.overlapped;
                // An event may come without an overlapped record. "none" keeps that case apart
                // from a read at position 0.
                const std::string offset = position != nullptr ? std::to_string(position->Offset) : "none";
                // The copied arguments still hold the raw overlapped pointer, whose target may
                // have changed by the time a test looks at it. Tests should use the saved offset
                // text instead.
                reads.push_back({event.time, event.args, offset});
                lines.push_back("read " + time_text(event.time) + " " + std::to_string(event.args.size) + " at " +
                                offset);
            },
            priority);
    }

    // The listeners hold a pointer to this object, so they must be gone before it is. Declared
    // inside a test or a loop body, a recorder therefore stops recording at the end of that scope.
    ~MapEventRecorder() {
        EventHandler<MapLoadEvent>::remove_listener(map_load);
        EventHandler<MapFileLoadEvent>::remove_listener(map_file_load);
        EventHandler<MapFileDataReadEvent>::remove_listener(data_read);
    }

    // A copy would remove the same three listeners a second time, while the lambdas would go on
    // writing to the original.
    MapEventRecorder(const MapEventRecorder &) = delete;
    MapEventRecorder &operator=(const MapEventRecorder &) = delete;

    struct Read {
        EventTime time;
        MapFileDataReadEventArgs args;
        std::string offset; ///< the overlapped record's, at the event
    };

    // Holds the events of all three kinds in the order they arrived, which is what the order
    // checks compare. Data reads are entered here and in `reads`, where their arguments can be
    // checked field by field.
    std::vector<std::string> lines;
    std::vector<Read> reads;

private:
    // The ids that registration returned, kept because removal needs them.
    std::uint32_t map_load;
    std::uint32_t map_file_load;
    std::uint32_t data_read;
};

/// The first `size` bytes of a map file.
std::vector<char> file_start(const std::string &map, std::size_t size) {
    // The result always has `size` bytes. The vector starts zeroed and the read is not checked, so
    // a shorter file leaves zeros at the end.
    std::ifstream file(map_file(map), std::ios::binary);
    std::vector<char> bytes(size);
    file.read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
}

// Returns a reference to the header in the game's memory, not a copy: is_header_read compares its
// address, and the tests look at it after a load to see what the read left there.
const Engine::MapHeader &loaded_header() {
    return Engine::get_map_header();
}

// Recognises the header's read by its destination, not by its size or offset, as listeners in
// these tests change the size. Once a listener replaces the output buffer, later listeners of that
// event get false here.
bool is_header_read(const MapFileDataReadEventArgs &args) {
    return args.output_buffer == &loaded_header();
}

class MapEventGame : public testing::Test {
protected:
    // Runs once for the suite, so the tests share one running game, and whatever a test switches
    // on or registers must be undone before the next one.
    static void SetUpTestSuite() {
        start_framework_in_game_with_maps({"beavercreek", "a10"}, R"({"loading_screen": {"enable": false}})");
        // Ahead of every map load of the process.
        MapEventRecorder recorder;
        // The "after" dispatcher takes no name and reports the one given to the last "before".
        // Only ahead of the first load is there none to report, so this is captured here and not
        // in a test, whose result would depend on the order of the tests.
        dispatch_map_load_event_after();
        first_events = recorder.lines;
    }

    static inline std::vector<std::string> first_events;
};

TEST_F(MapEventGame, AnAfterWithNoBeforeCarriesAnEmptyName) {
    EXPECT_EQ(first_events, std::vector<std::string>{"map load after "});
}

TEST_F(MapEventGame, ALoadRaisesTheEventsInTheGamesOrder) {
    // The expected sizes and offsets come from the file on disk, so the check does not lean on the
    // header that the game itself loaded. The bytes are copied into the struct, which avoids
    // reading a char buffer through a header pointer.
    const Engine::MapHeader header = [] {
        Engine::MapHeader read;
        std::memcpy(&read, file_start("beavercreek", sizeof(read)).data(), sizeof(read));
        return read;
    }();
    const std::string tag_data = std::to_string(header.tag_data_size) + " at " + std::to_string(header.tag_data_offset);
    MapEventRecorder recorder;
    ASSERT_TRUE(Standin::game_start_map("beavercreek"));

    // Each map file opened once, "before" only; each read "before" and "after" with the same record.
    std::vector<std::string> expected = {"map file load before beavercreek maps\\beavercreek.map",
                                         "read before 2048 at 0", "read after 2048 at 0", "read before " + tag_data,
                                         "read after " + tag_data};
    if(on_client()) {
        // This offset is part of the loaded tag data, so it can be looked up only once the map has
        // been started.
        const auto model_data_offset = Engine::get_tag_data_address()->model_data_file_offset;
        expected.push_back("read before 256 at " + std::to_string(model_data_offset));
        expected.push_back("read after 256 at " + std::to_string(model_data_offset));
        // The multiplayer call of the map loading routine, hooked on the client only.
        expected.insert(expected.begin(), "map load before beavercreek");
        expected.push_back("map load after beavercreek");
    }
    EXPECT_EQ(recorder.lines, expected);

    const auto &reads = recorder.reads;
    // Three reads on the client (header, tag data, model data) and two on the server, each
    // recorded before and after. Even indexes are therefore "before" events and the odd index that
    // follows is the matching "after".
    ASSERT_EQ(reads.size(), on_client() ? 6U : 4U);
    EXPECT_TRUE(is_header_read(reads[0].args));
    EXPECT_EQ(reads[2].args.output_buffer, Engine::get_tag_data_address());
    if(on_client()) {
        EXPECT_EQ(reads[4].args.output_buffer, Standin::game_model_data_buffer());
    }
    // Steps through the pairs: 0 with 1, 2 with 3, and on the client 4 with 5. The handle is
    // compared with the first read's, which shows that all of them use one opened file.
    for(std::size_t read = 0; read < reads.size(); read += 2) {
        EXPECT_EQ(std::memcmp(&reads[read].args, &reads[read + 1].args, sizeof(MapFileDataReadEventArgs)), 0) << read;
        EXPECT_EQ(reads[read].args.file_handle, reads[0].args.file_handle) << read;
    }
    EXPECT_NE(game_transcript().find("map beavercreek loaded: 8 tags"), std::string::npos);
}

TEST_F(MapEventGame, TheClientsSinglePlayerLoadIsHookedToo) {
    if(!on_client()) {
        GTEST_SKIP() << "the dedicated server raises no map load event";
    }
    MapEventRecorder recorder;
    ASSERT_TRUE(Standin::game_start_map("a10"));
    ASSERT_GE(recorder.lines.size(), 2U);
    EXPECT_EQ(recorder.lines.front(), "map load before a10");
    EXPECT_EQ(recorder.lines.back(), "map load after a10");
    EXPECT_STREQ(Engine::get_map_name(), "a10");
}

TEST_F(MapEventGame, ANameChangedByAListenerReachesNeitherTheGameNorTheAfter) {
    if(!on_client()) {
        GTEST_SKIP() << "the dedicated server raises no map load event";
    }
    ScopedListener<MapLoadEvent> renamer(
        [](MapLoadEvent &event) {
            // Renames in the "before" event alone, so the name seen in the "after" event is what
            // the dispatcher supplied and not this listener's doing.
            if(event.time == EVENT_TIME_BEFORE) {
                event.args.map_name = "a10";
            }
        },
        EVENT_PRIORITY_HIGHEST);
    MapEventRecorder recorder;
    ASSERT_TRUE(Standin::game_start_map("beavercreek"));
    EXPECT_EQ(recorder.lines.front(), "map load before a10");
    // The recorder, at the lowest priority, saw the new name in the line before this one, yet the
    // game goes on to open the map it was asked for.
    EXPECT_EQ(recorder.lines[1], "map file load before beavercreek maps\\beavercreek.map");
    EXPECT_EQ(recorder.lines.back(), "map load after beavercreek");
    EXPECT_STREQ(Engine::get_map_name(), "beavercreek");
}

// The header's read, whose byte count "before" listeners change in turn: each writes its count, and
// the first also puts a copy of the header of its own into the game's buffer, one whose file size
// (in the first 16 bytes) and build text (past them) differ from the file's.
TEST_F(MapEventGame, TheLastByteCountThatTheListenersLeaveIsTheOneTheGameReads) {
    struct Case {
        std::vector<std::uint32_t> sizes; // written by the listeners, in dispatch order
        bool file_size_from_file;
        bool build_from_file;
    };
    // The game's read overwrites as many bytes of the listener's header as the last count says.
    // With {0, 16} the first 16 bytes come from the file, so the file size is the file's and the
    // build text stays the listener's. With {16, 0} nothing is read and both stay the listener's.
    const Case cases[] = {
        {{0}, false, false},
        {{0, 16}, true, false},
        {{16, 0}, false, false},
        {{2048, 0, 2048}, true, true},
    };
    const std::vector<char> file_header = file_start("beavercreek", sizeof(Engine::MapHeader));
    // Starts as a copy of the file's header and changes two fields, because the map must still
    // load from it when the count is 0 and nothing is read over it.
    Engine::MapHeader own_header;
    std::memcpy(&own_header, file_header.data(), sizeof(own_header));
    const std::uint32_t file_size = own_header.file_size;
    own_header.file_size = 0xDEADBEEF;
    std::strcpy(own_header.build, "a header of a listener");

    for(const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.sizes));
        // Lives inside the loop body, so the listeners of one case are gone before the next case
        // starts. They share one priority, and the cases rely on them being called in the order
        // they are added.
        std::vector<std::unique_ptr<ScopedListener<MapFileDataReadEvent>>> listeners;
        for(std::size_t index = 0; index < c.sizes.size(); ++index) {
            const std::uint32_t size = c.sizes[index];
            listeners.push_back(std::make_unique<ScopedListener<MapFileDataReadEvent>>(
                [size, index, &own_header](MapFileDataReadEvent &event) {
                    if(event.time == EVENT_TIME_BEFORE && is_header_read(event.args)) {
                        // The first listener alone fills the buffer; the others change just the
                        // count.
                        if(index == 0) {
                            std::memcpy(event.args.output_buffer, &own_header, sizeof(own_header));
                        }
                        event.args.size = size;
                    }
                },
                EVENT_PRIORITY_DEFAULT));
        }
        MapEventRecorder recorder;
        ASSERT_TRUE(Standin::game_start_map("beavercreek"));
        ASSERT_FALSE(recorder.reads.empty());
        // Index 1 is the "after" event of the header's read. For {16, 0} it must carry 0, the
        // count of the second listener.
        EXPECT_EQ(recorder.reads[1].args.size, c.sizes.back()) << "the count that the game's read used";
        EXPECT_EQ(loaded_header().file_size, c.file_size_from_file ? file_size : 0xDEADBEEF);
        EXPECT_STREQ(loaded_header().build, c.build_from_file ? "01.00.00.0609" : own_header.build);
    }
}

TEST_F(MapEventGame, AChangedOutputBufferDoesNotRedirectTheRead) {
    std::vector<char> elsewhere(sizeof(Engine::MapHeader), '\0');
    ScopedListener<MapFileDataReadEvent> redirector(
        [&elsewhere](MapFileDataReadEvent &event) {
            // The "after" event is left alone, so the buffer it carries is the dispatcher's own.
            if(event.time == EVENT_TIME_BEFORE && is_header_read(event.args)) {
                event.args.output_buffer = elsewhere.data();
            }
        },
        EVENT_PRIORITY_HIGHEST);
    MapEventRecorder recorder;
    ASSERT_TRUE(Standin::game_start_map("beavercreek"));
    EXPECT_TRUE(std::all_of(elsewhere.begin(), elsewhere.end(), [](char byte) { return byte == 0; }));
    // The untouched zeros above show that nothing went to the other buffer; this shows that the
    // whole header still arrived in the game's.
    EXPECT_EQ(std::memcmp(&loaded_header(), file_start("beavercreek", elsewhere.size()).data(), elsewhere.size()), 0);
    ASSERT_EQ(recorder.reads.size() % 2, 0U);
    EXPECT_EQ(recorder.reads[0].args.output_buffer, elsewhere.data()) << "later listeners see the change";
    EXPECT_TRUE(is_header_read(recorder.reads[1].args)) << "the after event has the game's buffer";
}

TEST_F(MapEventGame, TheDebugLinesOfTheMapEvents) {
    for(const char *toggle : {"vornelt_debug_map_file_load_event 1", "vornelt_debug_map_file_data_read_event 1",
                              "vornelt_debug_map_load_event 1"}) {
        Command::execute_command_impl(get_vornelt_module(), toggle);
    }
    MapEventRecorder recorder;
    const std::string log_before = game_log();
    ASSERT_TRUE(Standin::game_start_map("beavercreek"));
    // A copy, taken before the dispatches by hand below, which add another read to the recorder.
    const auto reads = recorder.reads;
    OVERLAPPED no_position{};
    // This record is passed as the output buffer, with null as the overlapped record. Its offset
    // must therefore not turn up in the log line, which ends in "overlapped: 0".
    no_position.Offset = 0x1234;
    dispatch_map_file_data_read_event_after(reinterpret_cast<HANDLE>(7), &no_position, 9, nullptr);
    dispatch_map_file_load_event_before(nullptr, "beavercreek");
    dispatch_map_file_load_event_before("maps\\beavercreek.map", nullptr);
    const std::string log = game_log().substr(log_before.size());
    for(const char *toggle : {"debug_map_file_load_event", "debug_map_file_data_read_event", "debug_map_load_event"}) {
        // The toggles belong to the shared game, so they are switched off again before any
        // assertion can end the test early.
        Command::execute_command_impl(get_vornelt_module(), std::string("vornelt_") + toggle + " 0");
    }

    ASSERT_EQ(reads.size(), on_client() ? 6U : 4U);
    std::vector<std::string> expected;
    if(on_client()) {
        expected.push_back("Map load event (before): map name: beavercreek");
    }
    expected.push_back("Map file load event (before): map name: beavercreek, map path: maps\\beavercreek.map");
    for(const auto &read : reads) {
        expected.push_back("Map file data read event (" + time_text(read.time) +
                           "): file handle: " + std::to_string(number(read.args.file_handle)) +
                           ", output buffer: " + std::to_string(number(read.args.output_buffer)) +
                           ", size: " + std::to_string(read.args.size) + ", overlapped: " + read.offset);
    }
    if(on_client()) {
        expected.push_back("Map load event (after): map name: beavercreek");
    }
    // A read without an overlapped record shows no position; a map file without a path or a name
    // raises nothing.
    expected.push_back("Map file data read event (after): file handle: 7, output buffer: " +
                       std::to_string(number(&no_position)) + ", size: 9, overlapped: 0");
    expected.push_back("dispatch_map_file_load_event_before: map_path or map_name is null");
    expected.push_back("dispatch_map_file_load_event_before: map_path or map_name is null");
    // The events' own lines (tag data importing, which hooks the same map loading, writes others).
    std::vector<std::string> seen;
    for(const std::string &line : lines_of(log)) {
        const auto at = line.find("DEBUG [Vornelt] ");
        // "DEBUG [Vornelt] " is 16 characters long, so `at + 16` is where the message itself
        // starts.
        if(at != std::string::npos &&
           (line.compare(at + 16, 4, "Map ") == 0 || line.compare(at + 16, 9, "dispatch_") == 0)) {
            seen.push_back(line.substr(at + 16));
        }
    }
    EXPECT_EQ(seen, expected) << log;
    // The two dispatches with a null text came after this read, so it would not be the last line
    // if either had raised an event.
    EXPECT_EQ(recorder.lines.back(), "read after 9 at none") << "no event for the texts that are missing";
}

TEST_F(MapEventGame, TheDispatchersRaiseTheEventWhereverTheyAreCalled) {
    // As the loading screen's worker does: "before", the game's loading, "after", on a thread of its own.
    MapEventRecorder recorder;
    DWORD listener_thread = 0;
    ScopedListener<MapLoadEvent> thread_of(
        [&listener_thread](MapLoadEvent &) { listener_thread = GetCurrentThreadId(); }, EVENT_PRIORITY_DEFAULT);
    DWORD worker_thread = 0;
    std::thread worker([&] {
        worker_thread = GetCurrentThreadId();
        dispatch_map_load_event_before("bloodgulch");
        dispatch_map_load_event_after();
    });
    // Joining first makes the worker's writes to the thread ids and to the recorder visible here
    // without a lock.
    worker.join();
    EXPECT_EQ(listener_thread, worker_thread);

    // A map's name may be a path: it is handed on whole, longer than a map name field of the game's records
    // (32 characters); like the path, it is read no further than the game's path buffers hold (259
    // characters and the terminator).
    const std::string path_name = "levels\\test\\bloodgulch\\bloodgulch";
    const std::string long_path(300, 'p');
    const std::string long_name(300, 'n');
    dispatch_map_load_event_before(path_name.c_str());
    // The dispatcher takes the path first and the name second, while the recorder writes the name
    // first. The name used here has 33 characters, one more than a name field holds, and the path
    // of 300 is cut to 259.
    dispatch_map_file_load_event_before(long_path.c_str(), path_name.c_str());
    dispatch_map_load_event_before(long_name.c_str());
    dispatch_map_file_load_event_before(long_path.c_str(), long_name.c_str());
    EXPECT_EQ(recorder.lines,
              (std::vector<std::string>{
                  "map load before bloodgulch", "map load after bloodgulch", "map load before " + path_name,
                  "map file load before " + path_name + " " + long_path.substr(0, 259),
                  "map load before " + long_name.substr(0, 259),
                  "map file load before " + long_name.substr(0, 259) + " " + long_path.substr(0, 259)}));
}

TEST_F(MapEventGame, TheInstallersOfEachSide) {
    struct Toggle {
        const char *name;
        const char *help;
        // Whether the dedicated server has the command too; the client is expected to have all of
        // them.
        bool on_server;
    };
    const Toggle toggles[] = {
        {"vornelt_debug_map_file_load_event", "Sets whenever to log map file load event.", true},
        {"vornelt_debug_map_file_data_read_event", "Sets whenever to log map data read event", true},
        // The dedicated server's search never reaches the client's rows of the map load sites.
        {"vornelt_debug_map_load_event", "Sets whenever to log map load event.", false},
    };
    for(const Toggle &toggle : toggles) {
        SCOPED_TRACE(toggle.name);
        const Command *found = nullptr;
        for(const auto &command : commands) {
            if(command->full_name == toggle.name) {
                found = command.get();
            }
        }
        // A missing command is the expected result here: on the server, the toggle of an event
        // that is not installed must not be registered.
        if(!on_client() && !toggle.on_server) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->help, toggle.help);
        EXPECT_EQ(found->category, "debug");
        EXPECT_EQ(found->params, "[enable: boolean]");
        EXPECT_TRUE(found->autosave);
    }
    const std::string log = game_log();
    // The whole log is searched, not a part cut off at a test's start, because the message belongs
    // to the installation at startup. The server must report the failed search exactly once.
    EXPECT_EQ(occurrences(log, "ERROR [Vornelt] Failed to find map load event signatures\n"), on_client() ? 0U : 1U)
        << log;
}

} // namespace
