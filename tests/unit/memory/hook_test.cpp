// Code caves and hooks, proven on the assembly fixtures of this test: patched functions really run.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <vornelt/memory/hook.hpp>

using namespace Vornelt::Memory;

extern "C" {
// Hooks are applied to small assembly functions, and each test looks at two things: the bytes in
// the cave and at the patched site, and what happens when the patched function is called. Expected
// bytes are put together from the Bytes helpers, with call and jump operands worked out from the
// real addresses. The functions called from a cave note their turn in trace, and the fixture
// variables show what the displaced code did. Hooks made through the library's functions collect
// in the global list hooks, which HookTest empties after each test, because an address still
// listed there is refused.
extern std::uint16_t fixture_counter;
extern std::uint32_t fixture_seen_ecx;
extern std::uint32_t fixture_seen_argument;
void fixture_count();
int fixture_registers(int value);
// Declared as an array so that the name itself is the address of the code at that label.
extern std::byte fixture_registers_site[];
void fixture_register_stub();
int fixture_original(int value);
int fixture_caller(int value);
extern std::byte fixture_caller_site[];
int fixture_jumper(int value);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Filled by the functions below in the order in which a cave calls them; SetUp empties it, as it
// outlives a single test.
std::vector<std::string> trace;

// Records the counter as well, which shows whether the displaced increment has run yet.
void before_void() noexcept {
    trace.push_back("before " + std::to_string(fixture_counter));
}
// A result of true makes the cave jump over the displaced code and the after function; false lets
// both run.
bool before_true() noexcept {
    trace.push_back("before");
    return true;
}
bool before_false() noexcept {
    trace.push_back("before");
    return false;
}
void after() noexcept {
    trace.push_back("after " + std::to_string(fixture_counter));
}

std::byte *code_of(void (*function)()) {
    return reinterpret_cast<std::byte *>(function);
}
// For functions with parameters or a result, such as int(int), which do not convert to void (*)().
template <typename Function>
std::byte *code_of(Function *function) {
    return reinterpret_cast<std::byte *>(function);
}

// Returns a copy, so bytes taken before a hook stay as they were when the code is patched later.
Bytes bytes_at(const void *address, std::size_t count) {
    Bytes bytes(count);
    std::memcpy(bytes.data(), address, count);
    return bytes;
}

/// The four bytes of a 32-bit value, lowest first.
Bytes le32(std::uint32_t value) {
    // 0x11223344 gives 44 33 22 11, the order in which x86 stores operands.
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}
// An absolute operand, as used by the instructions that store and compare the result byte.
Bytes address(const void *pointer) {
    return le32(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer)));
}
/// The operand of a relative call or jump whose instruction ends at `end` and leads to `target`.
Bytes relative(const void *end, const void *target) {
    // Unsigned subtraction wraps, which gives the two's complement operand for a target that lies
    // before the instruction: end 0x1005 and target 0x0F00 give 0xFFFFFEFB, which is -0x105.
    return le32(
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(target) - reinterpret_cast<std::uintptr_t>(end)));
}
// Lets the expected code be written as a sum of instructions; left is taken by value and serves as
// the result.
Bytes operator+(Bytes left, const Bytes &right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

/// Code of a test in a page of its own, never run: hooks patch it and their caves are read.
class CodeBuffer {
public:
    // Leaves the page readable and executable but not writable, like ordinary code, so a hook has
    // to change the protection before it can patch. The bytes must fit into the one page; the rest
    // of it holds 0xCC.
    explicit CodeBuffer(const Bytes &bytes) {
        data_ = static_cast<std::byte *>(VirtualAlloc(nullptr, 0x1000, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ));
        DWORD previous = 0;
        VirtualProtect(data_, 0x1000, PAGE_READWRITE, &previous);
        std::memset(data_, 0xCC, 0x1000);
        std::memcpy(data_, bytes.data(), bytes.size());
        VirtualProtect(data_, 0x1000, PAGE_EXECUTE_READ, &previous);
    }
    // MEM_RELEASE requires a size of 0 and frees the whole reservation. Hooks into the page must
    // be released before this, since a release writes to it.
    ~CodeBuffer() { VirtualFree(data_, 0, MEM_RELEASE); }
    std::byte *data() const { return data_; }

private:
    std::byte *data_;
};

/// The message of the exception of that type that `action` throws; "(nothing thrown)" when none.
template <typename Error>
std::string message_of(const std::function<void()> &action) {
    // Only Error and types derived from it are caught. Any other exception passes through and
    // fails the test, so a wrong type cannot be mistaken for a wrong message.
    try {
        action();
    }
    catch(const Error &error) {
        return error.what();
    }
    return "(nothing thrown)";
}

std::string runtime_error_of(const std::function<void()> &action) {
    return message_of<std::runtime_error>(action);
}

std::string invalid_argument_of(const std::function<void()> &action) {
    return message_of<std::invalid_argument>(action);
}

// Gives each test an empty trace and a zero counter, and undoes its hooks afterwards even when an
// assertion ended it early.
class HookTest : public testing::Test {
protected:
    void SetUp() override {
        trace.clear();
        fixture_counter = 0;
    }
    void TearDown() override {
        // The original bytes go back first, while the hooks still exist; only then is the list
        // emptied. Otherwise the fixtures, which all tests share, could stay patched.
        for(const auto &hook : hooks) {
            hook->release();
        }
        hooks.clear();
    }
};

} // namespace

