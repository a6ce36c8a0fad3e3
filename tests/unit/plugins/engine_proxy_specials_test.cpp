// The keys of the engine record proxies that are more than a field read or written as it is: bits kept
// beside their neighbours, low bits and widened stores, arrays, two views of one field, handles, the
// enumerations with their fallbacks both ways, texts and links, and the checks that come before a write.
// Each case runs on a zeroed record of its type, as `o`; `at(offset)` is the address of its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_proxy_cases.inc"
#include "proxy_lab.hpp"
#include "tag_data_region.hpp"

namespace {

using VorneltTest::ProxyLab;

// One row of a test table: the Lua code to run on a record and the text that it must give. The
// three pointers are borrowed, so their texts must live until run_cases returns. String literals
// do so by themselves; texts built at run time, as in expect_keys_at, need an owner that outlives
// the call.
struct Case {
    // The record's name as the script's `proxy` function takes it, "WidgetRenderVertices::Vertex"
    // for one. It is pasted between single quotes in Lua source without escaping, so it must hold
    // no quote or backslash.
    const char *record;
    // A Lua chunk that ends in a return. It finds the globals `o`, `record`, `at` and `tagdata`
    // and the helper functions ready. A backslash of a tag path is written four times: C++ makes
    // two of them and Lua makes one.
    const char *code;
    // The returned values as text, joined by '|'. Lua's number subtypes show here: a float field
    // that holds 3 gives "3.0", an integer field "3". An empty string leaves nothing between the
    // bars, so "|Path is too long|no error" begins with an empty first value.
    const char *expected;
};

// The fixture turns table rows into Lua chunks over raw bytes. The test framework makes a new
// object for each test, so `bytes` and `lab` start fresh there, while `region` is shared by the
// whole suite. The rows of one test share a Lua state: helper functions defined before the loop
// stay usable in each row, and so would a global that a row sets, whereas the record's bytes are
// zeroed between rows.
class EngineProxySpecials : public testing::TestWithParam<const char *> {
protected:
    // Runs once, before the first test of the suite, so that the tests share one region. Whether
    // the region can be used is not checked here but at the start of run_cases, where a failed
    // assertion can end the work.
    static void SetUpTestSuite() { region = new VorneltTest::TagDataRegion; }
    // Runs after the last test, when the last fixture and its Lua state are already destroyed, so
    // no script still holds the `tagdata` address at that point.
    static void TearDownTestSuite() { delete region; }

    // Takes the tables that the tests write in braces. The conversion to a vector is spelled out
    // so that the call resolves to the overload below; passing `cases` as it is would make this
    // function call itself. Copying the rows copies only their pointers.
    void run_cases(std::initializer_list<Case> cases) { run_cases(std::vector<Case>(cases)); }

    // Sets up the shared globals once, then gives each row a zeroed record and compares one text.
    // For the first row of ValueRecords the chunk stores 0.5 at offset 0 through set_f32 and 2.75
    // through `o.y`; it reads the first back through `o.x` and the second from the raw bytes at
    // offset 4, which gives "0.5|2.75". Checking a write through raw bytes and a read through the
    // proxy keeps an error made equally in both directions from hiding itself.
    void run_cases(const std::vector<Case> &cases) {
        // Must come before the first use of `region->at`. A failed ASSERT returns from this
        // function alone, which is why it returns void; the rows are then not run and the test is
        // reported as failed.
        ASSERT_TRUE(*region);
        // Gives the scripts an address inside the tag data. A TagDependency's path is read and
        // written only when its pointer leads there: the row that points it at the record's own
        // buffer instead reads an empty path and has its write refused. The rows store this
        // address with set_u32, so it has to fit in 32 bits.
        lab.set("tagdata", reinterpret_cast<std::uintptr_t>(region->at(0x1000)));
        // Helpers for the rows. poke_text writes the bytes of a text and a zero after them, so n
        // characters take n + 1 bytes: "weapons\rifle\rifle" has 19, ends with a zero at offset
        // 19, and leaves offset 20 for the next path. is_argument_error tells Lua's own "bad
        // argument" messages, whose remaining words the rows do not spell out, from the fixed
        // messages of the proxies, such as "Invalid value".
        lab.run("function poke_text(address, text) for i = 1, #text do set_u8(address + i - 1, text:byte(i)) end "
                "    set_u8(address + #text, 0) end "
                "function is_argument_error(text) return text:match('^bad argument') ~= nil end");
        // The rows run in table order in one Lua state. What follows renews the bytes first and
        // the proxy afterwards, so that a row does not depend on the one before it.
        for(const Case &c : cases) {
            // Clears the whole buffer, not just the record's size, because rows also use the space
            // behind the record: a second widget at 0x100, a name at 0x200. Many expected values
            // rely on the zeros, such as the nil that an unset link reads as, or the flag bytes in
            // which a single bit is then set.
            std::memset(bytes, 0, sizeof(bytes));
            // Clears the 0x100 bytes of tag data from `tagdata` on. Rows must keep their texts
            // inside that range, or what they leave would reach the next row. The furthest text
            // now starts at offset 20 and, with its zero, ends at offset 37. The zeros between and
            // behind the texts matter too, since they count as room for a longer path.
            std::memset(region->at(0x1000), 0, 0x100);
            // The record lies at the very start of the buffer, so an offset in a row is at once an
            // offset in the record and in `bytes`. This must be set before the next chunk runs,
            // which makes the proxy from it.
            lab.set("record", reinterpret_cast<std::uintptr_t>(bytes));
            // Defines `at` and makes a new proxy for each row, so `o` has the type that the row
            // names. `at` looks up the global `record` when it is called, and its results are
            // plain integers: `at(4 + 0x18)` is an address for f32 or u8, or a value to store as a
            // pointer.
            lab.run(std::string("function at(offset) return record + offset end o = proxy('") + c.record +
                    "', record)");
            // The whole joined text is compared at once, so a row fails if any one of its values
            // differs. EXPECT lets the rows after it run, and the message names the record and the
            // code because the rows of a table share one source line here.
            EXPECT_EQ(lab.run(c.code), c.expected) << c.record << ": " << c.code;
        }
    }

    /// A key of a record and where its bytes lie: `kind` says which bytes are set there and what the key then
    /// reads (an integer of that width and sign, a float, a boolean byte, bit N of the byte, a handle, a proxy
    /// of the bytes, a link to a record, a class name, an enumeration's `text` for its `value`, a pair of int16).
    struct KeyAt {
        // A nested record is listed under its own name and tested by itself at the start of the
        // buffer, whatever object holds it in the game.
        const char *record;
        const char *key; ///< "[2]" for the integer key 2
        // Counted from the start of the named record, not of the object around it. The key
        // `weaponIndex` of UnitControlData has 0x4 here; UnitObject holds that record at 0x478, so
        // the same field is at 0x47C of a unit. For a bit it is the offset of the byte that holds
        // the bit.
        std::uint32_t offset;
        // Must be spelled as reads_at compares it, since that function picks both the stored bytes
        // and the expected value by it. A bit has one digit, counted within its byte: bit 15 of a
        // 32-bit field at offset 0 is written as offset 0x1 with "bit7".
        const char *kind;
        // Used by the enum kinds alone, and stored in 8, 16 or 32 bits by the kind, so it must fit
        // that width. A value other than 0 is the better choice, because the zeroed record holds 0
        // before anything is stored.
        std::uint32_t value = 0;
        // The name that the enumeration's key must give for `value`. It is pasted into Lua source
        // between single quotes; the kinds that are no enumeration leave it empty and do not look
        // at it.
        const char *text = "";
    };

    // Turns each key into one call of the Lua function reads_at and one row that expects "ok",
    // then lets run_cases do the work. The entry {"Player", "team", 0x20, "u8"} becomes `return
    // reads_at('team', 32, 'u8', 0, '')` on a zeroed Player: the byte at 0x20 is set to 0xFE,
    // `o.team` must read 254, and the function returns "ok". When the key reads something else,
    // that value is returned and shows in the failure message.
    void expect_keys_at(std::initializer_list<KeyAt> keys) {
        // Owns the generated chunks. The rows in `cases` point into these strings, so the vector
        // has to stay alive and unchanged until run_cases has returned.
        std::vector<std::string> codes;
        std::vector<Case> cases;
        // Room for all the strings is taken before the first is added. If the vector grew inside
        // the loop, it would move its strings and the c_str pointers already stored in `cases`
        // would no longer be valid.
        codes.reserve(keys.size());
        for(const KeyAt &k : keys) {
            // Numbers go into the chunk in decimal, so 0x478 is written as 1144. An integer key
            // such as "[2]" is passed as a string here and becomes the number 2 inside reads_at.
            codes.push_back("return reads_at('" + std::string(k.key) + "', " + std::to_string(k.offset) + ", '" +
                            k.kind + "', " + std::to_string(k.value) + ", '" + k.text + "')");
            // The pointer is taken after the string has reached its final place in `codes`, and no
            // string is changed afterwards.
            cases.push_back({k.record, codes.back().c_str(), "ok"});
        }
        // Stores a pattern and compares the key with the value it should give. The patterns have
        // the top bit set and differing bytes, so a wrong sign or a shifted offset shows: 0xFEFD
        // is 65277 unsigned and -259 signed. A boolean byte gets 2, so that any nonzero value has
        // to count as true, not just 1. Handles are compared by their whole number; proxies and
        // links are compared by address, because each read may return a new userdata. For i16[2]
        // the second element is set and the first must stay 0.
        lab.run("function reads_at(key, offset, kind, value, text) "
                "    local number = key:match('^%[(%d+)%]$') "
                "    if number then key = tonumber(number) end "
                "    local a, expected, got = at(offset) "
                "    if kind == 'u8' or kind == 'i8' then set_u8(a, 0xFE) expected = kind == 'u8' and 254 or -2 "
                "    elseif kind == 'u16' or kind == 'i16' then "
                "        set_u16(a, 0xFEFD) expected = kind == 'u16' and 65277 or -259 "
                "    elseif kind == 'u32' or kind == 'i32' then "
                "        set_u32(a, 0xFEFDFCFB) expected = kind == 'u32' and 4278058235 or -16909061 "
                "    elseif kind == 'f32' then set_f32(a, 2.5) expected = 2.5 "
                "    elseif kind == 'bool8' then set_u8(a, 2) expected = true "
                "    elseif kind:match('^bit%d$') then set_u8(a, 1 << tonumber(kind:sub(4))) expected = true "
                "    elseif kind == 'enum8' then set_u8(a, value) expected = text "
                "    elseif kind == 'enum16' then set_u16(a, value) expected = text "
                "    elseif kind == 'enum32' then set_u32(a, value) expected = text "
                "    elseif kind == 'class' then set_u32(a, 0x6269746D) expected = 'bitmap' end "
                "    if kind == 'handle' then set_u32(a, 0xFEFD0004) expected = 0xFEFD0004 got = o[key].handle "
                "    elseif kind == 'proxy' then expected = a got = address_of(o[key]) "
                "    elseif kind == 'link' then set_u32(a, at(0x100)) expected = at(0x100) got = address_of(o[key]) "
                "    elseif kind == 'i16[2]' then "
                "        set_u16(a + 2, 0xFEFD) expected = '0 -259' got = o[key][1] .. ' ' .. o[key][2] "
                "    else got = o[key] end "
                "    return got == expected and 'ok' or tostring(got) "
                "end");
        // reads_at has to be defined before this call, since the generated rows call it. It may
        // use `at` and `o` although they do not exist when it is defined: Lua looks globals up at
        // the time of the call, and run_cases defines both before each row.
        run_cases(cases);
    }

