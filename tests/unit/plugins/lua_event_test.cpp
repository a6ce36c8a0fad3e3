// Lua event subscriptions and their dispatch. The events are raised through the event system's own
// dispatch with records built here, as a hook would build them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <vornelt/events.hpp>
#include <vornelt/plugins/lua_event.hpp>

#include "lua_test_support.hpp"
#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/events/lua_event_list.hpp"
#include "plugins/lua/events/lua_listener_census.hpp"
#include "plugins/plugin_manager.hpp"

namespace {

using namespace Vornelt::Event;
using Vornelt::Plugins::LuaPlugin;
using VorneltTest::expect_lua_error;
using VorneltTest::run_lua;
using Strings = std::vector<std::string>;

// The thirteen names are the keys under Vornelt.event. EveryEventHasItsTableOfThreeFunctions walks
// this list and also counts the keys in Lua, so a new event needs an entry here and a higher count
// there.
constexpr const char *lua_event_names[] = {"tick",
                                           "frame",
                                           "mapFileLoad",
                                           "serverConnect",
                                           "camera",
                                           "gameInput",
                                           "mapLoad",
                                           "uiRender",
                                           "hudRender",
                                           "postCarnageReportRender",
                                           "hudElementBitmapRender",
                                           "widgetBackgroundRender",
                                           "navpointsRender"};

/// What the listeners noted, in order.
Strings notes;

// note(text): appends to `notes`.
int lua_note(lua_State *state) {
    // luaL_checkstring raises a Lua error for anything but a string or a number. The text is
    // copied into `notes`, so a note stays valid after Lua has collected the string or the state
    // has closed.
    notes.emplace_back(luaL_checkstring(state, 1));
    return 0;
}

// address(light userdata): the address as an integer; nil for anything else.
int lua_address(lua_State *state) {
    // A full userdata has another type and gives nil too, as does the false that a proxy's _data
    // holds once its record is gone.
    if(lua_type(state, 1) != LUA_TLIGHTUSERDATA) {
        lua_pushnil(state);
        return 1;
    }
    // Going through an integer makes Lua print the address in decimal, the form address_text
    // gives, so that both sides can be compared as text.
    lua_pushinteger(state, static_cast<lua_Integer>(reinterpret_cast<std::uintptr_t>(lua_touserdata(state, 1))));
    return 1;
}

// Gives the decimal text that Lua's tostring gives for the same address as an integer: 0x1000
// becomes "4096".
std::string address_text(const void *address) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(address));
}

// Fixture for the tests below. Each plugin has a Lua state of its own, while `notes` is shared by
// all of them, which is how a test sees the order of calls across plugins. Dispatch is
// synchronous: when tick() or frame() returns, the listeners have run and `notes` can be compared.
class LuaEvents : public VorneltTest::LuaPluginTest {
protected:
    void SetUp() override {
        LuaPluginTest::SetUp();
        // `notes` lives at namespace scope and outlasts a test, so without this a test would start
        // with the notes of the one before it in the same process.
        notes.clear();
    }

    /// A listed and initialised plugin named `name`, with note() and address().
    LuaPlugin &plugin(const std::string &name) {
        LuaPlugin &plugin =
            initialised(name + ".lua", VorneltTest::metadata_of(name) + "function PluginInit() return true end\n");
        // The two functions are registered after PluginInit has run, so neither the main chunk nor
        // PluginInit can call them. Tests that need a subscription made in PluginInit call
        // initialised() with their own source and record their results in Lua globals instead.
        lua_register(plugin.state(), "note", lua_note);
        lua_register(plugin.state(), "address", lua_address);
        return plugin;
    }

    /// Runs `code` and expects it to succeed without results.
    static void run(LuaPlugin &plugin, const std::string &code) { ASSERT_EQ(run_lua(plugin.state(), code), ""); }

    // The arguments are the time between ticks, fixed at 33 ms, and the tick count; listeners see
    // them as event.args.deltaTimeMs and event.args.tickCount.
    static void tick(std::uint32_t count = 1, EventTime time = EVENT_TIME_BEFORE) {
        TickEvent event(time, {33, count});
        EventHandler<TickEvent>::dispatch(event);
    }

    static void frame() {
        FrameEvent event(EVENT_TIME_BEFORE);
        EventHandler<FrameEvent>::dispatch(event);
    }

    /// How many states the census says a pass of the event at the priority has to look into.
    static std::uint32_t waiting(const char *name, EventPriority priority) {
        // The count covers the states of the whole process, and a state counts once however many
        // listeners it has at the priority. Tests therefore take a value before they subscribe and
        // compare against that, not against zero.
        return Vornelt::Plugins::lua_listeners_waiting(Vornelt::Plugins::lua_event_index(name), priority);
    }
};

TEST_F(LuaEvents, EveryEventHasItsTableOfThreeFunctions) {
    LuaPlugin &probe = plugin("Probe");
    std::string expected;
    for(const char *name : lua_event_names) {
        expected += std::string(expected.empty() ? "" : ",") + name;
        const std::string prefix = std::string("Vornelt.event.") + name;
        // run_lua gives the results of a chunk as one text joined by '|', which is why three types
        // are compared with a single string here.
        EXPECT_EQ(run_lua(probe.state(), "return type(" + prefix + ".subscribe), type(" + prefix +
                                             ".removeListener), type(" + prefix + ".removeAllListeners)"),
                  "function|function|function")
            << name;
        // Each event's functions have their own name in their texts.
        EXPECT_EQ(run_lua(probe.state(), "return select(2, pcall(" + prefix + ".subscribe))"),
                  "Invalid number of arguments in function events." + std::string(name) + ".subscribe.");
        // The texts spell the functions remove_listener and remove_all_listeners, while the Lua
        // fields are removeListener and removeAllListeners. Scripts use the fields and the log
        // shows the texts, so renaming one does not rename the other.
        EXPECT_EQ(run_lua(probe.state(), "return select(2, pcall(" + prefix + ".removeListener, 5))"),
                  "Invalid listener handle in function events." + std::string(name) + ".remove_listener.");
        EXPECT_EQ(run_lua(probe.state(), "return select(2, pcall(" + prefix + ".removeAllListeners, 1))"),
                  "Invalid number of arguments in function events." + std::string(name) + ".remove_all_listeners.");
    }
    // The loop above proves that the listed names exist; this count proves that there is no
    // further event that the list lacks.
    EXPECT_EQ(run_lua(probe.state(), "local n = 0 for _ in pairs(Vornelt.event) do n = n + 1 end return n"), "13");
    // Each event has function values of its own, which is how a function knows its event without
    // being told. A handle has no metatable: it is a plain table, so a script can build one by
    // hand, as later tests do.
    EXPECT_EQ(run_lua(probe.state(), "return Vornelt.event.tick.subscribe ~= Vornelt.event.frame.subscribe, "
                                     "getmetatable(Vornelt.event.tick.subscribe(function() end, 'default'))"),
              "true|nil");
}