TEST_F(HookTest, TheCaveAroundACallHasTheFortyTwoBytesOfTheLayout) {
    // The last argument asks for flags and registers to be saved around both calls. before_false
    // is used so that the displaced call really runs.
    Hook *hook = hook_function(fixture_caller_site, HookBeforeFunction{std::function<bool()>(before_false)},
                               std::function<void()>(after), true);
    const std::byte *cave = hook->cave().data();
    const std::byte *result = hook->result_byte();
    // The site now holds the jump; the call's target comes from the displaced bytes.
    std::int32_t call_operand = 0;
    // Skips the opcode 0xE8 and reads the four operand bytes after it.
    std::memcpy(&call_operand, hook->displaced_bytes().data() + 1, 4);
    // A relative operand counts from the end of the five-byte call at its original place, not from
    // its copy in the cave.
    const std::byte *target = fixture_caller_site + 5 + call_operand;

    // Flags and registers are pushed, the before function is called and its result in al is
    // stored; this must come before the registers are popped, which overwrites al. A stored 1 then
    // jumps 14 bytes ahead, from offset 23 to 37: over the 5-byte displaced call and the 9 bytes
    // of the after call with its saving and restoring. The jump back at 37 ends at 42. The offsets
    // given to relative() are the ends of the calls and of that jump.
    const Bytes expected = Bytes{0x9C, 0x60, 0xE8} + relative(cave + 7, code_of(before_false)) + Bytes{0xA2} +
                           address(result) + Bytes{0x61, 0x9D} + Bytes{0x80, 0x3D} + address(result) + Bytes{0x01} +
                           Bytes{0x74, 14} + Bytes{0xE8} + relative(cave + 28, target) + Bytes{0x9C, 0x60, 0xE8} +
                           relative(cave + 35, code_of(after)) + Bytes{0x61, 0x9D} + Bytes{0xE9} +
                           relative(cave + 42, fixture_caller_site + 5);
    ASSERT_EQ(hook->cave().size(), 42U);
    EXPECT_EQ(bytes_at(cave, 42), expected);
    EXPECT_EQ(bytes_at(fixture_caller_site, 5), Bytes{0xE9} + relative(fixture_caller_site + 5, cave));

    // The relocated call still reaches the game's function, between the two calls.
    EXPECT_EQ(fixture_caller(41), 42);
    // fixture_caller does not touch the counter, hence the 0.
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "after 0"}));
}

