// The wide-path module searchers next to Lua's own: the same files found, the same loaders, file names
// and messages for every path Lua's can open; and files found under paths with any letters.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "plugins/lua/lua_module_searchers.hpp"
#include "standin_runner.hpp"

namespace fs = std::filesystem;

namespace {

std::string utf8(const fs::path &path) {
    const std::wstring &wide = path.native();
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
    return text;
}

void write_file(const fs::path &path, const std::string &bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void copy_open_functions(const fs::path &target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(VorneltTest::binary_directory() / L"fixture_lua_open_functions.dll", target,
                  fs::copy_options::overwrite_existing);
}

// Describes what a searcher gave: "true" or "false" (it raised an error), then each result; a C function
// by the number of values it returns (which open function of the fixture it is) and its address (the
// same function of the same library file has the same one), a Lua function as such.
constexpr const char *describe_function = R"(
function describe(searcher, name)
    local results = table.pack(pcall(searcher, name))
    local parts = {}
    for i = 1, results.n do
        local value = results[i]
        if type(value) == 'function' then
            if debug.getinfo(value, 'S').what == 'C' then
                parts[i] = 'C function ' .. select('#', value(1, 2, 3)) .. ' ' .. tostring(value)
            else
                parts[i] = 'Lua function'
            end
        else
            parts[i] = tostring(value)
        end
    end
    return table.concat(parts, '|')
end
)";

class ModuleSearchers : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(state, nullptr);
        luaL_openlibs(state);
        ASSERT_EQ(luaL_dostring(state, "lua_searchers = {package.searchers[2], package.searchers[3]}"), LUA_OK);
        Vornelt::Plugins::replace_package_searchers(state);
        ASSERT_EQ(luaL_dostring(state, "wide_searchers = {package.searchers[2], package.searchers[3]}"), LUA_OK);
        ASSERT_EQ(luaL_dostring(state, describe_function), LUA_OK);
    }
    void TearDown() override { lua_close(state); }

    /// What searcher `kind` (1: Lua files, 2: C libraries) of `set` ("lua_searchers" or "wide_searchers")
    /// gives for the module.
    std::string search(const char *set, int kind, const std::string &name) {
        const std::string code =
            "return describe(" + std::string(set) + "[" + std::to_string(kind) + "], '" + name + "')";
        if(luaL_dostring(state, code.c_str()) != LUA_OK) {
            return std::string("error: ") + lua_tostring(state, -1);
        }
        std::string result = lua_tostring(state, -1);
        lua_pop(state, 1);
        return result;
    }

    void set_paths(const std::string &path, const std::string &cpath) {
        lua_getglobal(state, "package");
        lua_pushstring(state, path.c_str());
        lua_setfield(state, -2, "path");
        lua_pushstring(state, cpath.c_str());
        lua_setfield(state, -2, "cpath");
        lua_pop(state, 1);
    }

    lua_State *state = luaL_newstate();
};

