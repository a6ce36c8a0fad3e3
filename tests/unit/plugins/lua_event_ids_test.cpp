// Listener ids come from one counter of the process, shared by every plugin and event. This runs in
// a process of its own, so that its subscriptions are the process's first.
#include <gtest/gtest.h>

#include <string>

#include "lua_test_support.hpp"

namespace {

class LuaEventIds : public VorneltTest::LuaPluginTest {};

TEST_F(LuaEventIds, TheFirstIdIsOneAndEveryPluginContinuesTheCount) {
    auto &first = initialised("first.lua", VorneltTest::metadata_of("First") +
                                               "function PluginInit()\n"
                                               "    ids = {Vornelt.event.tick.subscribe(print, 'default')._handle,\n"
                                               "           Vornelt.event.camera.subscribe(print, 'lowest')._handle,\n"
                                               "           Vornelt.event.tick.subscribe(print, 'default')._handle}\n"
                                               "    return true\n"
                                               "end\n");
    auto &second = initialised("second.lua", VorneltTest::metadata_of("Second") +
                                                 "function PluginInit()\n"
                                                 "    id = Vornelt.event.mapLoad.subscribe(print, 'highest')._handle\n"
                                                 "    return true\n"
                                                 "end\n");
    EXPECT_EQ(VorneltTest::run_lua(first.state(), "return table.concat(ids, ',')"), "1,2,3");
    EXPECT_EQ(VorneltTest::run_lua(second.state(), "return id"), "4");
    // A refused subscription takes no id.
    EXPECT_EQ(VorneltTest::run_lua(second.state(), "pcall(Vornelt.event.tick.subscribe, print, 'nonsense') "
                                                   "return Vornelt.event.tick.subscribe(print, 'lowest')._handle"),
              "5");
}

} // namespace
