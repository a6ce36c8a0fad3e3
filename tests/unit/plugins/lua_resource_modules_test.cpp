// The modules json, inspect and mipo, loaded from the resources of the module that holds the framework's
// code (this test executable links them in as vornelt.dll does) through package.preload.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lua_module_test_support.hpp"
#include "standin_runner.hpp"

using VorneltTest::LuaModuleState;

namespace {

struct Case {
    const char *expression;
    const char *expected;
};

class ResourceModules : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lua.run("json = require 'json'; inspect = require 'inspect'; mipo = require 'mipo'"));
    }

    /// Compares show() of each expression with the expected text.
    void expect_values(std::initializer_list<Case> cases) {
        for(const Case &c : cases) {
            EXPECT_EQ(lua.evaluate(c.expression), c.expected) << c.expression;
        }
    }

    /// Compares the one (string) value of each expression with the expected text.
    void expect_texts(std::initializer_list<Case> cases) {
        for(const Case &c : cases) {
            EXPECT_EQ(lua.text(c.expression), c.expected) << c.expression;
        }
    }

    LuaModuleState lua;
};

TEST_F(ResourceModules, AreRequiredOnceAndNameTheirChunks) {
    expect_values({
        {"json._version, inspect._VERSION, mipo._VERSION", R"("0.1.2", "inspect.lua 3.1.0", "2.0.0")"},
        {"require('json') == json, require('inspect') == inspect, require('mipo') == mipo", "true, true, true"},
        {"select(2, pcall(json.encode, print)):match('^%[string \"json\"%]:%d+: ') ~= nil", "true"},
        {"select(2, pcall(mipo.bool)):match('^%[string \"mipo\"%]:%d+: ') ~= nil", "true"},
        {"select(2, pcall(inspect, {}, {process = 1})):match('^%[string \"inspect\"%]:%d+: ') ~= nil", "true"},
    });
}