TEST_F(LuaEvents, SubscriptionErrorsNameTheEventAndComeInOrder) {
    LuaPlugin &probe = plugin("Probe");
    // The calls below use these globals: f is a valid listener and h a valid handle of the tick
    // event, needed for the case that hands it to the camera event.
    run(probe, "f = function() end h = Vornelt.event.tick.subscribe(f, 'default')");
    // Some cases hold two mistakes to fix the order of the checks: with 'text' and 'nonsense' the
    // priority is reported, and only with a valid priority is the listener. The number 3 passes as
    // the text "3" and fails as an unknown priority, while a table cannot become text and fails in
    // Lua's own argument check. A callable table is no listener; it must be a function.
    const struct {
        const char *call;
        const char *error;
    } cases[] = {
        {"Vornelt.event.tick.subscribe(f, 'Default')",
         "Invalid priority argument in function events.tick.subscribe: Default."},
        {"Vornelt.event.camera.subscribe(f, 3)", "Invalid priority argument in function events.camera.subscribe: 3."},
        {"Vornelt.event.tick.subscribe('text', 'nonsense')",
         "Invalid priority argument in function events.tick.subscribe: nonsense."},
        {"Vornelt.event.tick.subscribe('text', 'default')",
         "Invalid listener argument in function events.tick.subscribe."},
        {"Vornelt.event.tick.subscribe(setmetatable({}, {__call = f}), 'default')",
         "Invalid listener argument in function events.tick.subscribe."},
        {"Vornelt.event.tick.subscribe(f, {})", "bad argument #2 to 'subscribe'"},
        {"Vornelt.event.tick.subscribe(f, 'default', 3)",
         "Invalid number of arguments in function events.tick.subscribe."},
        {"Vornelt.event.tick.subscribe(f)", "Invalid number of arguments in function events.tick.subscribe."},
        {"Vornelt.event.gameInput.subscribe(f)", "Invalid number of arguments in function events.gameInput.subscribe."},
        {"Vornelt.event.camera.removeListener(h)",
         "Invalid listener handle in function events.camera.remove_listener: tried to remove listener for event "
         "camera, but handle is for event tick."},
        {"h.remove()", "Invalid number of arguments in function events.tick.remove_listener."},
        {"Vornelt.event.tick.removeListener(h, h)",
         "Invalid number of arguments in function events.tick.remove_listener."},
        {"Vornelt.event.tick.removeListener({})", "bad argument"},
        {"Vornelt.event.tick.removeListener({_handle = 1, _priority = 1})", "bad argument"},
        {"Vornelt.event.tick.removeAllListeners(nil)",
         "Invalid number of arguments in function events.tick.remove_all_listeners."},
        {"Vornelt.event.gameInput.removeAllListeners(1)",
         "Invalid number of arguments in function events.gameInput.remove_all_listeners."},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.call);
        // The call is wrapped in a function instead of being passed to pcall directly. Lua takes
        // the name in "bad argument #2 to 'subscribe'" from the calling code, and a function that
        // pcall calls itself has no such name.
        const std::string result = run_lua(probe.state(), std::string("return pcall(function() ") + c.call + " end)");
        expect_lua_error(result, c.error);
    }
    // The game input event's functions ignore further arguments.
    EXPECT_EQ(run_lua(probe.state(), "local g = Vornelt.event.gameInput.subscribe(f, 'lowest', 'more') "
                                     "Vornelt.event.gameInput.removeListener(g, 'more') return g._event"),
              "gameInput");
}

TEST_F(LuaEvents, TheMainChunkCannotSubscribeYet) {
    // The constructor already runs the main chunk, at a time when the plugin is not yet in the
    // list of plugins. Subscribing looks up the plugin that owns the Lua state, finds none and
    // fails; the chunk keeps the outcome of its pcall in `early`.
    auto early = std::make_unique<LuaPlugin>(
        write_plugin_file("early.lua", VorneltTest::metadata_of("Early") +
                                           "early = {pcall(Vornelt.event.tick.subscribe, print, 'default')}\n"
                                           "function PluginInit() ok, handle = pcall(Vornelt.event.tick.subscribe, "
                                           "function() end, 'default') return true end\n"));
    EXPECT_EQ(run_lua(early->state(), "return early[1], early[2]"), "false|Unknown plugin.");
    EXPECT_TRUE(logged("WARN [Vornelt] Could not get plugin for lua state."));
    // The list takes over the ownership and `early` is empty from here on, so the plugin is
    // reached through the list below. Now the lookup by state succeeds, and the same call works
    // inside PluginInit.
    Vornelt::Plugins::plugins.push_back(std::move(early));
    LuaPlugin &listed = static_cast<LuaPlugin &>(*Vornelt::Plugins::plugins.back());
    EXPECT_EQ(listed.init(), Vornelt::Plugins::PLUGIN_INIT_SUCCESS);
    EXPECT_EQ(run_lua(listed.state(), "return ok, type(handle._handle)"), "true|number");
}

TEST_F(LuaEvents, AHandleNamesItsListenerInTheRegistry) {
    LuaPlugin &probe = plugin("Probe");
    // Pushes the listener registry, and lua_setglobal pops it again under a name that the script
    // can use. Its layout is registry.events[event][priority name][id text] = function, which the
    // checks below read directly.
    ASSERT_TRUE(Vornelt::Plugins::lua_push_registry_table(probe.state()));
    lua_setglobal(probe.state(), "registry");
    // The names run from the lowest priority to the highest and stand for the numbers 0 to 3 in a
    // handle's _priority; the third, 'above_default', is thus 2.
    run(probe, "f = function() end "
               "handles = {} for _, priority in ipairs({'lowest', 'default', 'above_default', 'highest'}) do "
               "handles[#handles + 1] = Vornelt.event.mapLoad.subscribe(f, priority) end");
    EXPECT_EQ(run_lua(probe.state(), "local h = handles[3] "
                                     "return math.type(h._handle), h._priority, h._event, "
                                     "h.remove == Vornelt.event.mapLoad.removeListener"),
              "integer|2|mapLoad|true");
    // Ids are compared relative to the first handle, because the counter is shared by the process
    // and tests that ran earlier may have moved it on.
    EXPECT_EQ(run_lua(probe.state(), "local parts = {} for i, h in ipairs(handles) do "
                                     "parts[i] = h._priority .. ':' .. (h._handle - handles[1]._handle) end "
                                     "return table.concat(parts, ',')"),
              "0:0,1:1,2:2,3:3")
        << "ids grow by one with every subscription";
    // Lua keeps the key "7" apart from the key 7, so a lookup with the integer id finds nothing.
    // Code that reads or removes an entry has to convert the id in the same way as the code that
    // stored it.
    EXPECT_EQ(run_lua(probe.state(), "local h = handles[4] "
                                     "return registry.events.mapLoad.highest[tostring(h._handle)] == f, "
                                     "registry.events.mapLoad.highest[h._handle]"),
              "true|nil")
        << "the key is the id's text";
    EXPECT_EQ(run_lua(probe.state(), "return next(registry.events.tick)"), "nil")
        << "an event's priorities get their tables at their first subscription";
}