TEST_F(HookTest, TheBeforeAndAfterFunctionsRunAroundTheDisplacedCode) {
    // Seven bytes, which is what the hook displaces here: the jump takes five and the rest is
    // padded.
    const Bytes original = bytes_at(code_of(fixture_count), 7);
    hook_function(code_of(fixture_count), HookBeforeFunction{std::function<void()>(before_void)},
                  std::function<void()>(after));
    EXPECT_NE(bytes_at(code_of(fixture_count), 7), original);
    fixture_count();
    fixture_count();
    EXPECT_EQ(fixture_counter, 2);
    // The counter goes up between "before" and "after" of each call, so the displaced increment
    // runs exactly once and in the middle.
    EXPECT_EQ(trace, (std::vector<std::string>{"before 0", "after 1", "before 1", "after 2"}));
}

TEST_F(HookTest, ABeforeFunctionReturningTrueSkipsTheDisplacedCodeAndTheAfterFunction) {
    // Both forms of the cave are tried, since the distance of the skip depends on whether
    // registers are saved.
    for(bool save_registers : {true, false}) {
        SCOPED_TRACE(save_registers ? "registers saved" : "registers not saved");
        trace.clear();
        fixture_counter = 0;
        Hook *hook = hook_function(code_of(fixture_count), HookBeforeFunction{std::function<bool()>(before_true)},
                                   std::function<void()>(after), save_registers);
        // The skip covers the 7 displaced bytes and the after call: 9 bytes with saved registers, else 5.
        const std::size_t skip_offset = save_registers ? 22 : 18;
        // With saved registers the distance byte lies at 22, as in the 42-byte layout. Without
        // them the four one-byte pushes and pops around the before call are gone, so it lies at
        // 18. The distances are 7 + 9 = 16 and 7 + 5 = 12.
        EXPECT_EQ(static_cast<std::uint8_t>(hook->cave().data()[skip_offset]), save_registers ? 16 : 12);
        fixture_count();
        EXPECT_EQ(fixture_counter, 0);
        EXPECT_EQ(trace, (std::vector<std::string>{"before"}));
        // Release and clear are both needed before the same function is hooked again: the first
        // restores its bytes, the second takes its address off the list.
        hook->release();
        hooks.clear();

        trace.clear();
        hook_function(code_of(fixture_count), HookBeforeFunction{std::function<bool()>(before_false)},
                      std::function<void()>(after), save_registers);
        fixture_count();
        EXPECT_EQ(fixture_counter, 1);
        EXPECT_EQ(trace, (std::vector<std::string>{"before", "after 1"}));
        // The next round of the loop hooks this function once more, so it must start unpatched and
        // unlisted.
        hooks.back()->release();
        hooks.clear();
    }
}

TEST_F(HookTest, AHookWithNeitherFunctionRunsLikeTheGameCode) {
    Hook *hook = hook_function(code_of(fixture_count));
    const std::byte *cave = hook->cave().data();
    const Bytes displaced = bytes_at(hook->displaced_bytes().data(), 7);
    // The comparison of the result byte is there even without a before function. It takes 7 bytes
    // and the conditional jump 2, so the displaced bytes start at 9; 9 + 7 + 5 puts the end of the
    // jump back at 21.
    const Bytes expected = Bytes{0x80, 0x3D} + address(hook->result_byte()) + Bytes{0x01, 0x74, 0x07} + displaced +
                           Bytes{0xE9} + relative(cave + 21, code_of(fixture_count) + 7);
    EXPECT_EQ(bytes_at(cave, hook->cave().size()), expected);
    fixture_count();
    EXPECT_EQ(fixture_counter, 1);
}

TEST_F(HookTest, RegistersAreReadAndChangedThroughTheSavedFrame) {
    // The stub runs between the saving and the restoring of the registers, so a value it changes
    // in the saved frame is in the register when the displaced code runs.
    hook_function(fixture_registers_site, HookBeforeFunction{std::function<void()>(fixture_register_stub)});
    // With a hook that has no functions this fixture returns its argument, as a later test shows
    // with 3; the other 1000 comes from the stub.
    EXPECT_EQ(fixture_registers(7), 1007);
    EXPECT_EQ(fixture_seen_ecx, 7U);
    EXPECT_EQ(fixture_seen_argument, 7U);
}

