// A DLL plugin's listener is called by a dispatch inside the framework: the fixture plugin and this
// test both link vornelt.dll, and the listener list and handle counter they reach are the DLL's.
#include <vornelt/event/tick.hpp>
#include <vornelt/module.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "event_listener.hpp"
#include "game/game.hpp"

namespace {

using namespace Vornelt::Event;

/// The framework's own listener list of T at a priority.
template <typename T>
struct Registry : EventHandler<T> {
    static std::list<EventListener<T>> &list(EventPriority priority) { return EventHandler<T>::listeners[priority]; }
};

TEST(EventPlugin, PluginListenerRunsInTheFrameworksDispatch) {
    const HMODULE vornelt = GetModuleHandleW(L"vornelt.dll");
    ASSERT_NE(vornelt, nullptr);
    EXPECT_EQ(Vornelt::get_module_from_address(reinterpret_cast<const void *>(&EventHandler<TickEvent>::dispatch)),
              vornelt)
        << "the dispatch is the framework's";

    const auto plugin_handle = fixture_subscribe_tick_listener(EVENT_PRIORITY_HIGHEST);
    EXPECT_EQ(Registry<TickEvent>::list(EVENT_PRIORITY_HIGHEST).back().owner,
              GetModuleHandleW(L"fixture_event_listener.dll"))
        << "owned by the plugin that subscribed it";
    std::vector<std::uint32_t> deltas_seen;
    const auto own_handle = EventHandler<TickEvent>::add_listener(
        [&](TickEvent &event) { deltas_seen.push_back(event.args.delta_time_ms); }, EVENT_PRIORITY_DEFAULT);
    EXPECT_EQ(own_handle, plugin_handle + 1) << "one handle counter, in the framework";
    EXPECT_EQ(Registry<TickEvent>::list(EVENT_PRIORITY_DEFAULT).back().owner, GetModuleHandleW(nullptr))
        << "and this one by the test";

    TickEvent first(EVENT_TIME_BEFORE, {0, 42});
    EventHandler<TickEvent>::dispatch(first);
    EXPECT_EQ(fixture_received_ticks(), (std::vector<std::uint32_t>{42}));
    EXPECT_EQ(first.args.delta_time_ms, fixture_delta_time_ms) << "the plugin's listener got the record itself";
    EXPECT_EQ(deltas_seen, (std::vector<std::uint32_t>{fixture_delta_time_ms})) << "and ran first, at highest";

    fixture_remove_tick_listener();
    TickEvent second(EVENT_TIME_AFTER, {7, 43});
    EventHandler<TickEvent>::dispatch(second);
    EXPECT_EQ(fixture_received_ticks(), (std::vector<std::uint32_t>{42})) << "removed through the plugin's handle";
    EXPECT_EQ(deltas_seen, (std::vector<std::uint32_t>{fixture_delta_time_ms, 7}));

    EventHandler<TickEvent>::remove_listener(own_handle);
}

TEST(EventPlugin, PluginListenerRunsOnTheGamesTick) {
    // The framework started up inside this game when vornelt.dll was attached, and hooked its tick.
    const std::size_t received_before = fixture_received_ticks().size();
    fixture_subscribe_tick_listener(EVENT_PRIORITY_DEFAULT);
    const std::uint32_t count = Standin::game_tick_count();
    game_main_loop_tick();
    fixture_remove_tick_listener();
    game_main_loop_tick();
    const auto received = fixture_received_ticks();
    ASSERT_EQ(received.size(), received_before + 2);
    EXPECT_EQ(received[received_before], count) << "before the game's tick";
    EXPECT_EQ(received[received_before + 1], count + 1) << "after it";
}

} // namespace