TEST_F(LuaEvents, RemovalDropsOneListenerOrAllOfAnEvent) {
    LuaPlugin &probe = plugin("Probe");
    // The subscriptions are made in the order default, highest, lowest, and expected to run as b,
    // a, c: the priority decides, not the time of subscribing.
    run(probe, "a = Vornelt.event.tick.subscribe(function() note('a') end, 'default') "
               "b = Vornelt.event.tick.subscribe(function() note('b') end, 'highest') "
               "c = Vornelt.event.tick.subscribe(function() note('c') end, 'lowest')");
    tick();
    EXPECT_EQ(notes, (Strings{"b", "a", "c"}));

    notes.clear();
    // a.remove is the event's removeListener, so the colon call passes the handle itself as the
    // argument. All three calls therefore do the same thing in the same way.
    run(probe, "a:remove() a:remove() Vornelt.event.tick.removeListener(a)");
    tick();
    EXPECT_EQ(notes, (Strings{"b", "c"})) << "removing twice does nothing the second time";

    notes.clear();
    // removeAllListeners drops the tables of the priorities, not just their entries. Subscribing d
    // then recreates the one for 'default' alone, and the two stale handles below meet different
    // conditions because of it.
    run(probe, "Vornelt.event.tick.removeAllListeners() "
               "d = Vornelt.event.tick.subscribe(function() note('d') end, 'default')");
    tick();
    EXPECT_EQ(notes, Strings{"d"});
    // Ids are not reused after a removal; otherwise an old handle could take away a newer
    // listener.
    EXPECT_EQ(run_lua(probe.state(), "return d._handle > c._handle"), "true");
    // Handle a belongs to 'default', which has a table again: its id is not in there and nothing
    // happens. Handle b belongs to 'highest', which has none, so looking into it raises an error.
    EXPECT_EQ(run_lua(probe.state(), "return pcall(Vornelt.event.tick.removeListener, a)"), "true")
        << "an old handle of a priority that has a table again";
    const std::string stale = run_lua(probe.state(), "return pcall(Vornelt.event.tick.removeListener, b)");
    EXPECT_NE(stale.find("attempt to index a nil value"), std::string::npos)
        << "an old handle of a priority without a table: " << stale;
    EXPECT_NE(run_lua(probe.state(), "return pcall(Vornelt.event.tick.removeListener, {_handle = 99, _priority = 7, "
                                     "_event = 'tick'})")
                  .find("attempt to index a nil value"),
              std::string::npos)
        << "a priority outside the four is unknown";
}

// A pass keeps what it found of a priority's listeners for the passes after it; that must hold no
// listener longer than the registry does.
TEST_F(LuaEvents, ARemovedListenerIsGarbageAtOnce) {
    struct Case {
        const char *removal;
        Strings notes_after;
    };
    // The last case replaces the listener inside the registry table without going through the API,
    // so its new function must be called in the next pass. That listener also stays subscribed in
    // a plugin that stays listed, so a case added after this one would see its 'new' note as well.
    const Case cases[] = {
        {"h:remove()", {}},
        {"Vornelt.event.frame.removeAllListeners()", {}},
        {"for _, value in pairs(debug.getregistry()) do "
         "    if type(value) == 'table' and rawget(value, 'events') then "
         "        local listeners = value.events.frame.default "
         "        for key in pairs(listeners) do listeners[key] = function() note('new') end end "
         "    end "
         "end",
         {"new"}},
    };
    int number = 0;
    for(const Case &removal : cases) {
        SCOPED_TRACE(removal.removal);
        LuaPlugin &probe = plugin("Probe" + std::to_string(++number));
        // The listener's upvalue is the only thing that keeps `guard` alive once this chunk has
        // ended, so `gone` turns true when the function itself has been collected. The global h
        // still exists at that time in each case, which shows that a handle does not hold its
        // listener either.
        run(probe, "gone = false "
                   "local guard = setmetatable({}, {__gc = function() gone = true end}) "
                   "h = Vornelt.event.frame.subscribe(function() local kept = guard note('old') end, 'default')");
        // Two passes are needed: the first looks the listener up and keeps what it found, the
        // second can use that. A single pass would not show that the kept function is let go of.
        frame();
        frame();
        EXPECT_EQ(notes, (Strings{"old", "old"}));
        notes.clear();
        run(probe, removal.removal);
        run(probe, "collectgarbage() collectgarbage()");
        EXPECT_EQ(run_lua(probe.state(), "return gone"), "true");
        frame();
        EXPECT_EQ(notes, removal.notes_after);
        notes.clear();
    }
}

TEST_F(LuaEvents, ListenersRunByPriorityThenByPluginAmongTheOtherListeners) {
    LuaPlugin &first = plugin("First");
    LuaPlugin &second = plugin("Second");
    const char *subscriptions = "for _, priority in ipairs({'lowest', 'default', 'above_default', 'highest'}) do "
                                "Vornelt.event.tick.subscribe(function(event) note(NAME .. ' ' .. priority .. ' ' .. "
                                "event.time .. ' ' .. event.args.tickCount) end, priority) end";
    // The second plugin subscribes before the first, yet the first is expected to run first at
    // each priority: plugins go in the order of their listing, not of their subscriptions.
    run(second, std::string("NAME = 'second' ") + subscriptions);
    run(first, std::string("NAME = 'first' ") + subscriptions);
    // A native listener added now runs after the Lua listeners of its priority, which came first.
    const auto native = EventHandler<TickEvent>::add_listener([](TickEvent &) { notes.emplace_back("native"); },
                                                              EVENT_PRIORITY_DEFAULT);
    tick(7, EVENT_TIME_AFTER);
    // Native listeners belong to the process and not to a plugin, so this one has to be removed by
    // hand. Its lambda would otherwise go on adding notes in later tests.
    EventHandler<TickEvent>::remove_listener(native);
    EXPECT_EQ(notes, (Strings{"first highest after 7", "second highest after 7", "first above_default after 7",
                              "second above_default after 7", "first default after 7", "second default after 7",
                              "native", "first lowest after 7", "second lowest after 7"}));
}

TEST_F(LuaEvents, AHighestTickListenerRunsOnTheFirstTickBeforeThePluginsAreLoaded) {
    write_plugin_file("early.lua", VorneltTest::metadata_of("Early") +
                                       "order = {}\n"
                                       "function PluginInit()\n"
                                       "    Vornelt.event.tick.subscribe(function(event)\n"
                                       "        order[#order + 1] = 'tick ' .. event.args.tickCount .. (loaded and ' "
                                       "loaded' or '')\n"
                                       "    end, 'highest')\n"
                                       "    return true\n"
                                       "end\n"
                                       "function PluginLoad() loaded = true order[#order + 1] = 'load' end\n");
    // Setting up runs PluginInit, but PluginLoad waits for the first tick. The listener at
    // 'highest' comes before that step in the same tick, so `order` becomes "tick 1", "load" and
    // then "tick 2 loaded". A plugin must therefore expect such a listener to run once before its
    // PluginLoad.
    Vornelt::Plugins::set_up_plugins();
    tick(1);
    tick(2);
    ASSERT_EQ(Vornelt::Plugins::plugins.size(), 1u);
    auto &early = static_cast<LuaPlugin &>(*Vornelt::Plugins::plugins.front());
    EXPECT_EQ(run_lua(early.state(), "return table.concat(order, ',')"), "tick 1,load,tick 2 loaded");
}

TEST_F(LuaEvents, AListenersErrorIsLoggedAndTheNextListenerRuns) {
    LuaPlugin &probe = initialised("errors.lua", VorneltTest::metadata_of("Errors") +
                                                     "function PluginInit()\n"
                                                     "    Vornelt.event.frame.subscribe(function() error('boom') end, "
                                                     "'highest')\n"
                                                     "    Vornelt.event.frame.subscribe(function() error() end, "
                                                     "'above_default')\n"
                                                     "    Vornelt.event.frame.subscribe(function() error({}) end, "
                                                     "'default')\n"
                                                     "    Vornelt.event.frame.subscribe(function() error(42) end, "
                                                     "'lowest')\n"
                                                     "    Vornelt.event.frame.subscribe(function() ran = true end, "
                                                     "'lowest')\n"
                                                     "    return true\n"
                                                     "end\n");
    FrameEvent event(EVENT_TIME_BEFORE);
    const auto lines = lines_during([&] { EventHandler<FrameEvent>::dispatch(event); });
    EXPECT_EQ(lines, (Strings{"ERROR [Vornelt] Error in event listener in events.frame: errors.lua:3: boom.",
                              "ERROR [Vornelt] Error in event listener in events.frame: Unknown error..",
                              "ERROR [Vornelt] Error in event listener in events.frame: Unknown error..",
                              "ERROR [Vornelt] Error in event listener in events.frame: 42."}));
    // This listener shares 'lowest' with the one that raises 42, and their order is not defined.
    // It must have run either way, so an error may not end the pass.
    EXPECT_EQ(run_lua(probe.state(), "return ran"), "true");
    // The error values were taken off the stack again. Left there, they would pile up with every
    // failing listener of a state that lives as long as the plugin.
    EXPECT_EQ(lua_gettop(probe.state()), 0);
}