namespace {
// Set by override_function and needed before the override first runs, since that calls through it.
void *original_trampoline = nullptr;
int override_of_original(int value) {
    // Calling fixture_original here instead would run into the patch and come straight back to
    // this function, without end.
    return reinterpret_cast<int (*)(int)>(original_trampoline)(value) + 100;
}
int replacement_of_callee(int value) {
    return value * 3;
}
} // namespace

TEST_F(HookTest, AnOverrideTakesTheGameToItsFunctionAndTheTrampolineRunsTheOriginal) {
    ASSERT_EQ(fixture_original(5), 11);
    // The cast only fits int(int) into the std::function type that the hook takes. The argument
    // and the result still pass through, as the value 111 below shows.
    Hook *hook = override_function(code_of(fixture_original),
                                   std::function<void()>(reinterpret_cast<void (*)()>(override_of_original)),
                                   original_trampoline);
    // The first five bytes of the cave lead to the override; the displaced original code follows
    // them, and that is where a call of the original has to enter.
    EXPECT_EQ(original_trampoline, hook->cave().data() + 5);
    // The original gives 11 for 5, and the override adds 100.
    EXPECT_EQ(fixture_original(5), 111);
    hook->release();
    EXPECT_EQ(fixture_original(5), 11);
}

TEST_F(HookTest, ACallReplacementCallsTheNewFunctionUntilItIsReleased) {
    Hook *hook = replace_function_call(fixture_caller_site,
                                       std::function<void()>(reinterpret_cast<void (*)()>(replacement_of_callee)));
    const std::byte *cave = hook->cave().data();
    // Only the new call and the jump back: the replaced call is not kept in the cave, so the old
    // callee never runs while the hook is applied.
    const Bytes expected = Bytes{0xE8} + relative(cave + 5, code_of(replacement_of_callee)) + Bytes{0xE9} +
                           relative(cave + 10, fixture_caller_site + 5);
    EXPECT_EQ(bytes_at(cave, hook->cave().size()), expected);
    // 7 * 3 from the replacement; the original callee adds 1 and gives 8 after the release.
    EXPECT_EQ(fixture_caller(7), 21);
    hook->release();
    EXPECT_EQ(fixture_caller(7), 8);
    hook->hook();
    EXPECT_EQ(fixture_caller(7), 21);
}

TEST_F(HookTest, ARelocatedJumpStillReachesItsTarget) {
    hook_function(code_of(fixture_jumper), HookBeforeFunction{std::function<void()>(before_void)});
    // The operand of a relative jump is valid only at its own address, so the copy in the cave
    // needs a new one; a plain copy would land elsewhere and not return 42.
    EXPECT_EQ(fixture_jumper(40), 42);
    EXPECT_EQ(trace, (std::vector<std::string>{"before 0"}));
}

/// The protection of the page that holds `address`.
DWORD protection_at(const void *address) {
    MEMORY_BASIC_INFORMATION region{};
    VirtualQuery(address, &region, sizeof(region));
    return region.Protect;
}

TEST_F(HookTest, AReleasedHookPutsTheGameBytesBackAndCanBeAppliedAgain) {
    // One byte more than the seven displaced ones, so a write past their end would show as well.
    const Bytes original = bytes_at(code_of(fixture_count), 8);
    const DWORD code_protection = protection_at(code_of(fixture_count));
    // The later comparisons tell something only if the code is not writable to begin with; a
    // protection left writable after patching then differs from this one.
    ASSERT_EQ(code_protection, static_cast<DWORD>(PAGE_EXECUTE_READ));
    Hook *hook = hook_function(code_of(fixture_count), HookBeforeFunction{std::function<void()>(before_void)});
    EXPECT_EQ(protection_at(code_of(fixture_count)), code_protection) << "after the hook";
    // Kept to show that hooking again uses the same cave and does not build a new one.
    const std::byte *cave = hook->cave().data();
    hook->release();
    EXPECT_FALSE(hook->hooked());
    EXPECT_EQ(bytes_at(code_of(fixture_count), 8), original);
    EXPECT_EQ(protection_at(code_of(fixture_count)), code_protection) << "after the release";
    // Runs unhooked, so nothing is traced, but the counter goes to 1.
    fixture_count();
    EXPECT_TRUE(trace.empty());

    hook->hook();
    EXPECT_TRUE(hook->hooked());
    EXPECT_EQ(protection_at(code_of(fixture_count)), code_protection) << "after hooking again";
    EXPECT_EQ(hook->cave().data(), cave);
    fixture_count();
    // The 1 comes from the call made while the hook was released.
    EXPECT_EQ(trace, (std::vector<std::string>{"before 1"}));
}