    // Static because the suite's set-up and tear-down functions are static and the region outlives
    // the single fixtures. It is null until SetUpTestSuite has run.
    static inline VorneltTest::TagDataRegion *region = nullptr;
    // The memory under the proxies. It must reach past the last offset that a row touches, such as
    // the byte at 0x568 of a vehicle, and also hold the second records and texts that rows place
    // behind smaller ones. Rows store addresses of this buffer in 32-bit pointer fields, so the
    // tests need a process whose addresses fit there.
    alignas(16) std::byte bytes[0x800]{};
    // The Lua state with the record types from the included list, whose length is taken from the
    // array itself. It is declared after `bytes` and so destroyed before it: proxies that are
    // still alive in the state go away while their memory exists.
    ProxyLab lab{VorneltTest::engine_record_cases, std::size(VorneltTest::engine_record_cases)};
};

// Integer fields keep the low bits of what is written: 256 in a colour's byte gives 0, 0x1FF gives
// 255, and 65535 in a 16-bit side reads as -1, while 1.5 is refused as an argument. Nested records
// are views: two reads of `vector` give different userdata over the same bytes, so a write through
// one is seen through the other, but the key itself cannot be assigned. A matrix row takes 12
// bytes, which puts `o[2].z` at 0xC + 8 = 0x14, and the text '2' works as an index too.
TEST_F(EngineProxySpecials, ValueRecords) {
    // The path rows fix how much may be written. With a size of 20, 20 characters fit and 21 do
    // not, and a shorter path clears the rest. With a claimed size of 0x400 the limit comes from
    // the bytes: "abc" with the next text at offset 8 leaves room for 7 characters and a zero, so
    // 8 are refused and the 'n' (110) at offset 8 stays. Writing a short path does not lose the
    // room, as the 19-character one fits again afterwards. A null pointer accepts just the empty
    // path.
    run_cases({
        {"Point3D", "set_f32(at(0), 0.5) o.y = 2.75 return o.x, f32(at(4))", "0.5|2.75"},
        {"Point2D",
         "set_f32(at(0), 1) return fails(function() return o[1] end), fails(function() return o.X end), "
         "o['x\\0more']",
         "Invalid key|Invalid key|1.0"},
        {"ColorARGBInt",
         "o.red = 256 o.alpha = 0x1FF return u8(at(2)), u8(at(3)), is_argument_error(fails(function() "
         "o.red = 1.5 end))",
         "0|255|true"},
        {"Rectangle2D", "o.top = 65535 o.right = -2 return o.top, i16(at(0)), u16(at(6))", "-1|-1|65534"},
        {"Plane3D",
         "local a, b = o.vector, o.vector a.i = 4 "
         "return rawequal(a, b), b.i, fails(function() o.vector = a end)",
         "false|4.0|Invalid operation"},
        {"RotationMatrix",
         "set_f32(at(0x14), 6) return fails(function() return o[0] end), "
         "fails(function() return o[4] end), o[2].z, o['2'].z, fails(function() o[2] = {} end), "
         "fails(function() o[4] = 1 end), is_argument_error(fails(function() return o.x end))",
         "Index out of bounds|Index out of bounds|6.0|6.0|Invalid operation|Index out of bounds|true"},
        {"ModelNode",
         "o.scale = 2 o.rotationMatrix[3].x = 5 return f32(at(0)), f32(at(4 + 0x18)), "
         "address_of(o.position) == at(0x28), fails(function() o.position = 1 end)",
         "2.0|5.0|true|Invalid operation"},
        {"TagDataOffset",
         "set_u32(at(4), 2) set_u32(at(0xC), 0x1234) "
         "local before = {o.fileOffset, o.external, o.pointer, o.size} "
         "o.external = true local set = u32(at(4)) o.external = nil o.fileOffset = 7 "
         "return before[1], before[2], before[3], before[4], set, u32(at(4)), o.fileOffset",
         "nil|true|4660|0|1|0|7"},
        // A path of 20 characters in the tag data.
        {"TagDependency",
         "poke_text(tagdata, 'characters\\\\cyborg\\\\x') set_u32(at(4), tagdata) set_u32(at(8), 20) "
         "local before = o.path o.path = string.rep('a', 20) local full = o.path "
         "local long = fails(function() o.path = string.rep('b', 21) end) o.path = 'abc' "
         "return before, full, long, o.path, u8(tagdata + 3), u8(tagdata + 19)",
         "characters\\cyborg\\x|aaaaaaaaaaaaaaaaaaaa|Path is too long|abc|0|0"},
        // Paths whose size the map claims far too large, with another tag's path behind the terminator
        // or behind a few zeros: a write keeps to its own bytes and leaves the other path as it was.
        {"TagDependency",
         "local function text_at(a) local t = {} while u8(a) ~= 0 do t[#t + 1] = string.char(u8(a)) a = a + 1 end "
         "    return table.concat(t) end "
         "poke_text(tagdata, 'weapons\\\\rifle\\\\rifle') poke_text(tagdata + 20, 'sound\\\\dialog\\\\line') "
         "set_u32(at(4), tagdata) set_u32(at(8), 0x400) "
         "local longer = fails(function() o.path = 'weapons\\\\rifle\\\\rifle2' end) local kept = o.path "
         "local huge = fails(function() o.path = string.rep('c', 0x400) end) "
         "o.path = 'weapons\\\\x' local short = o.path o.path = 'weapons\\\\rifle\\\\rifle' "
         "return longer, kept, huge, short, o.path, text_at(tagdata + 20)",
         "Path is too long|weapons\\rifle\\rifle|Path is too "
         "long|weapons\\x|weapons\\rifle\\rifle|sound\\dialog\\line"},
        {"TagDependency",
         "poke_text(tagdata, 'abc') poke_text(tagdata + 8, 'next') set_u32(at(4), tagdata) set_u32(at(8), 0x400) "
         "o.path = 'abcdefg' local grown = o.path "
         "local longer = fails(function() o.path = 'abcdefgh' end) o.path = 'a' "
         "return grown, longer, o.path, u8(tagdata + 6), u8(tagdata + 7), u8(tagdata + 8)",
         "abcdefg|Path is too long|a|0|0|110"},
        {"TagDependency",
         "set_u32(at(4), 0) set_u32(at(8), 20) "
         "return o.path, fails(function() o.path = 'a' end), fails(function() o.path = '' end)",
         "|Path is too long|no error"},
        {"TagDependency",
         "poke_text(at(0x100), 'outside') set_u32(at(4), at(0x100)) set_u32(at(8), 7) "
         "return o.path, fails(function() o.path = 'x' end), u8(at(0x100))",
         "|Path is too long|111"},
        {"TagDependency",
         "o.class = 'bitmap' local a, b = o.class, u32(at(0)) == 0x6269746D o.class = 'nothing' "
         "return a, b, u32(at(0)), o.class, fails(function() o.class = {} end), "
         "fails(function() o.path = {} end)",
         "bitmap|true|4294967295|none|Invalid tag class|Invalid path"},
        {"TagDependency",
         "set_u32(at(0xC), 0x00020005) local h = o.handle o.handle = 0x10002 "
         "return h.handle, h.id, h.index, u32(at(0xC)), fails(function() return o[{}] end), "
         "is_argument_error(fails(function() o[{}] = 1 end)), fails(function() o.nothing = 1 end)",
         "131077|2|5|65538|Invalid key type|true|Invalid key"},
    });
}

// Links and ranges are checked before anything is stored. Opacity takes 0 and 1 themselves, but
// not 1.5, -0.1 or NaN, and still reads 1.0 after the refusals. `nextWidget` reads nil for a null
// pointer, yet nil cannot be written to it, nor can a proxy of another record type; the earlier
// link at 0x2C survives both attempts. The name and text address can be read but not assigned.
TEST_F(EngineProxySpecials, CameraWidgetsAndRenderVertices) {
    // `hidden` looks at the lowest bit of its 16-bit field: 2 reads false and 1 reads true, while
    // a write stores the low 16 bits as they are, so 0x10002 leaves 2. The two camera orientations
    // take 12 bytes each from 0x20, which puts the first one's `y` at 0x24 and the second at 0x2C.
    // A vertex is six floats, 24 bytes, so the corners follow each other at 0x18 steps. The loop
    // stores i + 1 in float i, hence `u` at 0x10 reads 5.0.
    run_cases({
        {"CameraData",
         "set_f32(at(0x24), 3) local orientation = o.orientation o.fov = 1.25 "
         "return #orientation, orientation[1].y, address_of(orientation[2]) == at(0x2C), f32(at(0x38)), "
         "fails(function() o.position = 1 end), fails(function() o.orientation = 1 end)",
         "2|3.0|true|1.25|Invalid operation|Invalid operation"},
        {"Widget",
         "o.opacity = 0 local a = o.opacity o.opacity = 1 local b = o.opacity "
         "return a, b, fails(function() o.opacity = 1.5 end), fails(function() o.opacity = -0.1 end), "
         "fails(function() o.opacity = 0 / 0 end), o.opacity",
         "0.0|1.0|Invalid value|Invalid value|Invalid value|1.0"},
        {"Widget",
         "local other = proxy('Widget', at(0x100)) local before = o.nextWidget o.nextWidget = other "
         "return before, u32(at(0x2C)) == at(0x100), fails(function() o.nextWidget = nil end), "
         "fails(function() o.nextWidget = proxy('Point3D', at(0x100)) end), "
         "address_of(o.nextWidget) == at(0x100), u32(at(0x2C)) == at(0x100)",
         "nil|true|Invalid value|Invalid value|true|true"},
        {"Widget",
         "set_u16(at(8), 2) local a = o.hidden set_u16(at(8), 1) local b = o.hidden o.hidden = 0x10002 "
         "return a, b, u16(at(8)), is_argument_error(fails(function() o.hidden = true end))",
         "false|true|2|true"},
        {"Widget",
         "local before = o.name poke_text(at(0x200), 'shell') set_u32(at(4), at(0x200)) "
         "set_u32(at(0x3C), at(0x300)) return before, o.name, fails(function() o.name = 'x' end), "
         "fails(function() o.textAddress = 1 end), u32_of_userdata(o.textAddress) == at(0x300)",
         "nil|shell|Unsupported operation|Unsupported operation|true"},
        {"Widget",
         "set_u16(at(0xE), 1) local a = o.type o.type = 'u_i_widget_type_column_list' local b = u16(at(0xE)) "
         "return a, b, fails(function() o.type = 'u_i_widget_type_nothing' end), u16(at(0xE)), "
         "is_argument_error(fails(function() o.type = {} end)), o.type",
         "u_i_widget_type_text_box|3|Invalid value|3|true|u_i_widget_type_column_list"},
        {"WidgetRenderVertices::Vertex",
         "for i = 0, 5 do set_f32(at(4 * i), i + 1) end "
         "return o.u, o.rhw, fails(function() return o.w end)",
         "5.0|4.0|Invalid key"},
        {"WidgetRenderVertices",
         "local corner = o.bottomRight corner.x = 7 "
         "return fails(function() o.topLeft = corner end), f32(at(0x30)), "
         "address_of(o.bottomLeft) == at(0x48)",
         "Invalid operation|7.0|true"},
    });
}

// Arrays are read as copies but written element by element. In `regionHealths = {nil, 50}` the nil
// leaves the 7 that was there. In `{1, 'x'}` the 1 is already stored when 'x' is refused. Changing
// the table that a read returned does not reach the record. `teamOwner` and `multiplayerTeamOwner`
// are two views of the field at 0xB8: 1 reads as the player's team and as blue, 2 as the human
// team and as "none". That "none" is a fallback for reading and cannot be written.
TEST_F(EngineProxySpecials, TheBaseObject) {
    // The order of checks shows in the messages: `b.nothing = 1.5` on the block reference
    // complains about the type before it looks at the name, and `b.nothing = 1` gets as far as the
    // unknown name. Widening differs by key: 65537 in `objectMarkerId` stores 1, though a read
    // returns all 32 bits. `shouldForceBaselineUpdate` takes an integer and keeps its lowest bit
    // beside its neighbours, so 3 turns 0xF0 into 241 and 2 brings back 240, while
    // `forceShieldUpdate` insists on a boolean.
    run_cases({
        {"BaseObject",
         "o.objectMarkerId = 65537 local a, b = o.objectMarkerId, u32(at(0x14)) "
         "set_u32(at(0x14), 0xFFFF0001) return a, b, o.objectMarkerId",
         "1|1|4294901761"},
        {"BaseObject",
         "set_u8(at(9), 0xF0) o.shouldForceBaselineUpdate = 3 local a = u8(at(9)) "
         "local b = o.shouldForceBaselineUpdate o.shouldForceBaselineUpdate = 2 return a, b, u8(at(9)), "
         "o.shouldForceBaselineUpdate, is_argument_error(fails(function() o.shouldForceBaselineUpdate = true end))",
         "241|true|240|false|true"},
        {"BaseObject",
         "o.forceShieldUpdate = true return u8(at(0x122)), fails(function() o.forceShieldUpdate = 1 end), "
         "o.forceShieldUpdate",
         "1|Invalid value type|true"},
        {"BaseObject",
         "set_u8(at(0x178), 7) set_u8(at(0x179), 8) o.regionHealths = {nil, 50} "
         "local a, b = u8(at(0x178)), u8(at(0x179)) "
         "local partly = is_argument_error(fails(function() o.regionHealths = {1, 'x'} end)) "
         "return a, b, partly, u8(at(0x178)), u8(at(0x179)), fails(function() o.regionHealths = 3 end)",
         "7|50|true|1|50|Invalid value type"},
        {"BaseObject",
         "local t = o.regionHealths t[1] = 99 set_u8(at(0x180), 0xFF) "
         "local a, b = o.orientation, o.orientation "
         "return u8(at(0x178)), #t, o.regionPermutationIds[1], rawequal(a, b), rawequal(a[1], b[1]), "
         "address_of(a[1]) == address_of(b[1]), #o.colorChange2, address_of(o.nodeOrientations[2]) - at(0x1E8)",
         "0|8|-1|false|false|true|4|4"},
        {"BaseObject",
         "set_u16(at(0xB4), 1) local a = o.type "
         "return a, fails(function() o.type = 'no_type' end), u16(at(0xB4)), "
         "(function() o.type = 'sound_scenery' return u16(at(0xB4)) end)()",
         "vehicle|Invalid object type.|1|11"},
        {"BaseObject",
         "set_u16(at(0xB8), 1) local a, b = o.teamOwner, o.multiplayerTeamOwner set_u16(at(0xB8), 2) "
         "return a, b, o.teamOwner, o.multiplayerTeamOwner",
         "scenario_team_index_player|blue|scenario_team_index_human|none"},
        {"BaseObject",
         "o.multiplayerTeamOwner = 'red' local a = u16(at(0xB8)) o.teamOwner = 'scenario_team_index_flood' "
         "return a, u16(at(0xB8)), fails(function() o.multiplayerTeamOwner = 'none' end), "
         "fails(function() o.teamOwner = 'unknown' end), u16(at(0xB8))",
         "0|4|Invalid multiplayer team.|Unknown value for ScenarioTeamIndex enum|4"},
        {"BaseObject",
         "set_u32(at(0x10), 0x10000) o.flags.isElevator_2 = true "
         "return u32(at(0x10)), fails(function() o.flags.isElevator_2 = 1 end), o.flags.isGarbage, "
         "fails(function() o.flags.noSuchFlag = true end), fails(function() o.flags[{}] = true end), "
         "fails(function() o.flags = 1 end)",
         "98304|Invalid key type|true|Invalid key|Invalid key type|Invalid operation"},
        {"BaseObject",
         "local a = o.attachmentData a.firstWidget = 0xFFFFFFFF local widget = u32(at(0x16C)) "
         "set_u8(at(0x145), 9) a.types = {'light', nil, 'invalid'} "
         "return widget, u8(at(0x144)), u8(at(0x145)), u8(at(0x146)), fails(function() a.types = 5 end), "
         "a.types[3], a.types[2], fails(function() a.types = {'nothing'} end), "
         "fails(function() a.attachments = 5 end)",
         "4294967295|0|9|255|Invalid key type|invalid|unknown|Invalid dynamic object attachment type.|Invalid key "
         "type"},
        {"BaseObject",
         "o.attachmentData.attachments = {nil, 0x20003} "
         "return u32(at(0x144 + 0xC)), o.attachmentData.attachments[2].index",
         "131075|3"},
        {"BaseObject",
         "set_u32(at(4), 7) local a = o.networkRole set_u32(at(4), 2) "
         "return a, o.networkRole, fails(function() o.networkRole = 'master' end)",
         "unknown|locally_controlled_puppet|Invalid operation"},
        {"BaseObject",
         "return fails(function() return o[{}] end), fails(function() o[{}] = 1 end), "
         "fails(function() return o.noSuchKey end), fails(function() o.noSuchKey = 1 end)",
         "Invalid key type|Invalid key|Invalid key|Invalid key"},
        {"BaseObject",
         "local n = o.network return fails(function() n.timestamp = 1.0 end), "
         "fails(function() n.validPosition = 1 end), "
         "(function() n.timestamp = 5 n.validPosition = true return u32(at(0x58)), u8(at(0x18)) end)()",
         "Invalid value|Invalid value|5|1"},
        {"BaseObject",
         "local n = o.network return fails(function() n[{}] = 1 end), fails(function() return n[{}] end), "
         "fails(function() n.position = 1 end)",
         "Invalid key|Invalid key type|Invalid operation"},
        {"BaseObject",
         "local b = o.nodeMatricesBlock return fails(function() b.size = 1.5 end), "
         "fails(function() b.nothing = 1.5 end), fails(function() b.nothing = 1 end), "
         "(function() b.offset = 0x10005 return u16(at(0x1F2)) end)()",
         "Invalid key type|Invalid key type|Invalid key|5"},
        {"BaseObject",
         "set_u8(at(0x174), 1) o.regionDestroyeds.region7 = true "
         "return u8(at(0x174)), fails(function() o.regionDestroyeds.region7 = 1 end)",
         "129|Invalid key type"},
        {"BaseObject",
         "local s = o.scenarioLocation s.clusterId = 0x18000 s.leafId = -1 "
         "return s.clusterId, u32(at(0x98)), fails(function() s[{}] = 1 end)",
         "-32768|4294967295|Invalid key"},
        {"BaseObject",
         "o.vitals.flags.killed = true o.vitals.shieldStunTime = 0x10003 o.vitals.health = 0.5 "
         "return u16(at(0x106)), u16(at(0x104)), f32(at(0xE0)), fails(function() o.vitals[{}] = 1 end)",
         "32|3|0.5|Invalid key"},
    });
}

// A device's own `position` takes the place of the base object's key of that name: it is the
// device state at 0x204, not the point at 0x5C. Other keys of the base object, such as
// `tagHandle`, stay reachable, but those of units and items are unknown here. Flags share their
// byte with others: starting from 0x80, setting bits 0 and 1 and clearing bit 0 again leaves 0x82,
// which is 130.
TEST_F(EngineProxySpecials, Devices) {
    // The state inside `power` accepts a numeric string, so '3' stores 3.0 at 0x1F8 + 4, but not a
    // boolean. As with the block reference, the value's type is checked before the key's name:
    // `s.noKey = true` gives the type message and `s.noKey = 1` the unknown key. The light's
    // colour has no alpha, so `green` is its second float at 0x218 and the intensity follows the
    // three floats at 0x220. A name id of 0x1FFFF keeps 0xFFFF and reads -1.
    run_cases({
        {"DeviceMachineObject",
         "set_u32(at(0), 0x00020005) set_u16(at(0x204), 3) "
         "return address_of(o.elevatorPosition) == at(0x21C), address_of(o.power) == at(0x1F8), "
         "o.tagHandle.index, fails(function() return o.noSuchKey end), "
         "address_of(o.position) == at(0x204), o.position.deviceGroupId, "
         "fails(function() return o.actor end), fails(function() return o.droppedByUnit end)",
         "true|true|5|Invalid key|true|3|Invalid key|Invalid key"},
        {"DeviceObject",
         "set_u8(at(0x210), 2) o.oneSided = true local a = u8(at(0x210)) "
         "set_u8(at(0x1F4), 0x80) o.positionReversed = true o.notUsableFromAnySide = true "
         "o.positionReversed = false "
         "return a, fails(function() o.oneSided = 1 end), o.operatesAutomatically, u8(at(0x1F4))",
         "3|Invalid value type|true|130"},
        {"DeviceMachineObject",
         "o.ticksSinceStartedOpening = 100 o.deviceFlags.openedByMeleeAttack = true "
         "return u32(at(0x218)), is_argument_error(fails(function() "
         "o.ticksSinceStartedOpening = 0.5 end)), u8(at(0x214)), "
         "fails(function() o.deviceFlags.openedByMeleeAttack = 1 end), "
         "fails(function() o.deviceFlags = 1 end)",
         "100|true|8|Invalid key type|Invalid operation"},
        {"DeviceLightFixtureObject",
         "o.lightIntensity = 2.5 o.lightColor.green = 0.25 "
         "return f32(at(0x220)), f32(at(0x218)), fails(function() o.lightColor = 1 end), "
         "fails(function() o[{}] = 1 end)",
         "2.5|0.25|Invalid operation|Invalid key type"},
        {"DeviceControlObject",
         "local s = o.power s.value = '3' o.customNameId = 0x1FFFF "
         "o.deviceControlFlags.usableFromBothSides = true "
         "return f32(at(0x1FC)), fails(function() s.value = true end), "
         "fails(function() s.noKey = true end), fails(function() s.noKey = 1 end), "
         "o.customNameId, u8(at(0x214))",
         "3.0|Invalid key type|Invalid key type|Invalid key|-1|1"},
    });
}

// The input bits lie in two bytes: 0x0B at 0x11C makes `melee`, `action` and `flashlight` true,
// and setting `reload` puts 32 into the byte at 0x11D without touching the first. The multiplayer
// statistics hold one set of fields under names for several game types, so 7 written to `raceLaps`
// also reads back as `oddballTargetKills` and `ctfFlagReturns`, all at 0xC4 + 2.
TEST_F(EngineProxySpecials, Players) {
    // The name is read from 24 bytes at offset 4 and has to stop there without a terminator: the
    // bytes are 'A' to 'X', and the 'B' at 0x1C belongs to the next field and must not appear.
    // Names of enumerations are looked up before the store, so the unknown colour 'mauve' leaves
    // the 3 of blue in place. For the objective mode, 'none' is a name that can be written, and it
    // stores 0xFFFFFFFF. A team of 300 keeps its low byte, 44.
    run_cases({
        {"Player", "o.team = 300 o.iconIndex = -1 return u8(at(0x20)), o.iconIndex, u16(at(0x62))", "44|-1|65535"},
        {"Player",
         "set_u16(at(0x9C), 1) set_u16(at(0x9E), 2) o.kills = {nil, 5} "
         "return u16(at(0x9C)), u16(at(0x9E)), fails(function() o.kills = 5 end), o.kills[2]",
         "1|5|Invalid key type|5"},
        {"Player",
         "set_u16(at(0x11C), 0x000B) o.reload = true "
         "return u8(at(0x11D)), u8(at(0x11C)), o.melee, o.action, o.flashlight, "
         "fails(function() o.reload = 1 end)",
         "32|11|true|true|true|Invalid value type"},
        {"Player",
         "local s = o.multiplayerStatistics s.raceLaps = 7 "
         "return s.oddballTargetKills, s.ctfFlagReturns, u16(at(0xC6)), fails(function() return s[{}] end), "
         "fails(function() s[{}] = 1 end), fails(function() return s.nothing end)",
         "7|7|7|Invalid key type|Invalid key type|Invalid key"},
        {"Player",
         "set_u16(at(0x60), 3) local a = o.color "
         "return a, fails(function() o.color = 'mauve' end), u16(at(0x60)), "
         "(function() o.color = 'salmon' return u16(at(0x60)) end)()",
         "blue|Invalid network color.|3|17"},
        {"Player",
         "o.objectiveMode = 'none' "
         "return u32(at(0x74)), o.objectiveMode, fails(function() o.objectiveMode = 'king' end)",
         "4294967295|none|Invalid player objective mode."},
        {"Player",
         "for i = 0, 23 do set_u8(at(4 + i), 65 + i) end set_u8(at(0x1C), 66) "
         "return o.name, fails(function() o.name = 'x' end), fails(function() o.weaponSwapResult = 1 end)",
         "ABCDEFGHIJKLMNOPQRSTUVWX|Invalid operation|Invalid value type"},
    });
}

// `persistentControlTicksRemaining` is written as a signed 16-bit number and then widened to 32
// bits. 70000 becomes 70000 - 65536 = 4464. 40000 becomes -25536, which is 4294941760 when the 32
// bits are read as unsigned. `weaponReadyTicks` widens its elements in the same way, and a nil in
// an array again leaves the element alone, as with the first weapon handle. A handle such as
// 0x10002 splits into id 1 from the upper half and index 2 from the lower.
TEST_F(EngineProxySpecials, Units) {
    // Nested records differ in how strict they are. An animation's `frameIndex` takes nothing but
    // an integer and refuses 3.0 and '3', while `weaponIndex` in the control data converts '5' and
    // refuses 1.5. Offsets add up along the path: speech at 0x388, the communication record at
    // 0x10 and its type at 0x6 give 0x39E, where the celebration is stored as 56.
    // `controlFlags.melee` sets 0x80 beside 0x4001, giving 16513; `unitControlFlags` is a separate
    // field and stays clear.
    run_cases({
        {"UnitObject", "o.swarmNextUnit = 0x10002 local h = o.swarmNextUnit return h.handle, h.id, h.index",
         "65538|1|2"},
        {"UnitObject",
         "o.persistentControlTicksRemaining = 70000 local a = o.persistentControlTicksRemaining "
         "o.persistentControlTicksRemaining = 40000 "
         "return a, o.persistentControlTicksRemaining, u32(at(0x210))",
         "4464|4294941760|4294941760"},
        {"UnitObject",
         "for i = 0, 3 do set_u32(at(0x2F8 + 4 * i), 0xFFFFFFFF) end o.weapons = {nil, 5} "
         "return u32(at(0x2F8)), u32(at(0x2FC)), fails(function() o.weapons = 5 end), "
         "o.weapons[2].index, o.weapons[1].handle",
         "4294967295|5|Invalid value type|5|4294967295"},
        {"UnitObject",
         "o.weaponReadyTicks = {40000, nil, 3} o.grenadeCounts = {300, 2} o.poweredSeatsPower = {0.5, 1.5} "
         "return u32(at(0x308)), u32(at(0x30C)), o.weaponReadyTicks[3], u8(at(0x31E)), u8(at(0x31F)), "
         "o.poweredSeatsPower[2], #o.seatRelated, address_of(o.seatRelated[2]) - at(0x34C)",
         "4294941760|0|3|44|2|1.5|4|12"},
        {"UnitObject", "o.camoRegrowth = true return u8(at(0x422)), fails(function() o.camoRegrowth = 1 end)",
         "1|Invalid value type"},
        {"UnitObject",
         "set_u8(at(0x28D), 2) local a = o.grenadeState set_u8(at(0x28D), 4) "
         "return a, o.grenadeState, fails(function() o.grenadeState = 'none' end)",
         "in_hand|unknown|Invalid operation"},
        {"UnitObject",
         "set_u32(at(0x204), 0x10000000) o.unitFlags.possessed = true "
         "return u32(at(0x204)) == 0x18000000, fails(function() o.unitFlags.possessed = 1 end), "
         "fails(function() o.unitFlags.nothing = true end)",
         "true|Invalid key type|Invalid key"},
        {"UnitObject",
         "set_f32(at(0x5C), 1.5) return o.position.x, fails(function() return o.noSuchKey end), "
         "fails(function() o.noSuchKey = 1 end), fails(function() return o[{}] end), "
         "fails(function() o[{}] = 1 end)",
         "1.5|Invalid key|Invalid key|Invalid key type|Invalid key type"},
        {"UnitObject",
         "local r = o.recentDamage return #r, address_of(r[1]) == at(0x430), "
         "address_of(r[4]) - address_of(r[3]), fails(function() r[1][{}] = 1 end), "
         "fails(function() return r[1][{}] end)",
         "4|true|16|Invalid key|Invalid key type"},
        {"UnitObject",
         "set_u16(at(0x404), 2) local a = o.damageResultCategory "
         "o.damageResultCategory = 'damage_effect_category_melee' "
         "return a, u16(at(0x404)), fails(function() o.damageResultCategory = 'melee' end), u16(at(0x404))",
         "damage_effect_category_bullet|6|Unknown value for DamageEffectCategory enum|6"},
        // The records inside the unit.
        {"UnitObject",
         "local a = o.animation return fails(function() a.flags = 1 end), "
         "fails(function() a.replacementAnimation = 1 end), fails(function() a.weaponIk = 1 end), "
         "fails(function() o.speech.current = 1 end), fails(function() o.controlData.controlFlags = 1 end)",
         "Invalid operation|Invalid operation|Invalid operation|Invalid operation|Invalid operation"},
        {"UnitObject",
         "local s = o.animation.replacementAnimation s.frameIndex = 3 "
         "return i16(at(0x2AC)), fails(function() s.frameIndex = 3.0 end), "
         "fails(function() s.frameIndex = '3' end), fails(function() s.nothing = 3 end)",
         "3|Invalid key type|Invalid key type|Invalid key"},
        {"UnitObject",
         "local c = o.controlData c.weaponIndex = '5' "
         "return i16(at(0x47C)), is_argument_error(fails(function() c.weaponIndex = 1.5 end)), "
         "fails(function() c.weaponIndex = true end), "
         "(function() c.primaryTrigger = '0.5' return f32(at(0x490)) end)()",
         "5|true|Invalid key type|0.5"},
        {"UnitObject", "local a = o.animation a.seatIndex = 200 a.emotion = 200 return a.seatIndex, a.emotion",
         "200|-56"},
        {"UnitObject",
         "set_u16(at(0x47A), 0x4001) o.controlData.controlFlags.melee = true "
         "return u16(at(0x47A)), fails(function() o.controlData.controlFlags.melee = 1 end), "
         "o.unitControlFlags.crouch, o.controlData.controlFlags.crouch",
         "16513|Invalid key type|false|true"},
        {"UnitObject",
         "local a = o.animation set_u8(at(0x2A3), 4) "
         "return fails(function() a.state = 'dancing' end), u8(at(0x2A3)), a.state, "
         "fails(function() o.speech.current.priority = 'loud' end), "
         "(function() a.desiredState = 'invalid' return u8(at(0x2A6)) end)()",
         "Invalid unit animation state.|4|move_front|Invalid unit speech priority.|255"},
        {"UnitObject",
         "local s = o.speech s.current.aiCommunicationInfo.type = 'postcombat_celebrate' "
         "return fails(function() return s.unknown5 end), fails(function() s[{}] = 1 end), "
         "fails(function() return s[{}] end), fails(function() s.unknown6 = 1 end), "
         "fails(function() s.current[{}] = 1 end), "
         "fails(function() s.current.aiCommunicationInfo[{}] = 1 end), u16(at(0x388 + 0x16))",
         "Invalid key|Invalid key|Invalid key type|Invalid value type|Invalid key|Invalid key|56"},
    });
}

TEST_F(EngineProxySpecials, BipedsAndVehicles) {
    // `unknownVehicle2` shares its byte with five flags below it. From 0xFF, writing 256 clears
    // bits 5 to 7 and leaves 0x1F, which is 31; writing 2 then sets bit 5 alone, so the byte is 63
    // and the key reads 1. The network records of the two types both start at 0x524 but are laid
    // out differently: `baselineId` is at 0x527 in a biped and 0x526 in a vehicle, `deltaValid` at
    // 0x53C and 0x568.
    run_cases({
        {"VehicleObject",
         "set_f32(at(0x4D4), 1.5) set_u32(at(0x1F4), 0x00010002) set_f32(at(0x64), 3) "
         "return o.speed, o.actor.id, o.position.z",
         "1.5|1|3.0"},
        {"BipedObject",
         "o.unknownBiped2 = 2.7 local a = o.unknownBiped2 o.unknownBiped2 = -2.7 local b = o.unknownBiped2 "
         "o.unknownBiped2 = 0 / 0 local c = o.unknownBiped2 o.unknownBiped2 = 70000.5 local d = o.unknownBiped2 "
         "o.unknownBiped2 = 1e30 "
         "return a, b, c, d, o.unknownBiped2, is_argument_error(fails(function() o.unknownBiped2 = 'x' end))",
         "2|-2|0|4464|-1|true"},
        {"BipedObject",
         "set_u8(at(0x4D2), 3) local a = o.movementState set_u8(at(0x4D2), 1) "
         "return a, o.movementState, fails(function() o.movementState = 'flying' end), u8(at(0x4D2))",
         "unknown|idle|Invalid biped movement state.|1"},
        {"BipedObject",
         "o.bipedFlags.noCollision = true return u32(at(0x4CC)), "
         "fails(function() o.bipedFlags.noCollision = 1 end), fails(function() o.bipedFlags = 1 end), "
         "fails(function() o.bipedPosition = 1 end), fails(function() o.network = 1 end)",
         "8|Invalid key type|Invalid operation|Invalid operation|Invalid operation"},
        {"VehicleObject",
         "set_u8(at(0x4CC), 0xFF) o.vehicleFlags.unknownVehicle2 = 256 local a = u8(at(0x4CC)) "
         "o.vehicleFlags.unknownVehicle2 = 2 "
         "return a, u8(at(0x4CC)), o.vehicleFlags.unknownVehicle2, "
         "is_argument_error(fails(function() o.vehicleFlags.unknownVehicle2 = true end)), "
         "fails(function() o.vehicleFlags.hovering = 1 end), fails(function() o.vehicleFlags = 1 end)",
         "31|63|1|true|Invalid key type|Invalid operation"},
        {"VehicleObject",
         "o.suspensionStates = {1, 2, 3, 4, 5, 6, 7, -1} "
         "return u8(at(0x4F4)), u8(at(0x4FB)), o.suspensionStates[8], "
         "fails(function() o.suspensionStates = 3 end)",
         "1|255|-1|Invalid key type"},
        {"BipedObject",
         "local n = o.network n.baselineId = 5 n.deltaValid = true "
         "return u8(at(0x527)), u8(at(0x53C)), fails(function() n.deltaValid = 1 end), "
         "fails(function() n.updateBaseline.grenadeCounts = 1 end)",
         "5|1|Invalid value type|Invalid value type"},
        {"VehicleObject",
         "local n = o.network n.baselineId = 5 n.deltaValid = true "
         "return u8(at(0x526)), u8(at(0x568)), fails(function() n.updateDelta = 1 end)",
         "5|1|Invalid operation"},
    });
}

// Items keep the base object's `position` at 0x5C, unlike devices, and have no `actor`, which
// belongs to units. Triggers follow each other from 0x260 at steps of 40 bytes and magazines from
// 0x2B0 at steps of 16; a wrong step would make the second element overlap its neighbour. A
// magazine state of 9 reads "unknown", and a refused name leaves that 9 in the record.
TEST_F(EngineProxySpecials, Items) {
    // The reload record holds arrays, so its type check asks for a table: `r.nothing = 30` gives
    // the type message and `r.nothing = {}` reaches the unknown key, the reverse of a device's
    // state. `loadedRounds` starts at 0x2D4 + 4, where the nil keeps 9 and the second element
    // becomes 30 at 0x2DA. The integer 3 written to a projectile's float time reads as 3.0,
    // `attached` is bit 2 and gives 4, and garbage ticks of 0x10007 keep 7.
    run_cases({
        {"WeaponObject",
         "set_f32(at(0x23C), 0.25) set_u32(at(0x200), 0x30004) "
         "return o.heat, o.droppedByUnit.index, address_of(o.position) == at(0x5C), "
         "fails(function() return o.actor end)",
         "0.25|4|true|Invalid key"},
        {"WeaponObject",
         "o.heat = 0.5 o.triggers[1].idleTime = 7 "
         "return f32(at(0x23C)), u8(at(0x260)), is_argument_error(fails(function() o.heat = {} end)), "
         "is_argument_error(fails(function() o.triggers[1].idleTime = {} end))",
         "0.5|7|true|true"},
        {"WeaponObject",
         "set_u16(at(0x2B0), 2) local a = o.magazines[1].state set_u16(at(0x2B0), 9) "
         "return a, o.magazines[1].state, fails(function() o.weaponState = 'firing' end), "
         "fails(function() o.magazines[1].state = 'full' end), u16(at(0x2B0))",
         "chambering_finish|unknown|Invalid weapon state.|Invalid weapon magazine state.|9"},
        {"WeaponObject",
         "return address_of(o.triggers[2]) - address_of(o.triggers[1]), "
         "address_of(o.triggers[1]) == at(0x260), address_of(o.magazines[2]) - at(0x2B0)",
         "40|true|16"},
        {"WeaponObject",
         "local r = o.reloadStartingPoint set_u16(at(0x2D8), 9) r.loadedRounds = {nil, 30} "
         "return u16(at(0x2D8)), u16(at(0x2DA)), fails(function() r.loadedRounds = 30 end), "
         "fails(function() r.nothing = 30 end), fails(function() r.nothing = {} end), "
         "fails(function() o.network.updateBaseline.magazineRoundsTotal = 1 end)",
         "9|30|Invalid key type|Invalid key type|Invalid key|Invalid value type"},
        {"ProjectileObject",
         "o.timeRemaining = 3 o.projectileFlags.attached = true "
         "return f32(at(0x240)), fails(function() o.network = 1 end), u32(at(0x22C)), "
         "fails(function() o.projectileFlags.attached = 1 end)",
         "3.0|Invalid operation|4|Invalid key type"},
        {"EquipmentObject",
         "return address_of(o.network) == at(0x244), fails(function() return o[{}] end), "
         "fails(function() o[{}] = 1 end), fails(function() return o.heat end)",
         "true|Invalid key type|Invalid key type|Invalid key"},
        {"GarbageObject",
         "o.ticksUntilGarbageCollection = 0x10007 o.ticksUntilDetonation = -3 "
         "return u16(at(0x22C)), o.ticksUntilDetonation",
         "7|-3"},
    });
}

// A few keys of every record, each where the game's layout holds it, with its width and sign: the offsets
// are written here as the layouts give them, so that a key moved in the record definitions fails.
TEST_F(EngineProxySpecials, KeysOfEveryRecordLieAtTheirOffsets) {
    // A row passes when the bytes set at its offset come back through the key, so an offset here
    // is compared with the definition and not taken from it. The order of rows does not matter, as
    // the record is zeroed before each. Two keys may share an offset where the layout overlaps
    // them: `ctfFlagGrabs` and `kingHillScore` are both at 0x0. One key may also appear twice with
    // different values, as the communication type does for 38 and 39, to fix two neighbouring
    // names.
    expect_keys_at({
        {"ColorARGBInt", "blue", 0x0, "u8"},
        {"ColorARGBInt", "green", 0x1, "u8"},
        {"ColorARGBInt", "red", 0x2, "u8"},
        {"ColorARGBInt", "alpha", 0x3, "u8"},
        {"ColorARGB", "alpha", 0x0, "f32"},
        {"ColorARGB", "red", 0x4, "f32"},
        {"ColorARGB", "blue", 0xC, "f32"},
        {"ColorRGB", "red", 0x0, "f32"},
        {"ColorRGB", "green", 0x4, "f32"},
        {"ColorRGB", "blue", 0x8, "f32"},
        {"Point2D", "x", 0x0, "f32"},
        {"Point2D", "y", 0x4, "f32"},
        {"Point2DInt", "x", 0x0, "i16"},
        {"Point2DInt", "y", 0x2, "i16"},
        {"Point3D", "y", 0x4, "f32"},
        {"Point3D", "z", 0x8, "f32"},
        {"Vector2D", "i", 0x0, "f32"},
        {"Vector2D", "j", 0x4, "f32"},
        {"Vector3D", "j", 0x4, "f32"},
        {"Vector3D", "k", 0x8, "f32"},
        {"Quaternion", "k", 0x8, "f32"},
        {"Quaternion", "w", 0xC, "f32"},
        {"Euler2D", "yaw", 0x0, "f32"},
        {"Euler2D", "pitch", 0x4, "f32"},
        {"Euler3D", "yaw", 0x0, "f32"},
        {"Euler3D", "roll", 0x8, "f32"},
        {"Euler3DPYR", "pitch", 0x0, "f32"},
        {"Euler3DPYR", "yaw", 0x4, "f32"},
        {"Euler3DPYR", "roll", 0x8, "f32"},
        {"Rectangle2D", "top", 0x0, "i16"},
        {"Rectangle2D", "left", 0x2, "i16"},
        {"Rectangle2D", "bottom", 0x4, "i16"},
        {"Rectangle2D", "right", 0x6, "i16"},
        {"Rectangle2DF", "left", 0x4, "f32"},
        {"Rectangle2DF", "right", 0xC, "f32"},
        {"Plane2D", "vector", 0x0, "proxy"},
        {"Plane3D", "vector", 0x0, "proxy"},
        {"RotationMatrix", "[1]", 0x0, "proxy"},
        {"RotationMatrix", "[2]", 0xC, "proxy"},
        {"RotationMatrix", "[3]", 0x18, "proxy"},
        {"ModelNode", "scale", 0x0, "f32"},
        {"ModelNode", "rotationMatrix", 0x4, "proxy"},
        {"ModelNode", "position", 0x28, "proxy"},
        {"TagDependency", "class", 0x0, "class"},
        {"TagDependency", "handle", 0xC, "handle"},
        {"TagDataOffset", "size", 0x0, "u32"},
        {"TagDataOffset", "external", 0x4, "bool8"},
        {"TagDataOffset", "fileOffset", 0x8, "u32"},
        {"TagDataOffset", "pointer", 0xC, "u32"},

        {"CameraData", "position", 0x0, "proxy"},
        {"CameraData", "fov", 0x38, "f32"},
        {"Widget", "definitionTagHandle", 0x0, "handle"},
        {"Widget", "leftBound", 0xA, "i16"},
        {"Widget", "topBound", 0xC, "i16"},
        {"Widget", "msToClose", 0x1C, "u32"},
        {"Widget", "msToCloseFadeTime", 0x20, "u32"},
        {"Widget", "opacity", 0x24, "f32"},
        {"Widget", "previousWidget", 0x28, "link"},
        {"Widget", "childWidget", 0x34, "link"},
        {"Widget", "focusedChild", 0x38, "link"},
        {"Widget", "cursorIndex", 0x40, "u16"},
        {"Widget", "bitmapIndex", 0x58, "u16"},
        {"WidgetRenderVertices", "topLeft", 0x0, "proxy"},
        {"WidgetRenderVertices", "topRight", 0x18, "proxy"},
        {"WidgetRenderVertices", "bottomRight", 0x30, "proxy"},
        {"WidgetRenderVertices", "bottomLeft", 0x48, "proxy"},
        {"WidgetRenderVertices::Vertex", "x", 0x0, "f32"},
        {"WidgetRenderVertices::Vertex", "rhw", 0xC, "f32"},
        {"WidgetRenderVertices::Vertex", "u", 0x10, "f32"},
        {"WidgetRenderVertices::Vertex", "v", 0x14, "f32"},

        {"BaseObject", "tagHandle", 0x0, "handle"},
        {"BaseObject", "networkRole", 0x4, "enum32", 2, "locally_controlled_puppet"},
        {"BaseObject", "existenceTime", 0xC, "u32"},
        {"BaseObject", "flags", 0x10, "proxy"},
        {"BaseObject", "network", 0x18, "proxy"},
        {"BaseObject", "position", 0x5C, "proxy"},
        {"BaseObject", "velocity", 0x68, "proxy"},
        {"BaseObject", "rotationVelocity", 0x8C, "proxy"},
        {"BaseObject", "scenarioLocation", 0x98, "proxy"},
        {"BaseObject", "centerPosition", 0xA0, "proxy"},
        {"BaseObject", "boundingRadius", 0xAC, "f32"},
        {"BaseObject", "scale", 0xB0, "f32"},
        {"BaseObject", "type", 0xB4, "enum16", 11, "sound_scenery"},
        {"BaseObject", "multiplayerTeamOwner", 0xB8, "enum16", 1, "blue"},
        {"BaseObject", "nameListIndex", 0xBA, "u16"},
        {"BaseObject", "movingTime", 0xBC, "u16"},
        {"BaseObject", "variantIndex", 0xBE, "u16"},
        {"BaseObject", "player", 0xC0, "handle"},
        {"BaseObject", "ownerObject", 0xC4, "handle"},
        {"BaseObject", "animationTagHandle", 0xCC, "handle"},
        {"BaseObject", "animationIndex", 0xD0, "u16"},
        {"BaseObject", "animationFrame", 0xD2, "u16"},
        {"BaseObject", "animationInterpolationFrameCount", 0xD6, "u16"},
        {"BaseObject", "vitals", 0xD8, "proxy"},
        {"BaseObject", "clusterPartition", 0x10C, "handle"},
        {"BaseObject", "nextObject", 0x114, "handle"},
        {"BaseObject", "parentObject", 0x11C, "handle"},
        {"BaseObject", "parentAttachmentNode", 0x120, "u8"},
        {"BaseObject", "forceShieldUpdate", 0x122, "bool8"},
        {"BaseObject", "attachmentData", 0x144, "proxy"},
        {"BaseObject", "cachedRenderState", 0x170, "handle"},
        {"BaseObject", "regionDestroyeds", 0x174, "proxy"},
        {"BaseObject", "shaderPermutation", 0x176, "i16"},
        {"BaseObject", "nodeMatricesBlock", 0x1F0, "proxy"},
        {"BaseObjectFlags", "noCollision", 0x0, "bit0"},
        {"BaseObjectFlags", "stationary", 0x0, "bit5"},
        {"BaseObjectFlags", "hasSoundLoopingAttachment", 0x1, "bit2"},
        {"BaseObjectFlags", "isElevator_2", 0x1, "bit7"},
        {"BaseObjectFlags", "doNotReactivate", 0x2, "bit4"},
        {"BaseObjectFlags", "hasCollisionModel", 0x3, "bit1"},
        {"BaseObjectNetwork", "validPosition", 0x0, "bool8"},
        {"BaseObjectNetwork", "position", 0x4, "proxy"},
        {"BaseObjectNetwork", "validForwardAndUp", 0x10, "bool8"},
        {"BaseObjectNetwork", "validTransitionalVelocity", 0x2C, "bool8"},
        {"BaseObjectNetwork", "transitionalVelocity", 0x30, "proxy"},
        {"BaseObjectNetwork", "validTimestamp", 0x3C, "bool8"},
        {"BaseObjectNetwork", "timestamp", 0x40, "u32"},
        {"ScenarioLocation", "leafId", 0x0, "i32"},
        {"ScenarioLocation", "clusterId", 0x4, "i16"},
        {"BaseObjectVitals", "baseHealth", 0x0, "f32"},
        {"BaseObjectVitals", "shield", 0xC, "f32"},
        {"BaseObjectVitals", "currentHealthDamage", 0x14, "f32"},
        {"BaseObjectVitals", "entangledObject", 0x18, "handle"},
        {"BaseObjectVitals", "recentHealthDamage", 0x20, "f32"},
        {"BaseObjectVitals", "recentShieldDamageTime", 0x24, "u32"},
        {"BaseObjectVitals", "recentHealthDamageTime", 0x28, "u32"},
        {"BaseObjectVitals", "shieldStunTime", 0x2C, "u16"},
        {"BaseObjectVitals", "flags", 0x2E, "proxy"},
        {"BaseObjectVitalsFlags", "healthDamageEffectApplied", 0x0, "bit0"},
        {"BaseObjectVitalsFlags", "killed", 0x0, "bit5"},
        {"BaseObjectVitalsFlags", "invulnerable", 0x1, "bit3"},
        {"BaseObjectVitalsFlags", "killedNoStats", 0x1, "bit5"},
        {"BaseObjectAttachmentsData", "firstWidget", 0x28, "handle"},
        {"BaseObjectRegionDestroyeds", "region0", 0x0, "bit0"},
        {"BaseObjectRegionDestroyeds", "region6", 0x0, "bit6"},
        {"BaseObjectBlockReference", "size", 0x0, "u16"},
        {"BaseObjectBlockReference", "offset", 0x2, "u16"},

        {"DeviceObject", "positionReversed", 0x1F4, "bit0"},
        {"DeviceObject", "notUsableFromAnySide", 0x1F4, "bit1"},
        {"DeviceObject", "power", 0x1F8, "proxy"},
        {"DeviceObject", "position", 0x204, "proxy"},
        {"DeviceObject", "oneSided", 0x210, "bit0"},
        {"DeviceObject", "operatesAutomatically", 0x210, "bit1"},
        {"DeviceObjectState", "deviceGroupId", 0x0, "i16"},
        {"DeviceObjectState", "value", 0x4, "f32"},
        {"DeviceObjectState", "change", 0x8, "f32"},
        {"DeviceMachineObject", "deviceFlags", 0x214, "proxy"},
        {"DeviceMachineObject", "ticksSinceStartedOpening", 0x218, "u32"},
        {"DeviceMachineObject", "elevatorPosition", 0x21C, "proxy"},
        {"DeviceMachineObjectFlags", "doesNotOperateAutomatically", 0x0, "bit0"},
        {"DeviceMachineObjectFlags", "neverAppearsLocked", 0x0, "bit2"},
        {"DeviceMachineObjectFlags", "openedByMeleeAttack", 0x0, "bit3"},
        {"DeviceControlObject", "deviceControlFlags", 0x214, "proxy"},
        {"DeviceControlObject", "customNameId", 0x218, "i16"},
        {"DeviceControlObjectFlags", "usableFromBothSides", 0x0, "bit0"},
        {"DeviceLightFixtureObject", "lightColor", 0x214, "proxy"},
        {"DeviceLightFixtureObject", "lightIntensity", 0x220, "f32"},
        {"DeviceLightFixtureObject", "lightFalloffAngle", 0x224, "f32"},
        {"DeviceLightFixtureObject", "lightCutoffAngle", 0x228, "f32"},

        {"Player", "playerId", 0x0, "u16"},
        {"Player", "localHandle", 0x2, "u16"},
        {"Player", "unknownHandle", 0x1C, "handle"},
        {"Player", "team", 0x20, "u8"},
        {"Player", "interactionObjectType", 0x28, "u16"},
        {"Player", "interactionObjectSeat", 0x2A, "u16"},
        {"Player", "respawnTimeGrowth", 0x30, "u32"},
        {"Player", "prevObjectHandle", 0x38, "handle"},
        {"Player", "bspClusterId", 0x3C, "i16"},
        {"Player", "weaponSwapResult", 0x3E, "bool8"},
        {"Player", "lastFireTime", 0x44, "u32"},
        {"Player", "color", 0x60, "enum16", 17, "salmon"},
        {"Player", "iconIndex", 0x62, "i16"},
        {"Player", "controllerIndex", 0x65, "u8"},
        {"Player", "index", 0x67, "u8"},
        {"Player", "otherPowerupTimeLeft", 0x6A, "i16"},
        {"Player", "speed", 0x6C, "f32"},
        {"Player", "objectiveMode", 0x74, "enum32", 35, "juggernaut"},
        {"Player", "lastDeathTime", 0x84, "u32"},
        {"Player", "oddManOut", 0x8C, "bool8"},
        {"Player", "killStreak", 0x96, "u16"},
        {"Player", "lastKillTime", 0x9A, "u16"},
        {"Player", "betrays", 0xAC, "u16"},
        {"Player", "suicides", 0xB0, "u16"},
        {"Player", "teamKills", 0xC0, "u16"},
        {"Player", "multiplayerStatistics", 0xC4, "proxy"},
        {"Player", "quitTime", 0xD0, "u32"},
        {"Player", "telefragDanger", 0xD4, "bool8"},
        {"Player", "quit", 0xD5, "bool8"},
        {"Player", "ping", 0xDC, "u32"},
        {"Player", "teamKillTicksSinceLast", 0xE4, "u32"},
        {"Player", "position", 0xF8, "proxy"},
        {"Player", "action", 0x11C, "bit1"},
        {"Player", "flashlight", 0x11C, "bit3"},
        {"Player", "reload", 0x11D, "bit5"},
        {"Player", "baselineUpdateZAim", 0x13C, "f32"},
        {"Player", "baselineUpdateRateOfFire", 0x148, "f32"},
        {"Player", "baselineUpdateGrenadeSlot", 0x14E, "u16"},
        {"Player", "updateAiming", 0x154, "proxy"},
        {"Player", "updatePosition", 0x170, "proxy"},
        {"PlayerMultiplayerStatistics", "ctfFlagGrabs", 0x0, "i16"},
        {"PlayerMultiplayerStatistics", "kingHillScore", 0x0, "i16"},
        {"PlayerMultiplayerStatistics", "oddballTargetKills", 0x2, "i16"},
        {"PlayerMultiplayerStatistics", "ctfFlagScores", 0x4, "i16"},
        {"PlayerMultiplayerStatistics", "raceBestTime", 0x4, "i16"},

        {"UnitObject", "actor", 0x1F4, "handle"},
        {"UnitObject", "swarmPreviousUnit", 0x200, "handle"},
        {"UnitObject", "unitFlags", 0x204, "proxy"},
        {"UnitObject", "unitControlFlags", 0x208, "proxy"},
        {"UnitObject", "shieldSnapping", 0x20E, "i8"},
        {"UnitObject", "baseSeatIndex", 0x20F, "i8"},
        {"UnitObject", "persistentControlTicksRemaining", 0x210, "u32"},
        {"UnitObject", "persistentControlControlFlags", 0x214, "proxy"},
        {"UnitObject", "controllingPlayer", 0x218, "handle"},
        {"UnitObject", "aiEffectType", 0x21C, "i16"},
        {"UnitObject", "emotionAnimationIndex", 0x21E, "i16"},
        {"UnitObject", "nextAiEffectTick", 0x220, "u32"},
        {"UnitObject", "desiredAimingVector", 0x230, "proxy"},
        {"UnitObject", "lookingAngles", 0x254, "proxy"},
        {"UnitObject", "throttle", 0x278, "proxy"},
        {"UnitObject", "primaryTrigger", 0x284, "f32"},
        {"UnitObject", "aimingSpeed", 0x288, "i8"},
        {"UnitObject", "meleeTimer", 0x28A, "i8"},
        {"UnitObject", "pingAnimationTicksLeft", 0x28C, "i8"},
        {"UnitObject", "grenadeState", 0x28D, "enum8", 3, "released"},
        {"UnitObject", "unknown725", 0x28E, "i16"},
        {"UnitObject", "unknown726", 0x290, "i16"},
        {"UnitObject", "grenadeProjectile", 0x294, "handle"},
        {"UnitObject", "animation", 0x298, "proxy"},
        {"UnitObject", "ambient", 0x2E0, "f32"},
        {"UnitObject", "mouthFactor", 0x2E8, "f32"},
        {"UnitObject", "vehicleSeatId", 0x2F0, "i16"},
        {"UnitObject", "currentWeaponId", 0x2F2, "i16"},
        {"UnitObject", "nextWeaponId", 0x2F4, "i16"},
        {"UnitObject", "equipmentHandle", 0x318, "handle"},
        {"UnitObject", "currentGrenadeIndex", 0x31C, "i8"},
        {"UnitObject", "nextGrenadeIndex", 0x31D, "i8"},
        {"UnitObject", "zoomLevel", 0x320, "u8"},
        {"UnitObject", "desiredZoomLevel", 0x321, "u8"},
        {"UnitObject", "ticksSinceLastVehicleSpeech", 0x322, "i8"},
        {"UnitObject", "aimingChange", 0x323, "u8"},
        {"UnitObject", "_unknown22", 0x32C, "handle"},
        {"UnitObject", "_someTickTime", 0x330, "i32"},
        {"UnitObject", "encounterId", 0x334, "i16"},
        {"UnitObject", "squadId", 0x336, "i16"},
        {"UnitObject", "integratedLightPower", 0x340, "f32"},
        {"UnitObject", "integratedLightTogglePower", 0x344, "f32"},
        {"UnitObject", "integratedNightVisionTogglePower", 0x348, "f32"},
        {"UnitObject", "camoPower", 0x37C, "f32"},
        {"UnitObject", "fullSpectrumVisionPower", 0x380, "f32"},
        {"UnitObject", "dialogueDefinition", 0x384, "handle"},
        {"UnitObject", "speech", 0x388, "proxy"},
        {"UnitObject", "damageResultAiTicksUntilHandle", 0x406, "u16"},
        {"UnitObject", "damageResultAmount", 0x408, "f32"},
        {"UnitObject", "damageResultResponsibleUnit", 0x40C, "handle"},
        {"UnitObject", "objectFlameCauser", 0x410, "handle"},
        {"UnitObject", "_unknown23", 0x414, "f32"},
        {"UnitObject", "diedAtTick", 0x41C, "u32"},
        {"UnitObject", "feignDeathTimer", 0x420, "u16"},
        {"UnitObject", "camoRegrowth", 0x422, "bool8"},
        {"UnitObject", "stun", 0x424, "f32"},
        {"UnitObject", "stunTicks", 0x428, "u16"},
        {"UnitObject", "spreeCount", 0x42A, "i16"},
        {"UnitObject", "spreeStartingTime", 0x42C, "i32"},
        {"UnitObject", "opensauceZoomLevel", 0x476, "u8"},
        {"UnitObject", "opensauceDesiredZoomLevel", 0x477, "u8"},
        {"UnitObject", "controlData", 0x478, "proxy"},
        {"UnitObject", "lastCompletedClientUpdateValid", 0x4B8, "bool8"},
        {"UnitObject", "lastCompletedClientUpdateId", 0x4BC, "i32"},
        {"UnitFlags", "unknownBipedSpeechRelated", 0x0, "bit0"},
        {"UnitFlags", "powerUp", 0x0, "bit4"},
        {"UnitFlags", "berserking", 0x0, "bit7"},
        {"UnitFlags", "unknownIntegratedLightRelated", 0x2, "bit3"},
        {"UnitFlags", "canBlink", 0x2, "bit6"},
        {"UnitFlags", "suspended", 0x3, "bit0"},
        {"UnitFlags", "desiresFlashlightOff", 0x3, "bit5"},
        {"UnitRecentDamager", "lastDamageTime", 0x0, "u32"},
        {"UnitRecentDamager", "totalDamage", 0x4, "f32"},
        {"UnitRecentDamager", "object", 0x8, "handle"},
        {"UnitRecentDamager", "player", 0xC, "handle"},

        {"BipedObject", "bipedFlags", 0x4CC, "proxy"},
        {"BipedObject", "landingTimer", 0x4D0, "i8"},
        {"BipedObject", "landingForce", 0x4D1, "i8"},
        {"BipedObject", "movementState", 0x4D2, "enum8", 2, "gesturing"},
        {"BipedObject", "_bipedUnknown3", 0x4D4, "i32"},
        {"BipedObject", "actionFlags", 0x4D8, "u32"},
        {"BipedObject", "_bipedUnknown4", 0x4DC, "i32"},
        {"BipedObject", "bipedPosition", 0x4E0, "proxy"},
        {"BipedObject", "walkingCounter", 0x4EC, "i32"},
        {"BipedObject", "bumpObject", 0x4FC, "handle"},
        {"BipedObject", "ticksSinceLastBump", 0x500, "i8"},
        {"BipedObject", "slippingTicks", 0x502, "i8"},
        {"BipedObject", "jumpTicks", 0x504, "i8"},
        {"BipedObject", "meleeInflictTicks", 0x506, "i8"},
        {"BipedObject", "unknownBiped2", 0x508, "i16"},
        {"BipedObject", "crouchScale", 0x50C, "f32"},
        {"BipedObject", "unknownBiped1", 0x510, "f32"},
        {"BipedObject", "unknownBipedPhysicsRelated", 0x514, "proxy"},
        {"BipedObject", "network", 0x524, "proxy"},
        {"BipedFlags", "airborne", 0x0, "bit0"},
        {"BipedFlags", "noCollision", 0x0, "bit3"},
        {"BipedFlags", "limping2", 0x0, "bit5"},
        {"BipedNetwork", "baselineValid", 0x2, "bool8"},
        {"BipedNetwork", "baselineId", 0x3, "i8"},
        {"BipedNetwork", "messageId", 0x4, "i8"},
        {"BipedNetwork", "updateBaseline", 0x8, "proxy"},
        {"BipedNetwork", "deltaValid", 0x18, "bool8"},
        {"BipedNetwork", "updateDelta", 0x1C, "proxy"},
        {"BipedNetworkDelta", "bodyVitality", 0x4, "f32"},
        {"BipedNetworkDelta", "shieldVitality", 0x8, "f32"},
        {"BipedNetworkDelta", "shieldStunTicksGreaterThanZero", 0xC, "bool8"},
        {"VehicleObject", "vehicleFlags", 0x4CC, "proxy"},
        {"VehicleObject", "speed", 0x4D4, "f32"},
        {"VehicleObject", "slide", 0x4D8, "f32"},
        {"VehicleObject", "tirePosition", 0x4E0, "f32"},
        {"VehicleObject", "threadPositionRight", 0x4E8, "f32"},
        {"VehicleObject", "hover", 0x4EC, "f32"},
        {"VehicleObject", "thrust", 0x4F0, "f32"},
        {"VehicleObject", "hoverPosition", 0x4FC, "proxy"},
        {"VehicleObject", "unknownVehicle4", 0x514, "proxy"},
        {"VehicleObject", "unknownVehicle5", 0x520, "i32"},
        {"VehicleObject", "network", 0x524, "proxy"},
        {"VehicleFlags", "vehicleUnknown0", 0x0, "bit0"},
        {"VehicleFlags", "crouched", 0x0, "bit2"},
        {"VehicleFlags", "unknownVehicle1", 0x0, "bit4"},
        {"VehicleNetwork", "timeValid", 0x0, "bool8"},
        {"VehicleNetwork", "baselineValid", 0x1, "bool8"},
        {"VehicleNetwork", "baselineId", 0x2, "i8"},
        {"VehicleNetwork", "messageId", 0x3, "i8"},
        {"VehicleNetwork", "updateBaseline", 0x4, "proxy"},
        {"VehicleNetwork", "deltaValid", 0x44, "bool8"},
        {"VehicleNetwork", "updateDelta", 0x48, "proxy"},
        {"VehicleNetwork", "lastMovedAtTick", 0x88, "u32"},
        {"VehicleNetwork", "scenarioRespawnId", 0x8C, "i16"},
        {"VehicleNetwork", "respawnPosition", 0x90, "proxy"},
        {"VehicleNetworkData", "_unknown1", 0x0, "bool8"},
        {"VehicleNetworkData", "_unknown2", 0x4, "proxy"},
        {"VehicleNetworkData", "_unknown5", 0x28, "proxy"},
        {"VehicleNetworkData", "_unknown6", 0x34, "proxy"},

        {"ItemObject", "flags", 0x1F4, "u32"},
        {"ItemObject", "ticksUntilDetonation", 0x1F8, "i16"},
        {"ItemObject", "bspCollisionSurfaceId", 0x1FA, "i16"},
        {"ItemObject", "bspCollisionReferenceId", 0x1FC, "i16"},
        {"ItemObject", "droppedByUnit", 0x200, "handle"},
        {"ItemObject", "lastUpdateTick", 0x204, "i32"},
        {"ItemObject", "objectCollisionObject", 0x208, "handle"},
        {"ItemObject", "objectCollisionObjectPosition", 0x20C, "proxy"},
        {"ItemObject", "unknownCollisionPosition", 0x218, "proxy"},
        {"ItemObject", "unknownCollisionAngle", 0x224, "proxy"},
        {"GarbageObject", "ticksUntilGarbageCollection", 0x22C, "u16"},
        {"WeaponObject", "flags", 0x22C, "u32"},
        {"WeaponObject", "ownerUnitFlags", 0x230, "u16"},
        {"WeaponObject", "primaryTrigger", 0x234, "f32"},
        {"WeaponObject", "weaponState", 0x238, "enum8", 10, "put_away"},
        {"WeaponObject", "readyTicks", 0x23A, "i16"},
        {"WeaponObject", "heat", 0x23C, "f32"},
        {"WeaponObject", "age", 0x240, "f32"},
        {"WeaponObject", "illuminationFraction", 0x244, "f32"},
        {"WeaponObject", "integratedLightPower", 0x248, "f32"},
        {"WeaponObject", "trackedObject", 0x250, "handle"},
        {"WeaponObject", "altShotsLoaded", 0x25C, "i16"},
        {"WeaponObject", "lastTriggerFireTick", 0x2D0, "u32"},
        {"WeaponObject", "reloadStartingPoint", 0x2D4, "proxy"},
        {"WeaponObject", "network", 0x2E0, "proxy"},
        {"WeaponTrigger", "idleTime", 0x0, "i8"},
        {"WeaponTrigger", "state", 0x1, "enum8", 9, "ready"},
        {"WeaponTrigger", "triggerTime", 0x2, "u16"},
        {"WeaponTrigger", "notFiring", 0x4, "u32"},
        {"WeaponTrigger", "autoReload", 0x8, "u32"},
        {"WeaponTrigger", "roundsSinceLastTracer", 0xE, "u16"},
        {"WeaponTrigger", "rateOfFire", 0x10, "f32"},
        {"WeaponTrigger", "ejectionPortRecoveryTime", 0x14, "f32"},
        {"WeaponTrigger", "illuminationRecoveryTime", 0x18, "f32"},
        {"WeaponTrigger", "projectileErrorRelated", 0x1C, "f32"},
        {"WeaponTrigger", "charingEffect", 0x20, "handle"},
        {"WeaponTrigger", "networkDelayTicks", 0x24, "i8"},
        {"WeaponMagazine", "state", 0x0, "enum16", 3, "chambering"},
        {"WeaponMagazine", "reloadTicksRemaining", 0x2, "u16"},
        {"WeaponMagazine", "reloadTicks", 0x4, "u16"},
        {"WeaponMagazine", "roundsUnloaded", 0x6, "i16"},
        {"WeaponMagazine", "roundsLoaded", 0x8, "i16"},
        {"WeaponMagazine", "roundsLeftToRecharge", 0xA, "i16"},
        {"WeaponMagazine", "unknown", 0xC, "i16"},
        {"WeaponMagazine", "unknown2", 0xE, "i16"},
        {"WeaponReloadStartData", "totalRounds", 0x0, "i16[2]"},
        {"WeaponReloadStartData", "loadedRounds", 0x4, "i16[2]"},
        {"WeaponNetwork", "baselineValid", 0x0, "bool8"},
        {"WeaponNetwork", "baselineIndex", 0x1, "i8"},
        {"WeaponNetwork", "messageIndex", 0x2, "i8"},
        {"WeaponNetwork", "updateBaseline", 0x4, "proxy"},
        {"WeaponNetwork", "deltaValid", 0x30, "bool8"},
        {"WeaponNetwork", "updateDelta", 0x34, "proxy"},
        {"WeaponNetworkData", "position", 0x0, "proxy"},
        {"WeaponNetworkData", "transitionalVelocity", 0xC, "proxy"},
        {"WeaponNetworkData", "angularVelocity", 0x18, "proxy"},
        {"WeaponNetworkData", "magazineRoundsTotal", 0x24, "i16[2]"},
        {"WeaponNetworkData", "age", 0x28, "f32"},
        {"EquipmentObject", "network", 0x244, "proxy"},
        {"EquipmentNetwork", "baselineValid", 0x0, "bool8"},
        {"EquipmentNetwork", "baselineIndex", 0x1, "i8"},
        {"EquipmentNetwork", "messageIndex", 0x2, "i8"},
        {"EquipmentNetwork", "updateBaseline", 0x4, "proxy"},
        {"EquipmentNetwork", "deltaValid", 0x28, "bool8"},
        {"EquipmentNetwork", "updateDelta", 0x2C, "proxy"},
        {"EquipmentNetworkData", "position", 0x0, "proxy"},
        {"EquipmentNetworkData", "transitionalVelocity", 0xC, "proxy"},
        {"EquipmentNetworkData", "angularVelocity", 0x18, "proxy"},
        {"ProjectileObject", "projectileFlags", 0x22C, "proxy"},
        {"ProjectileObject", "actionEnum", 0x230, "i16"},
        {"ProjectileObject", "materialId", 0x232, "i16"},
        {"ProjectileObject", "sourceUnit", 0x234, "handle"},
        {"ProjectileObject", "targetObject", 0x238, "handle"},
        {"ProjectileObject", "contrailAttachmentBlockId", 0x23C, "i32"},
        {"ProjectileObject", "timeRemaining", 0x240, "f32"},
        {"ProjectileObject", "armingRate", 0x244, "f32"},
        {"ProjectileObject", "unknownProjFloat2", 0x24C, "f32"},
        {"ProjectileObject", "distanceTravelled", 0x250, "f32"},
        {"ProjectileObject", "transitionalVelocity", 0x254, "proxy"},
        {"ProjectileObject", "waterDamageUpperBound", 0x260, "f32"},
        {"ProjectileObject", "angularVelocity", 0x264, "proxy"},
        {"ProjectileObject", "unknownEuler", 0x270, "proxy"},
        {"ProjectileObject", "network", 0x278, "proxy"},
        {"ProjectileObjectFlags", "tracer", 0x0, "bit0"},
        {"ProjectileObjectFlags", "projectileUnknownBit", 0x0, "bit1"},
        {"ProjectileObjectFlags", "attached", 0x0, "bit2"},
        {"ProjectileNetwork", "unknown", 0x0, "bool8"},
        {"ProjectileNetwork", "baselineValid", 0x1, "bool8"},
        {"ProjectileNetwork", "baselineIndex", 0x2, "i8"},
        {"ProjectileNetwork", "messageIndex", 0x3, "i8"},
        {"ProjectileNetwork", "updateBaseline", 0x4, "proxy"},
        {"ProjectileNetwork", "deltaValid", 0x1C, "bool8"},
        {"ProjectileNetwork", "updateDelta", 0x20, "proxy"},
        {"ProjectileNetworkData", "position", 0x0, "proxy"},
        {"ProjectileNetworkData", "transitionalVelocity", 0xC, "proxy"},

        {"UnitAnimationData", "flags", 0x0, "proxy"},
        {"UnitAnimationData", "unknownSomeAnimationIndexMaybe", 0x2, "i16"},
        {"UnitAnimationData", "unknownSomeAnimationIndex", 0x4, "i16"},
        {"UnitAnimationData", "seatIndex", 0x8, "u8"},
        {"UnitAnimationData", "seatWeaponIndex", 0x9, "u8"},
        {"UnitAnimationData", "weaponTypeIndex", 0xA, "u8"},
        {"UnitAnimationData", "state", 0xB, "enum8", 47, "yelo_transforming"},
        {"UnitAnimationData", "replacementState", 0xC, "enum8", 8, "throw_grenade"},
        {"UnitAnimationData", "overlayState", 0xD, "enum8", 6, "chamber2"},
        {"UnitAnimationData", "desiredState", 0xE, "enum8", 23, "unknown23"},
        {"UnitAnimationData", "baseSeat", 0xF, "enum8", 5, "flaming"},
        {"UnitAnimationData", "emotion", 0x10, "i8"},
        {"UnitAnimationData", "replacementAnimation", 0x12, "proxy"},
        {"UnitAnimationData", "overlayStateAnimation", 0x16, "proxy"},
        {"UnitAnimationData", "weaponIk", 0x1A, "proxy"},
        {"UnitAnimationData", "updateLook", 0x1E, "bool8"},
        {"UnitAnimationData", "updateAim", 0x1F, "bool8"},
        {"UnitAnimationData", "lookingBounds", 0x20, "proxy"},
        {"UnitAnimationData", "aimingBounds", 0x30, "proxy"},
        {"UnitAnimationFlags", "animationBit0Unknown", 0x0, "bit0"},
        {"UnitAnimationFlags", "animationBit2Unknown", 0x0, "bit2"},
        {"UnitAnimationFlags", "animationBit3Unknown", 0x0, "bit3"},
        {"UnitAnimationStateData", "animationIndex", 0x0, "i16"},
        {"UnitAnimationStateData", "frameIndex", 0x2, "i16"},
        {"UnitSpeechData", "current", 0x0, "proxy"},
        {"UnitSpeechData", "next", 0x30, "proxy"},
        {"UnitSpeechData", "unknown0", 0x60, "i16"},
        {"UnitSpeechData", "unknown2", 0x64, "i16"},
        {"UnitSpeechData", "unknown3", 0x66, "i16"},
        {"UnitSpeechData", "unknown4", 0x68, "i32"},
        {"UnitSpeechData", "unknown6", 0x6C, "bool8"},
        {"UnitSpeechData", "unknown7", 0x6D, "bool8"},
        {"UnitSpeechData", "unknown8", 0x6E, "bool8"},
        {"UnitSpeechData", "unknown9", 0x70, "i16"},
        {"UnitSpeechData", "unknown11", 0x74, "i16"},
        {"UnitSpeechData", "unknown12", 0x76, "i16"},
        {"UnitSpeechData", "unknown13", 0x78, "i32"},
        {"UnitSpeech", "priority", 0x0, "enum16", 10, "death"},
        {"UnitSpeech", "screamType", 0x2, "enum16", 5, "ressurection"},
        {"UnitSpeech", "soundTag", 0x4, "handle"},
        {"UnitSpeech", "ticks", 0x8, "u16"},
        {"UnitSpeech", "unknown2", 0xA, "i16"},
        {"UnitSpeech", "unknown", 0xC, "i32"},
        {"UnitSpeech", "aiCommunicationInfo", 0x10, "proxy"},
        {"AiCommunicationPacket", "type", 0x6, "enum16", 38, "vehicle_woohoo"},
        {"AiCommunicationPacket", "type", 0x6, "enum16", 39, "vehicle_scared"},
        {"AiCommunicationPacket", "broken", 0x1C, "bool8"},
        {"UnitControlData", "animationState", 0x0, "i8"},
        {"UnitControlData", "aimingSpeed", 0x1, "i8"},
        {"UnitControlData", "controlFlags", 0x2, "proxy"},
        {"UnitControlData", "weaponIndex", 0x4, "i16"},
        {"UnitControlData", "grenadeIndex", 0x6, "i16"},
        {"UnitControlData", "zoomIndex", 0x8, "i16"},
        {"UnitControlData", "throttle", 0xC, "proxy"},
        {"UnitControlData", "primaryTrigger", 0x18, "f32"},
        {"UnitControlData", "facingVector", 0x1C, "proxy"},
        {"UnitControlData", "aimingVector", 0x28, "proxy"},
        {"UnitControlData", "lookingVector", 0x34, "proxy"},
        {"UnitControlFlags", "crouch", 0x0, "bit0"},
        {"UnitControlFlags", "light", 0x0, "bit4"},
        {"UnitControlFlags", "melee", 0x0, "bit7"},
        {"UnitControlFlags", "lookDontTurn", 0x1, "bit0"},
        {"UnitControlFlags", "primaryTrigger", 0x1, "bit3"},
        {"UnitControlFlags", "exchangeWeapon", 0x1, "bit6"},
    });
}

} // namespace