TEST_F(LuaEvents, APassCallsTheListenersItFoundWhenItBegan) {
    LuaPlugin &probe = plugin("Probe");
    // The same function subscribed twice has two ids and is called twice. `victim` is assigned
    // last, so that the listener which removes it finds it set in the first tick; `added` keeps
    // that listener from subscribing again in later ticks.
    run(probe, "twice = function() note('twice') end "
               "Vornelt.event.tick.subscribe(twice, 'highest') Vornelt.event.tick.subscribe(twice, 'highest') "
               "victim = nil "
               "Vornelt.event.tick.subscribe(function() "
               "    if victim then victim:remove() victim = nil note('removed') end "
               "    if not added then added = true "
               "        Vornelt.event.tick.subscribe(function() note('added default') end, 'default') "
               "        Vornelt.event.tick.subscribe(function() note('added lowest') end, 'lowest') end "
               "end, 'default') "
               "victim = Vornelt.event.tick.subscribe(function() note('victim') end, 'default')");
    tick();
    // The order of one plugin's listeners of one priority is not defined; compare as sets.
    std::sort(notes.begin(), notes.end());
    // Each priority is a pass of its own. The victim is removed while the 'default' pass runs and
    // is still called, since the pass had already found it. The listener added at 'default' comes
    // too late for that pass, while the one added at 'lowest' is in time because that pass had not
    // begun.
    EXPECT_EQ(notes, (Strings{"added lowest", "removed", "twice", "twice", "victim"}));

    notes.clear();
    tick();
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (Strings{"added default", "added lowest", "twice", "twice"}));

    notes.clear();
    run(probe, "Vornelt.event.tick.subscribe(function() note('clearer') Vornelt.event.tick.removeAllListeners() end, "
               "'lowest')");
    tick();
    std::sort(notes.begin(), notes.end());
    // The clearer removes all listeners during the 'lowest' pass. "added lowest" is noted whether
    // it comes before or after the clearer, as both were found when the pass began; the next tick
    // then finds nobody.
    EXPECT_EQ(notes, (Strings{"added default", "added lowest", "clearer", "twice", "twice"}));
    notes.clear();
    tick();
    EXPECT_TRUE(notes.empty());
}

TEST_F(LuaEvents, CancelWorksOnACancellableEventBeforeItHappens) {
    LuaPlugin &first = plugin("First");
    LuaPlugin &second = plugin("Second");
    // The first plugin cancels only while the time is 'before'; afterwards it records the error
    // that cancel raises. Its uiRender listener assigns the field instead of calling cancel, and
    // its tick listener tries to cancel an event that cannot be cancelled.
    run(first, "Vornelt.event.hudRender.subscribe(function(event) "
               "    note('first highest ' .. tostring(event.cancelled)) "
               "    if event.time == 'before' then event:cancel() note('cancelled ' .. tostring(event.cancelled)) "
               "    else local ok, why = pcall(event.cancel, event) note(why) end "
               "end, 'highest') "
               "Vornelt.event.uiRender.subscribe(function(event) event.cancelled = true kept_ui = event end, "
               "'highest') "
               "Vornelt.event.tick.subscribe(function(event) event:cancel() end, 'default')");
    // cancel needs the event table as its context. An empty table and a number are both refused
    // with the same text, and pcall hands that text to note() instead of letting it end the
    // listener.
    run(second, "Vornelt.event.hudRender.subscribe(function(event) "
                "    note('second highest ' .. tostring(event.cancelled)) "
                "    local ok, why = pcall(event.cancel, {}) note(why) "
                "    ok, why = pcall(event.cancel, 5) note(why) "
                "end, 'highest') "
                "Vornelt.event.hudRender.subscribe(function(event) note('second lowest ' .. "
                "tostring(event.cancelled)) end, 'lowest')");

    // Assigning to the table's field cancels nothing.
    UIRenderEvent ui(EVENT_TIME_BEFORE);
    EventHandler<UIRenderEvent>::dispatch(ui);
    EXPECT_FALSE(ui.cancelled);

    HUDRenderEvent before(EVENT_TIME_BEFORE);
    EventHandler<HUDRenderEvent>::dispatch(before);
    // Cancelling sets the flag in the native record as well as the field that Lua reads. It does
    // not stop the dispatch: the second plugin and the lower priority still run, and they read
    // cancelled as true.
    EXPECT_TRUE(before.cancelled);
    EXPECT_EQ(notes, (Strings{"first highest false", "cancelled true", "second highest true",
                              "Invalid context argument in function events.hudRender.cancel.",
                              "Invalid context argument in function events.hudRender.cancel.", "second lowest true"}));

    notes.clear();
    HUDRenderEvent after(EVENT_TIME_AFTER);
    EventHandler<HUDRenderEvent>::dispatch(after);
    // In an 'after' event the refused cancel leaves both the record and the field false, so the
    // later listeners read false too.
    EXPECT_FALSE(after.cancelled);
    EXPECT_EQ(notes, (Strings{"first highest false", "Cannot cancel an event after is has been occurred",
                              "second highest false", "Invalid context argument in function events.hudRender.cancel.",
                              "Invalid context argument in function events.hudRender.cancel.", "second lowest false"}));

    const auto lines = lines_during([] { tick(); });
    // The tick event's table does have a cancel function, and it raises an error that ends up in
    // the log like any other listener error. The text brings its own full stop and the log line
    // adds another, hence the two.
    EXPECT_EQ(lines, Strings{"ERROR [Vornelt] Error in event listener in events.tick: Attempted to cancel "
                             "non-cancellable event.."});
}

TEST_F(LuaEvents, CancelReachesOnlyARecordUnderDispatchOfItsOwnEvent) {
    LuaPlugin &probe = plugin("Probe");
    // The hudRender listener tries the cancel function kept from uiRender twice: with the
    // hudRender event, which is under dispatch but of the wrong kind, and with the uiRender event,
    // whose dispatch has ended. Both must be refused, as a kept table still carries the address of
    // its record.
    run(probe, "Vornelt.event.uiRender.subscribe(function(event) kept_ui = event end, 'default') "
               "Vornelt.event.hudRender.subscribe(function(event) "
               "    local ok, why = pcall(kept_ui.cancel, event) note(why) "
               "    ok, why = pcall(kept_ui.cancel, kept_ui) note(why) "
               "    kept_hud = event "
               "end, 'default')");
    // `ui` still exists in this function while the HUD event is dispatched. What makes its table
    // invalid is the end of its dispatch, not the end of the object.
    UIRenderEvent ui(EVENT_TIME_BEFORE);
    EventHandler<UIRenderEvent>::dispatch(ui);
    HUDRenderEvent hud(EVENT_TIME_BEFORE);
    EventHandler<HUDRenderEvent>::dispatch(hud);
    EXPECT_EQ(notes, (Strings{"Invalid context argument in function events.uiRender.cancel.",
                              "Invalid context argument in function events.uiRender.cancel."}))
        << "another event's record under dispatch, and a record that is gone";
    EXPECT_EQ(run_lua(probe.state(), "return pcall(kept_hud.cancel, kept_hud)"),
              "false|Invalid context argument in function events.hudRender.cancel.");
    EXPECT_FALSE(ui.cancelled);
    EXPECT_FALSE(hud.cancelled);
}