TEST_F(HookTest, AnAddressAlreadyHookedOrInsideAHookedRangeIsRefused) {
    hook_function(fixture_registers_site);
    // Taken after the first hook, so that a refused attempt which still added an entry would be
    // noticed.
    const std::size_t count = hooks.size();
    // The same site; a position inside its 5 displaced bytes; and the function's start, whose own
    // displaced range (4 + 2 bytes) would cover the site.
    for(std::byte *address : {fixture_registers_site, fixture_registers_site + 2, code_of(fixture_registers)}) {
        EXPECT_EQ(runtime_error_of([&] { hook_function(address); }), "address already hooked");
        EXPECT_EQ(runtime_error_of([&] { replace_function_call(address, std::function<void()>(after)); }),
                  "address already hooked");
    }
    EXPECT_EQ(hooks.size(), count);
    // The first hook must have survived the refused attempts; it has no functions, so the argument
    // comes back unchanged.
    EXPECT_EQ(fixture_registers(3), 3);
}

TEST_F(HookTest, TheDisplacedInstructionsAreTakenWhole) {
    // Never called; only its address serves, as the target of the relocated call at the end.
    const std::byte target[1] = {};
    const struct {
        const char *name;
        Bytes code;
        std::size_t displaced;
    } cases[] = {
        {"mov ecx, [abs32]", Bytes{0x8B, 0x0D, 0x44, 0x33, 0x22, 0x11, 0xC3}, 6},
        {"a 2-byte and a 3-byte instruction", Bytes{0x8B, 0xC9, 0x83, 0xC4, 0x10, 0xC3}, 5},
        {"test eax, eax and a load", Bytes{0x85, 0xC0, 0xA1, 0x44, 0x33, 0x22, 0x11, 0xC3}, 7},
        {"a call through a table and two nops", Bytes{0xFF, 0x52, 0x10, 0x90, 0x90, 0xC3}, 5},
        {"pushes and pops", Bytes{0x50, 0x51, 0x52, 0x5A, 0x59, 0x58}, 5},
    };
    for(const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        CodeBuffer code(entry.code);
        Hook *hook = hook_function(code.data());
        EXPECT_EQ(hook->displaced_bytes().size(), entry.displaced);
        // The displaced bytes start at 9, behind the comparison and the conditional jump. None of
        // these instructions has a relative operand, so they must arrive unchanged.
        EXPECT_EQ(bytes_at(hook->cave().data() + 9, entry.displaced),
                  Bytes(entry.code.begin(), entry.code.begin() + static_cast<std::ptrdiff_t>(entry.displaced)));
        // The jump takes five bytes and nops fill up the last displaced instruction, so no half of
        // one is left behind. Seven displaced bytes give two nops, then the untouched 0xC3.
        const Bytes patched = Bytes{0xE9} + relative(code.data() + 5, hook->cave().data()) +
                              Bytes(entry.displaced - 5, 0x90) + Bytes{entry.code[entry.displaced]};
        EXPECT_EQ(bytes_at(code.data(), entry.displaced + 1), patched);
        // Must happen while the buffer of this round still exists; TearDown would come too late.
        hook->release();
        EXPECT_EQ(bytes_at(code.data(), entry.code.size()), entry.code);
        // The next buffer may be given the same address, which would be refused if it were still
        // listed.
        hooks.clear();
    }
    // A call moved into the cave still calls its target.
    CodeBuffer call(Bytes{0xE8} + relative(nullptr, nullptr));
    const Bytes operand = relative(call.data() + 5, target);
    DWORD previous = 0;
    // The constructor left the page without write access, and the operand is written here
    // directly, not through a hook.
    VirtualProtect(call.data(), 5, PAGE_EXECUTE_READWRITE, &previous);
    std::memcpy(call.data() + 1, operand.data(), 4);
    Hook *hook = hook_function(call.data());
    // The copy lies at 9 to 13 in the cave, so its new operand counts from 14 while the target
    // stays the same.
    EXPECT_EQ(bytes_at(hook->cave().data() + 9, 5), Bytes{0xE8} + relative(hook->cave().data() + 14, target));
    // TearDown runs after the local buffer has freed its page, so the bytes have to be restored
    // here.
    hook->release();
    EXPECT_EQ(bytes_at(call.data(), 5), Bytes{0xE8} + operand);
}

