// A framework whose module carries a resource script without one Lua module (mipo), with one that does
// not compile (inspect) and one whose text fails when it runs (json): require gives true for the first
// two, and the error of the third reaches the script.
#include <gtest/gtest.h>

#include <string>

#include <vornelt/module.hpp>
#include <vornelt/resources.hpp>

#include "lua_module_test_support.hpp"

namespace {

std::string bytes_of(const std::optional<std::vector<std::byte>> &data) {
    return data ? std::string(reinterpret_cast<const char *>(data->data()), data->size()) : "<none>";
}

TEST(PartialResources, MissingAndBrokenModulesMakeRequireGiveTrue) {
    VorneltTest::LuaModuleState lua;
    EXPECT_EQ(lua.evaluate("require 'mipo'"), "true");
    EXPECT_EQ(lua.evaluate("require 'inspect'"), "true");
    EXPECT_EQ(lua.evaluate("package.loaded.mipo, package.loaded.inspect, string.split"), "true, true, nil");
    EXPECT_EQ(lua.evaluate("require 'json'"), "error: the module text failed");
    EXPECT_EQ(lua.evaluate("package.loaded.json"), "nil");
}

TEST(PartialResources, ResourceDataIsACopyOfTheResourceOrNothing) {
    const HMODULE module = Vornelt::get_current_module();
    EXPECT_EQ(bytes_of(Vornelt::load_resource_data(module, MAKEINTRESOURCEW(901), L"LUA")),
              std::string("known\0bytes", 11));
    // An empty resource, a missing id, a missing type and a module without resources give nothing.
    EXPECT_FALSE(Vornelt::load_resource_data(module, MAKEINTRESOURCEW(900), L"LUA").has_value());
    EXPECT_FALSE(Vornelt::load_resource_data(module, MAKEINTRESOURCEW(105), L"LUA").has_value());
    EXPECT_FALSE(Vornelt::load_resource_data(module, MAKEINTRESOURCEW(901), L"PNG").has_value());
    EXPECT_FALSE(
        Vornelt::load_resource_data(GetModuleHandleW(L"kernel32.dll"), MAKEINTRESOURCEW(901), L"LUA").has_value());
}

} // namespace