TEST_F(LuaEvents, EachEventHandsItsArgumentsToLua) {
    LuaPlugin &probe = plugin("Probe");
    // describe() turns the arguments into one comparable text. Keys are sorted because pairs() has
    // no defined order, numbers carry their Lua subtype so that 33 and 33.0 differ, and a table
    // with _data is shown as '@' and its address. The loop subscribes one listener per event, so
    // each dispatch must leave exactly one note.
    run(probe,
        "function describe(value) "
        "    if type(value) == 'table' then "
        "        if value._data ~= nil then return '@' .. tostring(address(value._data)) end "
        "        local keys = {} for key in pairs(value) do keys[#keys + 1] = key end table.sort(keys) "
        "        local parts = {} for i, key in ipairs(keys) do parts[i] = key .. '=' .. describe(value[key]) end "
        "        return '{' .. table.concat(parts, ',') .. '}' "
        "    end "
        "    return math.type(value) and (math.type(value) .. ':' .. tostring(value)) or tostring(value) "
        "end "
        "for name in pairs(Vornelt.event) do Vornelt.event[name].subscribe(function(event) "
        "    note(name .. ' ' .. event.time .. ' ' .. tostring(address(event._context)) .. ' ' .. "
        "describe(event.args)) end, 'default') end");

    // These addresses point at nothing and may only be passed on, not followed. In the expected
    // texts they appear in decimal: 0x1000 is @4096, 0x2000 is @8192 and 0x3000 is @12288.
    Vornelt::Engine::CameraData *camera = reinterpret_cast<Vornelt::Engine::CameraData *>(0x1000);
    Vornelt::Engine::Widget *widget = reinterpret_cast<Vornelt::Engine::Widget *>(0x2000);
    auto *bitmap = reinterpret_cast<Vornelt::Engine::TagDefinitions::BitmapData *>(0x3000);
    WidgetRenderVertices vertices{};

    // Dispatches the event and compares its single note. `expected` leaves out the time and the
    // record's address, which are put in after the first space: "frame {}" is compared as "frame
    // before ", the address of `event` and " {}". This also checks that _context is the address of
    // the record itself.
    const auto expect_dispatch = [&](auto &event, const std::string &expected) {
        notes.clear();
        // `event` is a reference, so decltype gives a reference type; it has to be stripped to
        // name the handler of the event's own type.
        EventHandler<std::remove_reference_t<decltype(event)>>::dispatch(event);
        const std::string prefix = expected.substr(0, expected.find(' ') + 1);
        // The fatal check leaves just this lambda, but that is enough to keep notes[0] from being
        // read when no listener was called.
        ASSERT_EQ(notes.size(), 1u) << expected;
        EXPECT_EQ(notes[0], prefix + (event.time == EVENT_TIME_BEFORE ? "before " : "after ") + address_text(&event) +
                                " " + expected.substr(prefix.size()));
    };
    // 4000000000 does not fit into a signed 32-bit integer; it would turn negative if the count
    // passed through one on its way to Lua.
    TickEvent tick(EVENT_TIME_AFTER, {33, 4000000000u});
    expect_dispatch(tick, "tick {deltaTimeMs=integer:33,tickCount=integer:4000000000}");
    FrameEvent frame(EVENT_TIME_BEFORE);
    expect_dispatch(frame, "frame {}");
    MapFileLoadEvent map_file(EVENT_TIME_BEFORE, {"bloodgulch", "maps\\bloodgulch.map"});
    expect_dispatch(map_file, "mapFileLoad {mapFile=maps\\bloodgulch.map,mapName=bloodgulch}");
    // The address is read from its lowest byte up: 0x0100007F gives 7F, 00, 00, 01, thus
    // 127.0.0.1. Wide characters of the password keep their low byte, so 0x0141 becomes 0x41, the
    // letter A, and the text arrives as "pAss".
    ServerConnectEvent connect(EVENT_TIME_BEFORE, {0x0100007F, 2302, L"p\x0141ss"});
    expect_dispatch(connect, "serverConnect {address=127.0.0.1,password=pAss,port=integer:2302}");
    CameraEvent camera_event(EVENT_TIME_AFTER, {camera, Vornelt::Engine::CAMERA_VEHICLE});
    expect_dispatch(camera_event, "camera {camera=@4096,type=vehicle}");
    // A null camera leaves the field out of the arguments, so a listener reads nil there, and a
    // type without a name is given as "unknown" instead of failing.
    CameraEvent odd_camera(EVENT_TIME_BEFORE, {nullptr, static_cast<Vornelt::Engine::CameraType>(9)});
    expect_dispatch(odd_camera, "camera {type=unknown}");
    // A keyboard button is handed over as its whole number, 0x1234 being 4660, whereas the mouse
    // and the gamepad below give names.
    GameInputEvent key(EVENT_TIME_BEFORE, {Vornelt::Engine::INPUT_DEVICE_KEYBOARD, 0x1234, true});
    expect_dispatch(key, "gameInput {button=integer:4660,device=keyboard,mapped=true}");
    // Mouse and gamepad buttons are taken from the low byte, read as a signed number. 0x102 gives
    // 2, the right mouse button, and 0x20F gives 15, the right thumb. Values without a name show
    // the signed result: 0xFF is -1, and 200 is 200 - 256 = -56.
    GameInputEvent mouse(EVENT_TIME_BEFORE, {Vornelt::Engine::INPUT_DEVICE_MOUSE, 0x102, false});
    expect_dispatch(mouse, "gameInput {button=right,device=mouse,mapped=false}");
    GameInputEvent odd_mouse(EVENT_TIME_BEFORE, {Vornelt::Engine::INPUT_DEVICE_MOUSE, 0xFF, false});
    expect_dispatch(odd_mouse, "gameInput {button=unknown mouse button -1,device=mouse,mapped=false}");
    GameInputEvent pad(EVENT_TIME_AFTER, {Vornelt::Engine::INPUT_DEVICE_GAMEPAD, 0x20F, true});
    expect_dispatch(pad, "gameInput {button=right thumb,device=gamepad,mapped=true}");
    GameInputEvent odd_pad(EVENT_TIME_AFTER, {Vornelt::Engine::INPUT_DEVICE_GAMEPAD, 200, true});
    expect_dispatch(odd_pad, "gameInput {button=unknown button -56,device=gamepad,mapped=true}");
    // For a device that is not known the button cannot be named, so it is passed on as a plain
    // integer.
    GameInputEvent other(EVENT_TIME_AFTER, {static_cast<Vornelt::Engine::InputDevice>(7), 5, false});
    expect_dispatch(other, "gameInput {button=integer:5,device=unknown,mapped=false}");
    MapLoadEvent map(EVENT_TIME_BEFORE, {"ui"});
    expect_dispatch(map, "mapLoad {mapName=ui}");
    UIRenderEvent ui(EVENT_TIME_BEFORE);
    expect_dispatch(ui, "uiRender {}");
    HUDRenderEvent hud(EVENT_TIME_AFTER);
    expect_dispatch(hud, "hudRender {}");
    PostCarnageReportRenderEvent report(EVENT_TIME_BEFORE);
    expect_dispatch(report, "postCarnageReportRender {}");
    HUDElementBitmapRenderEvent element(EVENT_TIME_BEFORE, {bitmap, &vertices});
    expect_dispatch(element, "hudElementBitmapRender {bitmapData=@12288,vertices=@" + address_text(&vertices) + "}");
    WidgetBackgroundRenderEvent background(EVENT_TIME_BEFORE, {widget, &vertices});
    expect_dispatch(background, "widgetBackgroundRender {vertices=@" + address_text(&vertices) + ",widget=@8192}");
    NavPointsRenderEvent navpoints(EVENT_TIME_BEFORE);
    expect_dispatch(navpoints, "navpointsRender {}");
}