TEST_F(ModuleSearchers, BehaveAsLuasOwnForPathsTheyCanOpen) {
    const fs::path directory = VorneltTest::fresh_test_directory();
    const std::string d = utf8(directory);
    write_file(directory / "plain.lua", "return ...\n");
    write_file(directory / "sub" / "mod.lua", "return 1\n");
    write_file(directory / "broken.lua", "return +\n");
    write_file(directory / "other" / "second.lua", "#!shebang line\nreturn 2\n");
    fs::create_directories(directory / "folder.lua");
    copy_open_functions(directory / "plain.dll");
    copy_open_functions(directory / "dotted" / "name.dll");
    copy_open_functions(directory / "mark-plain.dll");
    copy_open_functions(directory / "nomark-plain.dll");
    copy_open_functions(directory / "missing.dll");
    write_file(directory / "text.dll", "This is a text file.\r\n");
    // Empty templates between the separators are skipped.
    set_paths(";" + d + "\\?.lua;;" + d + "\\other\\?.lua;", d + "\\?.dll;" + d + "\\other\\?.dll");

    struct Case {
        int kind;
        std::string name;
        std::string expected; ///< what both give
    };
    const std::string no_lua = "\n\tno file '" + d + "\\absent.lua'\n\tno file '" + d + "\\other\\absent.lua'";
    const Case cases[] = {
        {1, "plain", "true|Lua function|" + d + "\\plain.lua"},
        {1, "sub.mod", "true|Lua function|" + d + "\\sub\\mod.lua"},
        {1, "second", "true|Lua function|" + d + "\\other\\second.lua"},
        {1, "absent", "true|" + no_lua},
        {1, "folder", "true|\n\tno file '" + d + "\\folder.lua'\n\tno file '" + d + "\\other\\folder.lua'"},
        {1, "broken",
         "false|error loading module 'broken' from file '" + d + "\\broken.lua':\n\t"}, // then the syntax error
        {2, "plain", "true|C function 1 "},
        {2, "dotted.name", "true|C function 2 "},
        {2, "mark-plain", "true|C function 3 "},   // the part before the '-' names the open function
        {2, "nomark-plain", "true|C function 1 "}, // or, when the library has none of that name, the part after
        {2, "absent", "true|\n\tno file '" + d + "\\absent.dll'\n\tno file '" + d + "\\other\\absent.dll'"},
        {2, "missing", "false|error loading module 'missing' from file '" + d + "\\missing.dll':\n\t"},
        {2, "text", "false|error loading module 'text' from file '" + d + "\\text.dll':\n\t"},
    };
    for(const Case &test : cases) {
        SCOPED_TRACE(test.name + " in searcher " + std::to_string(test.kind));
        const std::string lua = search("lua_searchers", test.kind, test.name);
        EXPECT_EQ(search("wide_searchers", test.kind, test.name), lua);
        EXPECT_EQ(lua.substr(0, test.expected.size()), test.expected) << lua;
    }

    set_paths("", "");
    EXPECT_EQ(search("wide_searchers", 1, "plain"), "true|");
    ASSERT_EQ(luaL_dostring(state, "package.path = nil package.cpath = {}"), LUA_OK);
    EXPECT_EQ(search("lua_searchers", 1, "plain"), "false|'package.path' must be a string");
    EXPECT_EQ(search("wide_searchers", 1, "plain"), "false|'package.path' must be a string");
    EXPECT_EQ(search("lua_searchers", 2, "plain"), "false|'package.cpath' must be a string");
    EXPECT_EQ(search("wide_searchers", 2, "plain"), "false|'package.cpath' must be a string");
}

TEST_F(ModuleSearchers, FindFilesUnderPathsWithAnyLetters) {
    const fs::path directory = VorneltTest::fresh_test_directory() / L"Spi\u00e9l \u0416\u0443\u043a \u65e5\u672c";
    const std::string d = utf8(directory);
    write_file(directory / L"t\u00f6ols" / "helper.lua", "return 1\n");
    copy_open_functions(directory / "plain.dll");
    set_paths(d + "\\?.lua", d + "\\?.dll");

    const std::string helper = "t\xC3\xB6ols.helper";
    EXPECT_EQ(search("wide_searchers", 1, helper), "true|Lua function|" + d + "\\t\xC3\xB6ols\\helper.lua");
    const std::string plain = search("wide_searchers", 2, "plain");
    EXPECT_EQ(plain.substr(0, 17), "true|C function 1") << plain;
    EXPECT_EQ(plain.substr(plain.rfind('|')), "|" + d + "\\plain.dll");
    // The file names the searchers give are the ones `require` passes to the loader.
    ASSERT_EQ(luaL_dostring(state, ("return require('" + helper + "')").c_str()), LUA_OK);
    EXPECT_EQ(lua_tointeger(state, -1), 1);
}

} // namespace