TEST_F(HookTest, AnInstructionTheDecoderRefusesLeavesTheGameCodeUnchanged) {
    // The first code is refused at its first instruction; the second begins with a nop that can be
    // moved, and is refused only after it.
    for(const Bytes &code_bytes : {Bytes{0xEB, 0x05, 0x90, 0x90, 0x90, 0x90}, Bytes{0x90, 0x0F, 0x84, 0, 0, 0, 0}}) {
        CodeBuffer code(code_bytes);
        const std::string refusal = runtime_error_of([&] { hook_function(code.data()); });
        EXPECT_TRUE(refusal.starts_with("Unable to build cave") || refusal == "Unsupported movzx instruction.")
            << refusal;
        // The cave is built before the site is patched, so a refusal on the way leaves the site as
        // it was.
        EXPECT_EQ(bytes_at(code.data(), code_bytes.size()), code_bytes);
        ASSERT_FALSE(hooks.empty());
        EXPECT_FALSE(hooks.back()->hooked());
        // The unapplied hook stays in the list.
        EXPECT_EQ(runtime_error_of([&] { hook_function(code.data()); }), "address already hooked");
        // Takes out the unapplied hook before the buffer that it points to is freed.
        hooks.clear();
    }
}

TEST_F(HookTest, FunctionsMustBeValidPlainFunctions) {
    CodeBuffer code(Bytes(16, 0x90));
    int captured = 0;
    // A lambda with a capture is an object with state, not a function with an address that a cave
    // could call.
    const std::function<void()> capturing = [&captured] { ++captured; };

    // Empty functions of hook_function are refused after the hook was made, as the list shows.
    const struct {
        std::optional<HookBeforeFunction> before;
        std::optional<std::function<void()>> after;
        const char *refusal;
        bool hook_left;
    } cases[] = {
        {HookBeforeFunction{std::function<void()>()}, std::nullopt, "function_before must be a valid function", true},
        {HookBeforeFunction{std::function<bool()>()}, std::nullopt, "function_before must be a valid function", true},
        {std::nullopt, std::function<void()>(), "function_after must be a valid function", true},
        {HookBeforeFunction{capturing}, std::nullopt, "function_before must be a plain function", false},
        {std::nullopt, capturing, "function_after must be a plain function", false},
    };
    for(const auto &entry : cases) {
        // Also tells the two kinds of refusal apart: an address still listed would give a
        // std::runtime_error, which invalid_argument_of does not catch.
        EXPECT_EQ(invalid_argument_of([&] { hook_function(code.data(), entry.before, entry.after); }), entry.refusal);
        // The check for a plain function comes before a hook is added to the list, the check for
        // an empty one after it.
        EXPECT_EQ(hooks.size(), entry.hook_left ? 1U : 0U) << entry.refusal;
        EXPECT_EQ(bytes_at(code.data(), 16), Bytes(16, 0x90));
        // Without this the hook left by one case would make the next fail as "address already
        // hooked".
        hooks.clear();
    }
    void *trampoline = nullptr;
    EXPECT_EQ(invalid_argument_of([&] { override_function(code.data(), {}, trampoline); }),
              "function must be a valid function");
    EXPECT_EQ(invalid_argument_of([&] { override_function(code.data(), capturing, trampoline); }),
              "function must be a plain function");
    EXPECT_EQ(invalid_argument_of([&] { replace_function_call(code.data(), {}); }),
              "function must be a valid function");
    EXPECT_EQ(invalid_argument_of([&] { replace_function_call(code.data(), capturing); }),
              "function must be a plain function");
    // Unlike hook_function, these two refuse an empty function before they add a hook.
    EXPECT_TRUE(hooks.empty());
}