TEST_F(LuaEvents, VerticesHandedToListenersLoseTheirRecordAfterTheDispatch) {
    LuaPlugin &probe = plugin("Probe");
    // The listener keeps the vertices and one corner in globals and then clears the field in
    // event.args. The record must still be taken away from both afterwards, so the clean-up cannot
    // depend on finding the proxy in the arguments table.
    run(probe, "Vornelt.event.widgetBackgroundRender.subscribe(function(event) "
               "    during = address(event.args.vertices._data) kept = event.args.vertices "
               "    corner = kept.topLeft corner.x = 5 event.args.vertices = nil "
               "end, 'default') "
               // The record is taken away also from the proxies of a listener that fails.
               "Vornelt.event.hudElementBitmapRender.subscribe(function(event) kept_element = event.args "
               "error('kept') end, 'default')");
    WidgetRenderVertices vertices{};
    WidgetBackgroundRenderEvent background(EVENT_TIME_BEFORE, {nullptr, &vertices});
    EventHandler<WidgetBackgroundRenderEvent>::dispatch(background);
    HUDElementBitmapRenderEvent element(EVENT_TIME_BEFORE, {nullptr, &vertices});
    EventHandler<HUDElementBitmapRenderEvent>::dispatch(element);
    // After the dispatch _data is false and not nil, which tells a proxy that lost its record from
    // a table that never had one. bitmapData is nil for another reason: the event carried a null
    // pointer.
    EXPECT_EQ(run_lua(probe.state(), "return during, kept._data, kept_element.vertices._data, "
                                     "kept_element.bitmapData"),
              address_text(&vertices) + "|false|false|nil");
    // A vertex handed out during the dispatch is written through then, and loses its record with the vertices.
    EXPECT_EQ(vertices.top_left.x, 5.0F);
    // A write after the dispatch has to fail before it reaches memory. The corner was fetched from
    // the vertices, so it is a second proxy that must lose its record with them; the check after
    // this one shows that x kept the 5 written in time.
    EXPECT_EQ(run_lua(probe.state(), "local ok, error = pcall(function() corner.x = 1 end) "
                                     "return corner._data, ok, error:match('Invalid proxy') ~= nil"),
              "false|false|true");
    EXPECT_EQ(vertices.top_left.x, 5.0F);
}

TEST_F(LuaEvents, TheBitmapDataOfAnEventIsARootFollowedOnlyInTheTagData) {
    LuaPlugin &probe = plugin("Probe");
    // Fetching event.args.bitmapData is allowed; the check comes when a field is read or written
    // through it. Each attempt has its own pcall, so that the refused read does not keep the write
    // from being tried.
    run(probe, "Vornelt.event.hudElementBitmapRender.subscribe(function(event) "
               "    local ok, e = pcall(function() return event.args.bitmapData.width end) "
               "    read = e:match('The root structure lies outside the tag data') ~= nil "
               "    ok, e = pcall(function() event.args.bitmapData.width = 1 end) "
               "    written = e:match('The root structure lies outside the tag data') ~= nil "
               "end, 'default')");
    // No map is loaded: the bitmap data lie outside any tag data, where nothing may be read or written.
    auto *bitmap = reinterpret_cast<Vornelt::Engine::TagDefinitions::BitmapData *>(0x3000);
    WidgetRenderVertices vertices{};
    HUDElementBitmapRenderEvent element(EVENT_TIME_BEFORE, {bitmap, &vertices});
    EventHandler<HUDElementBitmapRenderEvent>::dispatch(element);
    EXPECT_EQ(run_lua(probe.state(), "return read, written"), "true|true");
}

TEST_F(LuaEvents, CallEventsByPriorityCallsOneStatesListenersWithAnyValue) {
    LuaPlugin &probe = plugin("Probe");
    // A script reaches its listener registry through the debug library's Lua registry.
    run(probe, "for _, value in pairs(debug.getregistry()) do "
               "    if type(value) == 'table' and rawget(value, 'events') then registry = value end "
               "end "
               "Vornelt.event.mapLoad.subscribe(function(value) note('got ' .. tostring(value.text)) end, "
               "'above_default') "
               "Vornelt.event.mapLoad.subscribe(function() note('not this priority') end, 'default')");
    lua_State *state = probe.state();
    // Builds a stack with the table at -2 and an unrelated integer above it. The index is
    // relative, so call_events_by_priority has to settle it before it pushes values of its own;
    // otherwise the listener would receive something else than this table.
    lua_newtable(state);
    lua_pushliteral(state, "mine");
    lua_setfield(state, -2, "text");
    lua_pushinteger(state, 1);
    Vornelt::Plugins::call_events_by_priority(state, "mapLoad", EVENT_PRIORITY_ABOVE_DEFAULT, -2);
    EXPECT_EQ(lua_gettop(state), 2) << "the stack is left as it was";
    // Clears both values, as the rest of the test works on the same state.
    lua_settop(state, 0);
    EXPECT_EQ(notes, Strings{"got mine"});
    // An event name without any listeners must simply do nothing. The stack is empty here, so
    // there is not even a value at -1 to hand over.
    Vornelt::Plugins::call_events_by_priority(state, "noSuchEvent", EVENT_PRIORITY_DEFAULT, -1);

    // Values in the registry that are not listeners are reported and skipped.
    notes.clear();
    // 'highest' is no table at all, while 'lowest' mixes a text with a function stored under the
    // key 1. The function is still called: a pass goes by the values, and the keys matter for
    // removal alone.
    run(probe, "registry.events.mapLoad.highest = 5 "
               "registry.events.mapLoad.lowest = {odd = 'text', function() note('kept') end}");
    MapLoadEvent map(EVENT_TIME_BEFORE, {"ui"});
    const auto lines = lines_during([&] { EventHandler<MapLoadEvent>::dispatch(map); });
    EXPECT_EQ(lines,
              (Strings{"DEBUG [Vornelt] Invalid event listener in events.mapLoad: expected table, got number.",
                       "ERROR [Vornelt] Invalid event listener in events.mapLoad: expected function, got string."}));
    // "got nil" comes from the first listener: a mapLoad event table has no field `text`, unlike
    // the table handed over by hand above. The bad entry at 'highest' did not keep the lower
    // priorities from running.
    EXPECT_EQ(notes, (Strings{"got nil", "not this priority", "kept"}));
    run(probe, "registry.events = nil");
    EventHandler<MapLoadEvent>::dispatch(map);
    EXPECT_EQ(notes.size(), 3u) << "a state without its events table is passed over";
}

