// Seen from a plugin: this test links vornelt.dll, so the functions it hands to the framework are
// wrapped in std::function objects made in another module than the one that takes them apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <vornelt/memory/hook.hpp>
#include <vornelt/memory/signature.hpp>
#include <vornelt/module.hpp>

extern "C" {
extern std::uint16_t fixture_counter;
void fixture_count();
extern std::byte fixture_signature_code[];
}

namespace {

int before_calls = 0;
bool count_before() noexcept {
    ++before_calls;
    return before_calls > 1; // the second call skips the game's code
}

} // namespace

TEST(MemoryPlugin, APluginHooksAndFindsSignaturesThroughTheFramework) {
    ASSERT_EQ(Vornelt::get_module_from_address(reinterpret_cast<const void *>(&Vornelt::Memory::hook_function)),
              GetModuleHandleW(L"vornelt.dll"));
    using namespace Vornelt::Memory;
    const std::size_t framework_hooks = hooks.size(); // the framework's own, from its start-up
    Hook *hook = hook_function(reinterpret_cast<void *>(&fixture_count),
                               HookBeforeFunction{std::function<bool()>(count_before)});
    EXPECT_EQ(hooks.size(), framework_hooks + 1);
    fixture_count();
    fixture_count();
    EXPECT_EQ(before_calls, 2);
    EXPECT_EQ(fixture_counter, 1);
    hook->release();

    const std::int16_t pattern[] = {0xB8, 0x11, 0xDE, 0xC0, 0x5E, 0x8B, 0x0D};
    EXPECT_EQ(find_signature("plugin", pattern, 7, 0).data(), fixture_signature_code);
    EXPECT_EQ(find_signature("plugin", std::string("B811DEC05E"), 2).data(), fixture_signature_code + 2);
}