TEST(Codecave, WritersStayWithinTheCaveAndItsLock) {
    Codecave cave(8);
    EXPECT_TRUE(cave.empty());
    EXPECT_EQ(runtime_error_of([&] { cave.top(); }), "Codecave is empty");

    // While locked, a plain write is dropped without an error and the size stays 0. The relative
    // write does throw, with the same message that top() gives for an empty cave.
    cave.lock();
    const std::byte nops[3] = {std::byte{0x90}, std::byte{0x90}, std::byte{0x90}};
    cave.write(nops);
    EXPECT_EQ(cave.size(), 0U);
    EXPECT_EQ(runtime_error_of([&] { cave.write_relative(0xE9, nullptr); }), "Codecave is empty");
    cave.unlock();

    cave.write(nops);
    cave.write_relative(0xE9, cave.data()); // 3 + 5 bytes: full
    EXPECT_EQ(cave.size(), 8U);
    // top() is the address of the last byte written, not of the next free one: offset 7 with 8
    // bytes in the cave.
    EXPECT_EQ(cave.top(), cave.data() + 7);
    EXPECT_EQ(runtime_error_of([&] { cave.write(nops); }), "Codecave is full");
    Codecave small(4);
    // The opcode and its operand need five bytes. The room for both is checked before either is
    // written, so the cave stays empty.
    EXPECT_EQ(runtime_error_of([&] { small.write_relative(0xE8, nullptr); }), "Codecave is full");
    EXPECT_EQ(small.size(), 0U); // no half instruction
}

TEST(Codecave, CavesLieInExecutableMemoryOfTheirOwn) {
    Codecave cave;
    EXPECT_EQ(cave.capacity(), 64U);
    MEMORY_BASIC_INFORMATION region{};
    ASSERT_EQ(VirtualQuery(cave.data(), &region, sizeof(region)), sizeof(region));
    // Writable as well as executable, because instructions are added after the cave has been made.
    EXPECT_EQ(region.Protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
    EXPECT_EQ(region.Type, static_cast<DWORD>(MEM_PRIVATE));
    // Not heap memory: the process heap does not own it.
    EXPECT_FALSE(HeapValidate(GetProcessHeap(), 0, cave.data()));
    // A new cave holds zeros over its whole default capacity.
    EXPECT_EQ(bytes_at(cave.data(), 64), Bytes(64, 0));
}

TEST_F(HookTest, AHookBuiltByHandIsAppliedOnlyWhenItsPartsFit) {
    CodeBuffer code(Bytes{0x90, 0x90, 0x90, 0xC3});
    Hook hook(code.data());
    // The first flag asks for the function's return value to be stored, and this hook was given no
    // result byte for it.
    EXPECT_EQ(runtime_error_of([&] { hook.write_function_call(code_of(after), true, true); }),
              "Hook has no result byte to store a result in");
    // Two displaced bytes before the refused return: a jump over them could not be taken back.
    EXPECT_THROW(hook.copy_instructions(code.data() + 1), std::runtime_error);
    EXPECT_EQ(hook.displaced_bytes().size(), 2U);
    // The jump needs five bytes and only two were saved, so hook() refuses before it writes
    // anything to the site.
    EXPECT_EQ(runtime_error_of([&] { hook.hook(); }), "Hook has fewer displaced bytes than its jump needs");
    EXPECT_FALSE(hook.hooked());
    EXPECT_EQ(bytes_at(code.data(), 4), (Bytes{0x90, 0x90, 0x90, 0xC3}));
}