// The census of the listeners follows every way in which listeners come and go, so that an event that
// no Lua listener waits for costs nothing in Lua, and every listener that does wait is called.
TEST_F(LuaEvents, AnEventWithoutListenersReachesWhoeverSubscribesLaterAndStopsAfterTheLastIsGone) {
    LuaPlugin &ticker = plugin("Ticker");
    LuaPlugin &late = plugin("Late");
    // Both values are taken before anything is subscribed, and the checks below are stated as
    // differences from them.
    const std::uint32_t frames = waiting("frame", EVENT_PRIORITY_DEFAULT);
    const std::uint32_t ticks = waiting("tick", EVENT_PRIORITY_LOWEST);
    run(ticker, "Vornelt.event.tick.subscribe(function() note('tick') end, 'default')");
    frame();
    EXPECT_TRUE(notes.empty());
    // The ticker's subscription concerns the tick event at 'default' and must not make passes of
    // the frame event look into its state.
    EXPECT_EQ(waiting("frame", EVENT_PRIORITY_DEFAULT), frames);

    run(late, "f = Vornelt.event.frame.subscribe(function() note('late frame') end, 'default')");
    EXPECT_EQ(waiting("frame", EVENT_PRIORITY_DEFAULT), frames + 1);
    frame();
    EXPECT_EQ(notes, Strings{"late frame"});
    notes.clear();
    run(late, "f:remove()");
    EXPECT_EQ(waiting("frame", EVENT_PRIORITY_DEFAULT), frames);
    frame();
    EXPECT_TRUE(notes.empty());

    // Removals that find no listener take none away: a removed one, another plugin's, an unknown id.
    run(ticker, "a = Vornelt.event.tick.subscribe(function() note('a') end, 'lowest') "
                "b = Vornelt.event.tick.subscribe(function() note('b') end, 'lowest') "
                "a:remove() a:remove()");
    run(late, "Vornelt.event.tick.subscribe(function() note('late tick') end, 'highest')");
    // The id is valid, but in the ticker's state. Used from the other plugin it must find nothing,
    // although the event and the priority are right.
    const std::string b = run_lua(ticker.state(), "return b._handle");
    // The subscription that is removed at once comes first, so that the removals with foreign and
    // unknown ids are tried in a state that has used this priority before.
    run(late, "Vornelt.event.tick.subscribe(function() end, 'lowest'):remove() "
              "Vornelt.event.tick.removeListener({_handle = " +
                  b +
                  ", _priority = 0, _event = 'tick'}) "
                  "pcall(Vornelt.event.tick.removeListener, {_handle = 1e9, _priority = 0, _event = 'tick'})");
    run(ticker, "Vornelt.event.tick.removeListener({_handle = 1e9, _priority = 0, _event = 'tick'})");
    // The ticker still has b and counts once, and the late plugin has nothing left at 'lowest'. A
    // removal that found no entry but lowered the count would give less than this, and b would
    // then no longer be called.
    EXPECT_EQ(waiting("tick", EVENT_PRIORITY_LOWEST), ticks + 1);
    tick();
    EXPECT_EQ(notes, (Strings{"late tick", "tick", "b"}));

    // Removing all of an event's listeners, and subscribing again.
    notes.clear();
    // This removes the listeners of the ticker's own state only; the other plugin's tick listener
    // is still called below.
    run(ticker, "Vornelt.event.tick.removeAllListeners()");
    EXPECT_EQ(waiting("tick", EVENT_PRIORITY_LOWEST), ticks);
    tick();
    EXPECT_EQ(notes, Strings{"late tick"});
    notes.clear();
    // Subscribing after everything was removed has to raise the count from nothing again, or the
    // new listener would never be reached.
    run(ticker, "Vornelt.event.tick.subscribe(function() note('again') end, 'lowest')");
    tick();
    EXPECT_EQ(notes, (Strings{"late tick", "again"}));
}

TEST_F(LuaEvents, ClosingAStateTakesItsListenersAwayAndLeavesTheOthers) {
    LuaPlugin &staying = plugin("Staying");
    LuaPlugin &leaving = initialised("leaving.lua", VorneltTest::metadata_of("Leaving", true) +
                                                        "function PluginInit() return true end\n");
    lua_register(leaving.state(), "note", lua_note);
    const std::uint32_t before = waiting("hudRender", EVENT_PRIORITY_ABOVE_DEFAULT);
    run(staying, "Vornelt.event.hudRender.subscribe(function() note('staying') end, 'above_default')");
    run(leaving, "Vornelt.event.hudRender.subscribe(function() note('leaving') end, 'above_default') "
                 // A finaliser that runs while the state closes subscribes once more.
                 "setmetatable({}, {__gc = function() "
                 "    Vornelt.event.hudRender.subscribe(function() note('finalised') end, 'above_default') end})");
    // Two states wait, one listener each. Should the finaliser run early, this stays the same,
    // since its listener would belong to a state that is counted already.
    EXPECT_EQ(waiting("hudRender", EVENT_PRIORITY_ABOVE_DEFAULT), before + 2);
    leaving.load();
    leaving.unload();
    ASSERT_EQ(leaving.state(), nullptr);
    // Closing a Lua state runs the finalisers still pending, so a subscription can arrive during
    // the close itself. The state's share must be taken out of the census so that this late one is
    // not left behind: a dispatch would otherwise look into a state that is gone.
    EXPECT_EQ(waiting("hudRender", EVENT_PRIORITY_ABOVE_DEFAULT), before + 1);
    HUDRenderEvent hud(EVENT_TIME_BEFORE);
    EventHandler<HUDRenderEvent>::dispatch(hud);
    EXPECT_EQ(notes, Strings{"staying"});
}

// Each function of the debug library that hands out or replaces what the script did not give it
// exposes the listener registry at its first call, and still does what the library's function does
// (a level names the same frame); the others leave the census as it was.
TEST_F(LuaEvents, EveryDebugFunctionThatReachesValuesExposesTheRegistry) {
    // `result` is only the beginning of the expected text, so that "true|file (" can leave out the
    // address that follows. An empty result, as for sethook, matches anything and leaves just the
    // census to be checked. `exposes` says whether the call must raise the count.
    struct Case {
        const char *call;
        const char *result;
        bool exposes;
    };
    const Case cases[] = {
        {"local here = 5 return debug.getlocal(1, 1)", "here|5", true},
        {"local here = 5 debug.setlocal(1, 1, 6) return here", "6", true},
        {"local co = coroutine.create(function(a) coroutine.yield() end) coroutine.resume(co, 7) "
         "return debug.getlocal(co, 1, 1)",
         "a|7", true},
        {"local up = 8 local function f() return up end return debug.getupvalue(f, 1)", "up|8", true},
        {"local up = 8 local function f() return up end debug.setupvalue(f, 1, 9) return f()", "9", true},
        {"local a, b = 1, 2 local function f() return a end local function g() return b end "
         "debug.upvaluejoin(f, 1, g, 1) return f()",
         "2", true},
        {"return type(debug.getregistry())", "table", true},
        {"return debug.getmetatable('text').__index == string", "true", true},
        {"return debug.setmetatable(10, nil)", "10", true},
        {"return debug.getuservalue(io.stdout) == nil", "true", true},
        {"return pcall(debug.setuservalue, io.stdout, {})", "true|file (", true},
        // An argument error names the function as the library's own does.
        {"return pcall(debug.getlocal, 1, {})",
         "false|bad argument #2 to 'debug.getlocal' (number expected, got table)", true},
        {"local ok, e = pcall(function() return debug.getupvalue(print, 'x') end) return (e:gsub('^.-:1: ', ''))",
         "bad argument #2 to 'getupvalue' (number expected, got string)", true},
        {"return type(debug.traceback())", "string", false},
        {"return debug.getinfo(1, 'S').what", "main", false},
        {"debug.sethook() return debug.gethook()", "", false},
        {"return type(debug.upvalueid(function() return cases end, 1))", "userdata", false},
    };
    int count = 0;
    for(const Case &c : cases) {
        SCOPED_TRACE(c.call);
        LuaPlugin &probe = plugin("Probe" + std::to_string(++count)); // a fresh state for each
        // Nobody subscribes to navpointsRender here, so a higher count can come from the exposure
        // alone: once a script can reach the registry's tables it may change them by hand, and the
        // state has to be looked into for each event. The fresh state matters because only the
        // first such call raises the count.
        const std::uint32_t before = waiting("navpointsRender", EVENT_PRIORITY_LOWEST);
        const std::string result = run_lua(probe.state(), c.call);
        EXPECT_EQ(result.substr(0, std::strlen(c.result)), c.result) << result;
        EXPECT_EQ(waiting("navpointsRender", EVENT_PRIORITY_LOWEST), before + (c.exposes ? 1 : 0));
    }
}