TEST_F(ResourceModules, JsonEncodesValuesToTheirText) {
    expect_texts({
        {"json.encode({1, 2, {3, {}}})", "[1,2,[3,[]]]"},
        {"json.encode({key = {nested = true}})", R"({"key":{"nested":true}})"},
        {"json.encode(nil)", "null"},
        {"json.encode(false)", "false"},
        {"json.encode(-12)", "-12"},
        {"json.encode(0.5)", "0.5"},
        {"json.encode(1 / 3)", "0.33333333333333"},
        {"json.encode(math.maxinteger)", "9223372036854775807"},
        {R"(json.encode('q"b\\s/\b\f\n\r\t\1\127'))", R"("q\"b\\s/\b\f\n\r\t\u0001\u007f")"},
        {R"(json.encode("\u{e9}\u{1f600}"))", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
        // A table met twice that is no cycle is encoded twice.
        {"(function() local shared = {1} return json.encode({shared, shared}) end)()", "[[1],[1]]"},
    });
}

TEST_F(ResourceModules, JsonRoundTripsNestedValues) {
    for(const char *value : {
            "{1, 'two', {three = 3, list = {4.5, false, {}}}, {deeper = {{{'x'}}}}}",
            "{name = 'bloodgulch', teams = {red = {score = 0}, blue = {score = -1.25}}, players = {}}",
            "'\\u{e9}t\\u{e9} \"quoted\" \\\\ \\n\\0'",
            "{[''] = '', empty = {}, big = 1e300, small = -2.5e-300}",
        }) {
        const std::string round_trip = "json.decode(json.encode(" + std::string(value) + "))";
        EXPECT_EQ(lua.evaluate(round_trip), lua.evaluate(value)) << value;
    }
    expect_values({
        {R"(json.decode(' [1, 2.5e1, -0.25, "x", true, false, {"a": {}}] '))",
         R"({1,25.0,-0.25,"x",true,false,{a={}}})"},
        // null is nil: it leaves a hole in an array and no key in an object.
        {R"(json.decode('[1, null, 3]')[3], json.decode('{"a": null}').a)", "3, nil"},
        {R"(json.decode('  "text"\r\n\t'), json.decode('-0'), json.decode('12'))", R"("text", 0, 12)"},
    });
}

TEST_F(ResourceModules, JsonDecodesUnicodeEscapesIntoUtf8) {
    expect_values({
        {R"(json.decode('"\\u0041\\u00e9\\u20AC"') == "A\u{e9}\u{20ac}")", "true"},
        {R"(json.decode('"\\uD83D\\uDE00"') == "\u{1f600}")", "true"},
        {R"(json.decode('"\\ud834\\udd1e!"') == "\u{1d11e}!")", "true"},
        {R"(json.decode('"\\u0000"') == "\0")", "true"},
        {R"(json.decode('"\\"\\\\\\/\\b\\f\\n\\r\\t"') == '"\\/\b\f\n\r\t')", "true"},
    });
}

TEST_F(ResourceModules, JsonRefusesWhatItCannotEncode) {
    const std::string nan = lua.text("0/0");
    EXPECT_EQ(lua.evaluate("json.encode(0/0)"), "error: unexpected number value '" + nan + "'");
    expect_values({
        {"(function() local t = {} t[1] = t return json.encode(t) end)()", "error: circular reference"},
        {"(function() local t = {a = {}} t.a.b = {t} return json.encode(t) end)()", "error: circular reference"},
        {"json.encode({1, 2, x = 3})", "error: invalid table: mixed or invalid key types"},
        {"json.encode({[true] = 1})", "error: invalid table: mixed or invalid key types"},
        {"json.encode({a = 1, [2] = 2})", "error: invalid table: mixed or invalid key types"},
        {"json.encode({1, nil, 3})", "error: invalid table: sparse array"},
        {"json.encode({[1] = 1, [2] = 2, [4] = 4})", "error: invalid table: sparse array"},
        {"json.encode(math.huge)", "error: unexpected number value 'inf'"},
        {"json.encode({-math.huge})", "error: unexpected number value '-inf'"},
        {"json.encode({f = print})", "error: unexpected type 'function'"},
        {"json.encode(io.stdout)", "error: unexpected type 'userdata'"},
        {"json.encode(coroutine.create(print))", "error: unexpected type 'thread'"},
    });
}

TEST_F(ResourceModules, JsonRefusesTextThatIsNotJsonAndSaysWhere) {
    expect_values({
        {"json.decode(12)", "error: expected argument of type string, got number"},
        {"json.decode('')", "error: unexpected character '' at line 1 col 1"},
        {"json.decode('[1,]')", "error: unexpected character ']' at line 1 col 4"},
        {"json.decode('[1 2]')", "error: expected ']' or ',' at line 1 col 4"},
        {R"(json.decode('{"a" 1}'))", "error: expected ':' after key at line 1 col 6"},
        {R"(json.decode('{"a": 1 "b"}'))", "error: expected '}' or ',' at line 1 col 9"},
        {"json.decode('{1: 2}')", "error: expected string for key at line 1 col 2"},
        {R"(json.decode('"abc'))", "error: expected closing quote for string at line 1 col 1"},
        {R"(json.decode('"abc\\'))", "error: expected closing quote for string at line 1 col 1"},
        {R"(json.decode('"a\\qb"'))", "error: invalid escape char 'q' in string at line 1 col 3"},
        {R"(json.decode('"\\u12"'))", "error: invalid unicode escape in string at line 1 col 2"},
        {R"(json.decode('"\\ud83d"'))", "error: invalid unicode escape in string at line 1 col 2"},
        {R"(json.decode('"\\ud83d\\u0041"'))", "error: invalid unicode escape in string at line 1 col 2"},
        {R"(json.decode('"x\\ude00"'))", "error: invalid unicode escape in string at line 1 col 3"},
        {R"(json.decode('"a\tb"'))", "error: control character in string at line 1 col 3"},
        {"json.decode('tru')", "error: invalid literal 'tru' at line 1 col 1"},
        {"json.decode('[nul]')", "error: invalid literal 'nul' at line 1 col 2"},
        {"json.decode('True')", "error: unexpected character 'T' at line 1 col 1"},
        {"json.decode('[NaN]')", "error: unexpected character 'N' at line 1 col 2"},
        {"json.decode('01')", "error: invalid number '01' at line 1 col 1"},
        {"json.decode('1.')", "error: invalid number '1.' at line 1 col 1"},
        {"json.decode('-')", "error: invalid number '-' at line 1 col 1"},
        {"json.decode('1e')", "error: invalid number '1e' at line 1 col 1"},
        {"json.decode('0x10')", "error: invalid number '0x10' at line 1 col 1"},
        {"json.decode('.5')", "error: unexpected character '.' at line 1 col 1"},
        {"json.decode('[1] x')", "error: trailing garbage at line 1 col 5"},
        {"json.decode('{}\\n\\n  }')", "error: trailing garbage at line 3 col 3"},
        {"json.decode('[\\n 1,\\n  x]')", "error: unexpected character 'x' at line 3 col 3"},
    });
}

TEST_F(ResourceModules, InspectPrintsValuesInTheirReadableForm) {
    expect_texts({
        {"inspect(nil)", "nil"},
        {"inspect(true)", "true"},
        {"inspect(42)", "42"},
        {"inspect(1.0)", "1.0"},
        {"inspect('text')", R"("text")"},
        {R"(inspect('say "hi"'))", R"('say "hi"')"},
        {R"(inspect([[both " and ']]))", R"("both \" and '")"},
        {R"(inspect("line\nbreak\ttab\0nul\0012 back\\slash"))", R"("line\nbreak\ttab\0nul\0012 back\\slash")"},
        {"inspect({})", "{}"},
        {"inspect({1, 2, 3})", "{ 1, 2, 3 }"},
        {"inspect({{1}, {'a', {}}})", R"({ { 1 }, { "a", {} } })"},
        {"inspect({a = 1, b = {c = 2}})", "{\n  a = 1,\n  b = {\n    c = 2\n  }\n}"},
        {"inspect({1, 2, a = 3})", "{ 1, 2,\n  a = 3\n}"},
        // Keys: numbers, then booleans, then strings, each kind in its own order; other keys in brackets.
        {"inspect({'seq', [10] = 1, [-1] = 2, [1.5] = 3, [true] = 4, z = 5, a = 6, ['not id'] = 7, [{}] = 8})",
         "{ \"seq\",\n  [-1] = 2,\n  [1.5] = 3,\n  [10] = 1,\n  [true] = 4,\n  a = 6,\n  [\"not id\"] = 7,\n"
         "  z = 5,\n  [{}] = 8\n}"},
        {"(function() local f = function() end return inspect({f, f, print, coroutine.create(f)}) end)()",
         "{ <function 1>, <function 1>, <function 2>, <thread 1> }"},
        // A cycle, and a table met twice, print by reference after the first time.
        {"(function() local t = {1} t.self = t return inspect(t) end)()", "<1>{ 1,\n  self = <table 1>\n}"},
        {"(function() local s = {} return inspect({s, s, {s}}) end)()", "{ <1>{}, <table 1>, { <table 1> } }"},
        {"inspect(setmetatable({x = 1}, {__mode = 'k'}))",
         "{\n  x = 1,\n  <metatable> = {\n    __mode = \"k\"\n  }\n}"},
        {"inspect(setmetatable({}, {}))", "{\n  <metatable> = {}\n}"},
        {"inspect(inspect.KEY) .. ' ' .. inspect(inspect.METATABLE)", "inspect.KEY inspect.METATABLE"},
        {"inspect.inspect({1}) .. inspect({1})", "{ 1 }{ 1 }"},
    });
}

TEST_F(ResourceModules, InspectTakesDepthLayoutAndProcessOptions) {
    expect_texts({
        {"inspect({1, a = {b = {c = 1}}}, {depth = 0})", "{...}"},
        {"inspect({1, a = {b = {c = 1}}}, {depth = 1})", "{ 1,\n  a = {...}\n}"},
        {"inspect({1, a = {b = {c = 1}}}, {depth = 2})", "{ 1,\n  a = {\n    b = {...}\n  }\n}"},
        {"inspect({a = {b = 1}}, {newline = '|', indent = '\\t'})", "{|\ta = {|\t\tb = 1|\t}|}"},
        {"inspect({a = 1, b = 2}, {newline = ' ', indent = ''})", "{ a = 1, b = 2 }"},
        // process replaces values and keys alike, and an entry whose key or value becomes nil is left out.
        {"inspect({'a', 'b', b = 2}, {process = function(item) if item == 'b' then return 'B' end return item end})",
         "{ \"a\", \"B\",\n  B = 2\n}"},
        {"inspect({a = 1, b = 2}, {process = function(item) if item ~= 'b' then return item end end})",
         "{\n  a = 1\n}"},
        {"inspect(setmetatable({a = 1}, {}), {process = function(item, path)"
         " if path[#path] ~= inspect.METATABLE then return item end end})",
         "{\n  a = 1\n}"},
        // The paths that process sees: keys end with inspect.KEY, metatables with inspect.METATABLE.
        {"(function() local seen = {}"
         " inspect(setmetatable({a = {b = 1}}, {}), {process = function(item, path)"
         "   local names = {} for i, k in ipairs(path) do names[i] = tostring(k) end"
         "   seen[#seen + 1] = table.concat(names, '.') .. '=' .. type(item) return item end})"
         " table.sort(seen) return table.concat(seen, ' ') end)()",
         "=table a.b.inspect.KEY=string a.b=number a.inspect.KEY=string a=table inspect.METATABLE=table"},
        // A shared table stays shared after processing, so it still prints by reference.
        {"(function() local s = {} return inspect({s, s}, {process = function(item) return item end}) end)()",
         "{ <1>{}, <table 1> }"},
    });
}

TEST_F(ResourceModules, MipoExtendsStringAndTable) {
    expect_values({
        {"mipo.string.split == string.split, mipo.string.escapep == string.escapep, mipo.table.copy == table.copy",
         "true, true, true"},
        {"type(table.kfilter), mipo.table.kfilter", R"("function", nil)"},
        {"('a,b,,c'):split(',')", R"({"a","b","","c"})"},
        {"('a,,b,'):split(',')", R"({"a","","b",""})"},
        {"('abc'):split(), ('abc'):split('')", R"({"a","b","c"}, {"a","b","c"})"},
        {"(''):split(','), (''):split()", R"({""}, {})"},
        {"('a.b'):split('.'), ('a<>b<>'):split('<>')", R"({"a","b"}, {"a","b",""})"},
        {"('  \\t x y \\n'):trim(), (' x '):ltrim(), (' x '):rtrim(), (''):trim()", R"("x y", "x ", " x", "")"},
        {"mipo.string.replace('1+1=2', '+', '-'), ('a.b.c'):replace('.', '%%'), ('aaa'):replace('a', '%0%0')",
         R"("1-1=2", "a%b%c", "aaaaaa")"},
        {"mipo.string.tohex(255), mipo.string.tohex('AB'), mipo.string.tohex(0x123456789)",
         R"("000000ff", "4142", "123456789")"},
        {"mipo.string.fromhex('414'), mipo.string.fromhex('4142'), mipo.string.fromhex('')", R"("A4", "AB", "")"},
        {"('abc'):startswith('ab'), ('abc'):startswith('b'), ('ab'):startswith('abc')", "true, false, false"},
        {"('abc'):endswith(''), (''):endswith(''), ('abc'):endswith('bc'), ('abc'):endswith('abcd')",
         "true, true, true, false"},
        {"('Hi {name}{x}'):template({name = 'Bob'}), ('{n} items{}'):template({n = 3, [''] = '!'})",
         R"("Hi Bob", "3 items!")"},
        {"('a.b'):includes('.'), ('ab'):includes('%'), ('ab'):includes('')", "true, false, true"},
        {"('a+b^[x]'):escapep(), ('\\0'):escapep() == '%\\0'", R"("a%+b%^%[x%]", true)"},
        // Every character with a meaning in a pattern, and only those, gets its "%"; the result then finds
        // the text itself.
        {"('%^$().[]*+-?'):escapep(), ('a-z'):escapep(), ('plain, text_1!'):escapep()",
         R"("%%%^%$%(%)%.%[%]%*%+%-%?", "a%-z", "plain, text_1!")"},
        {"string.find('x a-b', ('a-b'):escapep())", "3, 5"},
        {"string.find('1+1=2?', ('1=2?'):escapep())", "3, 6"},
        {"mipo.table.indexof({}, nil)", "(none)"},
        {"table.indexof({'a', 'b', 'a'}, 'a'), table.indexof({'a', 'b'}, 'b'), (table.indexof({1, 2}, 3))",
         "1, 2, nil"},
        {"table.flip({'x', 'y'}), table.keys({10, 20}), table.values({10, 20})", "{x=1,y=2}, {1,2}, {10,20}"},
        {"table.find({5, 6, 7}, function(v) return v > 5 end), (table.find({5}, function() end))", "6, nil"},
        {"table.filter({5, 6, 7, 8}, function(v) return v % 2 == 0 end)", "{6,8}"},
        {"table.kfilter({a = 1, b = 2}, function(v, k) return v > 1 or k == 'x' end)", "{b=2}"},
        {"table.map({a = 1, b = 2}, function(v, k) return k .. v end)", R"({a="a1",b="b2"})"},
        {"table.merge({a = 1, b = 2}, {b = 3}, nil, {c = 4}), table.merge()", "{a=1,b=3}, {}"},
        {"table.reverse({1, 2, 3}), table.reverse({})", "{3,2,1}, {}"},
        {"table.slice({1, 2, 3, 4}, 2, 3), table.slice({1, 2, 3}, 2), table.slice({1, nil, 3}, 1, 3)",
         "{2,3}, {2,3}, {1,3}"},
        {"table.chunks({1, 2, 3, 4, 5}, 2), table.chunks({}, 3)", "{{1,2},{3,4},{5}}, {}"},
        {"(function() local mt = {} local key = {} local t = setmetatable({inner = setmetatable({1}, mt), [key] = 2}, "
         "mt)"
         " local c = table.copy(t)"
         " return c ~= t, c.inner ~= t.inner, getmetatable(c) == mt, getmetatable(c.inner) == mt, c.inner[1], c[key]"
         " end)()",
         "true, true, true, true, 1, 2"},
        {"mipo.bool(true), mipo.bool('true'), mipo.bool(1), mipo.bool('1'), mipo.bool(1.0)",
         "true, true, true, true, true"},
        {"mipo.bool('yes'), mipo.bool(0), mipo.bool(false), mipo.bool('TRUE'), mipo.bool({})",
         "false, false, false, false, false"},
    });
}

TEST_F(ResourceModules, MipoReadsAndWritesFiles) {
    const std::filesystem::path folder = VorneltTest::fresh_test_directory();
    lua_pushstring(lua.state(), folder.string().c_str());
    lua_setglobal(lua.state(), "folder");
    ASSERT_TRUE(lua.run("text = folder .. '\\\\text.txt'; bytes = folder .. '\\\\bytes.bin'"
                        "; many = {} for i = 1, 10000 do many[i] = i % 256 end"));
    expect_values({
        {"mipo.file.exists(text), mipo.file.read(text), mipo.file.tobytes(text)", "false, nil, nil"},
        {"mipo.file.write(text, 'a\\nb'), mipo.file.append(text, 'c'), mipo.file.read(text)", R"(true, true, "a\
bc")"},
        {"mipo.file.exists(text), mipo.file.write(text, 'x'), mipo.file.read(text)", R"(true, true, "x")"},
        {"mipo.file.frombytes(bytes, {0, 255, 10, 13, 26}), mipo.file.tobytes(bytes)", "true, {0,255,10,13,26}"},
        {"mipo.file.frombytes(bytes, many), #mipo.file.tobytes(bytes), mipo.file.tobytes(bytes)[5000]",
         "true, 10000, 136"},
        {"mipo.file.frombytes(bytes, {}), mipo.file.tobytes(bytes), mipo.file.read(bytes)", R"(true, {}, "")"},
        {"mipo.file.remove(text), mipo.file.exists(text), (mipo.file.remove(text))", "true, false, nil"},
        {"mipo.file.write(folder .. '\\\\none\\\\x', ''), mipo.file.append(folder .. '\\\\none\\\\x', '')"
         ", mipo.file.frombytes(folder .. '\\\\none\\\\x', {})",
         "false, false, false"},
    });
}

TEST_F(ResourceModules, MipoChecksItsArguments) {
    expect_values({
        {"mipo.string.split(nil)", "error: string.split: s must not be nil"},
        {"mipo.string.ltrim(nil)", "error: string.ltrim: s must not be nil"},
        {"mipo.string.rtrim(nil)", "error: string.rtrim: s must not be nil"},
        {"mipo.string.trim(nil)", "error: string.trim: s must not be nil"},
        {"mipo.string.replace(nil, 'a', 'b')", "error: string.replace: s must not be nil"},
        {"mipo.string.replace('a', nil, 'b')", "error: string.replace: pattern must not be nil"},
        {"mipo.string.replace('a', 'b', nil)", "error: string.replace: replacement must not be nil"},
        {"mipo.string.tohex(nil)", "error: string.hex: s must not be nil"},
        {"mipo.string.fromhex(nil)", "error: string.fromhex: s must not be nil"},
        {"mipo.string.startswith(nil, 'a')", "error: string.startswith: s must not be nil"},
        {"mipo.string.startswith('a', nil)", "error: string.startswith: start must not be nil"},
        {"mipo.string.endswith(nil, 'a')", "error: string.endswith: s must not be nil"},
        {"mipo.string.endswith('a', nil)", "error: string.endswith: ending must not be nil"},
        {"mipo.string.template(nil, {})", "error: string.template: s must not be nil"},
        {"mipo.string.template('a', nil)", "error: string.template: t must not be nil"},
        {"mipo.string.includes(nil, 'a')", "error: string.includes: s must not be nil"},
        {"mipo.string.includes('a', nil)", "error: string.includes: substring must not be nil"},
        {"mipo.string.escapep(nil)", "error: string.escape: s must not be nil"},
        {"mipo.table.copy(nil)", "error: table.copy: t must be a table"},
        {"mipo.table.indexof(nil, 1)", "error: table.indexof: t must be a table"},
        {"mipo.table.flip('x')", "error: table.flip: t must be a table"},
        {"mipo.table.find(nil, print)", "error: table.find: t must be a table"},
        {"mipo.table.find({}, nil)", "error: table.find: f must be a function"},
        {"mipo.table.keys(nil)", "error: table.keys: t must be a table"},
        {"mipo.table.values(nil)", "error: table.values: t must be a table"},
        {"mipo.table.filter(nil, print)", "error: table.filter: t must be a table"},
        {"mipo.table.filter({}, 1)", "error: table.filter: f must be a function"},
        {"table.kfilter(nil, print)", "error: table.kfilter: t must be a table"},
        {"table.kfilter({}, nil)", "error: table.kfilter: f must be a function"},
        {"mipo.table.map(nil, print)", "error: table.map: t must be a table"},
        {"mipo.table.map({}, {})", "error: table.map: f must be a function"},
        {"mipo.table.reverse(nil)", "error: table.reverse: t must be a table"},
        {"mipo.table.slice(nil, 1)", "error: table.slice: t must be a table"},
        {"mipo.table.slice({}, nil)", "error: table.slice: start must be a number"},
        {"mipo.table.slice({}, 1, '2')", "error: table.slice: stop must be a number"},
        {"mipo.table.chunks(nil, 1)", "error: table.chunks: t must be a table"},
        {"mipo.table.chunks({}, nil)", "error: table.chunks: size must be a number"},
        {"mipo.file.read(nil)", "error: file.read: path must not be nil"},
        {"mipo.file.write(nil, 'x')", "error: file.write: path must not be nil"},
        {"mipo.file.write('x', nil)", "error: file.write: content must not be nil"},
        {"mipo.file.append(nil, 'x')", "error: file.append: path must not be nil"},
        {"mipo.file.append('x', nil)", "error: file.append: content must not be nil"},
        {"mipo.file.exists(nil)", "error: file.exists: path must not be nil"},
        {"mipo.file.remove(nil)", "error: file.remove: path must not be nil"},
        {"mipo.file.frombytes(nil, {})", "error: file.frombytes: path must not be nil"},
        {"mipo.file.frombytes('x', nil)", "error: file.frombytes: bytes must not be nil"},
        {"mipo.file.tobytes(nil)", "error: file.tobytes: path must not be nil"},
        {"mipo.bool(nil)", "error: bool: v must not be nil"},
    });
}

} // namespace