TEST_F(LuaEvents, AListenerFindsNeitherTheRegistryNorItsTablesInItsCallersFrame) {
    LuaPlugin &probe = plugin("Probe");
    // Puts the real Lua registry into a global through its pseudo-index, to compare it with what
    // the script's debug.getregistry returns.
    lua_pushvalue(probe.state(), LUA_REGISTRYINDEX);
    lua_setglobal(probe.state(), "lua_registry");
    EXPECT_EQ(run_lua(probe.state(), "return rawequal(debug.getregistry(), lua_registry)"), "true")
        << "debug.getregistry is still the Lua registry's";
    // Level 1 is the listener and level 2 the native function that called it. debug.getlocal also
    // lists the temporaries on a native function's stack, so a table left there would be within
    // the script's reach. Only the event table and its arguments may be found; 200 is just a limit
    // for the loop, which ends at the first missing name.
    run(probe, "Vornelt.event.camera.subscribe(function(event) "
               "    local found = {} "
               "    for i = 1, 200 do "
               "        local name, value = debug.getlocal(2, i) "
               "        if name == nil then break end "
               "        if type(value) == 'table' and value ~= event and value ~= event.args then "
               "            found[#found + 1] = name end "
               "    end "
               "    note('tables: ' .. #found) "
               "end, 'highest')");
    CameraEvent camera(EVENT_TIME_BEFORE, {nullptr, Vornelt::Engine::CAMERA_VEHICLE});
    EventHandler<CameraEvent>::dispatch(camera);
    EXPECT_EQ(notes, Strings{"tables: 0"});
}

// A finaliser that runs while subscribe allocates finds the listener registry's tables among the
// temporaries of subscribe's frame; whatever it then changes in them by hand, every pass sees.
TEST_F(LuaEvents, ListenersChangedByHandInTablesTakenFromANativeFrameAreCalledAsTheyStand) {
    LuaPlugin &probe = plugin("Probe");
    const std::uint32_t frames = waiting("frame", EVENT_PRIORITY_LOWEST);
    // Finalisers run whenever an allocation advances the collector, so each attempt leaves a new
    // one and a pause of 0 starts the next cycle without waiting. steal() acts only when level 2,
    // the function it interrupted, is subscribe, and looks for a table that has a table under
    // 'default', which is the shape of events.tick. The loop ends at the first success.
    run(probe, R"(
        subscribed, handles = 0, {}
        local subscribe = Vornelt.event.tick.subscribe
        local function steal()
            local info = debug.getinfo(2, 'f')
            if info == nil or info.func ~= subscribe then return end
            for i = 1, 50 do
                local name, value = debug.getlocal(2, i)
                if name == nil then break end
                if type(value) == 'table' and type(rawget(value, 'default')) == 'table' then events = value end
            end
        end
        collectgarbage('setpause', 0)
        for attempt = 1, 20000 do
            setmetatable({}, {__gc = steal})
            handles[#handles + 1] = subscribe(function() subscribed = subscribed + 1 end, 'default')
            if events then break end
        end
        collectgarbage('setpause', 200)
        listeners = events and events.default)");
    ASSERT_EQ(run_lua(probe.state(), "return events ~= nil"), "true")
        << "the finaliser found events.tick among subscribe's temporaries";
    tick();
    // The number of attempts differs from run to run, so the calls are compared with the number of
    // handles and not with a fixed count.
    EXPECT_EQ(run_lua(probe.state(), "return subscribed == #handles"), "true");
    // The changes bypass subscribe and remove: an entry under a key that is no id, one deleted
    // entry, and a whole priority made as a plain list. The passes must follow the tables and not
    // what an earlier pass kept of them.
    run(probe, "subscribed = 0 "
               "listeners.by_hand = function() note('added by hand') end "
               "listeners[tostring(handles[1]._handle)] = nil "
               "events.highest = {function() note('a priority added by hand') end}");
    tick();
    EXPECT_EQ(notes, (Strings{"a priority added by hand", "added by hand"}));
    EXPECT_EQ(run_lua(probe.state(), "return subscribed == #handles - 1"), "true") << "removed by hand";
    // The script got at the tables through debug.getlocal, which exposes the registry, so the
    // state now counts even for the frame event, to which it never subscribed.
    EXPECT_EQ(waiting("frame", EVENT_PRIORITY_LOWEST), frames + 1) << "every event of the state now has its passes";
}

// A finaliser that subscribes while a pass keeps the functions that its walk found (in the native
// function that keeps them, which the pass's own native function calls) makes what the walk found out of
// date: the next pass calls the new listener all the same.
TEST_F(LuaEvents, AListenerThatAFinaliserSubscribesWhileAPassKeepsItsWalkIsCalledByTheNextPass) {
    LuaPlugin &probe = plugin("Probe");
    // Level 2 and level 3 are both native only when the finaliser interrupts the function that
    // keeps the walk, called by the pass. It looks with debug.getinfo, which does not expose the
    // registry; getlocal would, and the passes would then no longer be the ones meant here. Once
    // the moment was hit, the first line of subscribe_late stops further subscriptions.
    run(probe, R"(
        subscribed, late, while_keeping = 0, 0, false
        for i = 1, 2 do Vornelt.event.tick.subscribe(function() end, 'default') end
        function subscribe_late()
            if while_keeping then return end
            Vornelt.event.tick.subscribe(function() late = late + 1 end, 'default')
            subscribed = subscribed + 1
            local caller, callers_caller = debug.getinfo(2, 'S'), debug.getinfo(3, 'S')
            while_keeping = caller ~= nil and caller.what == 'C' and callers_caller ~= nil and
                            callers_caller.what == 'C'
        end
        collectgarbage('setpause', 0))");
    bool while_keeping = false;
    // When a finaliser runs is up to the collector, so object and tick are repeated until one
    // falls into the wanted moment. Finalisers that run elsewhere subscribe too and are counted in
    // `subscribed`. The limit turns a moment that never comes into a failure instead of an endless
    // loop.
    for(int attempt = 0; attempt < 20000 && !while_keeping; attempt++) {
        run(probe, "setmetatable({}, {__gc = subscribe_late})");
        tick();
        while_keeping = run_lua(probe.state(), "return while_keeping") == "true";
    }
    ASSERT_TRUE(while_keeping) << "no finaliser ran while a pass kept what its walk found";
    // Earlier ticks have already called some of the late listeners. Counting from zero, one tick
    // must call each of them once, so `late` has to equal `subscribed`; the second condition rules
    // out that both are merely zero.
    run(probe, "late = 0");
    tick();
    EXPECT_EQ(run_lua(probe.state(), "collectgarbage('setpause', 200) return late == subscribed, subscribed > 0"),
              "true|true");
}

TEST_F(LuaEvents, EveryListenerOfAPriorityIsCalledHoweverManyThereAre) {
    LuaPlugin &probe = plugin("Probe");
    // A native function has 20 free stack slots (LUA_MINSTACK) unless it asks for more, so a pass
    // that collects 100 listeners on the stack has to make room for them. The last check shows
    // that none of them stays there.
    run(probe, "calls = 0 for i = 1, 100 do "
               "Vornelt.event.uiRender.subscribe(function(event) calls = calls + 1 end, 'lowest') end");
    UIRenderEvent ui(EVENT_TIME_BEFORE);
    EventHandler<UIRenderEvent>::dispatch(ui);
    EXPECT_EQ(run_lua(probe.state(), "return calls"), "100");
    EXPECT_EQ(lua_gettop(probe.state()), 0);
}

} // namespace
