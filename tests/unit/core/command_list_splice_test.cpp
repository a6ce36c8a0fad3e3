// The splice of the game's command list, against a miniature of the game's operands: a count and
// the list's address at three places, as the game's code holds them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/module.hpp>

#include "command_test_support.hpp"
#include "core/console_command_list.hpp"

namespace Vornelt {
namespace {

using VorneltTest::CommandRegistryTest;

Engine::HscFunctionEntry game_entries[2] = {{0, 0, "echo", {}, "Prints.", "<text>", 0, 0},
                                            {0, 0, "quit", {}, "Quits.", nullptr, 0, 0}};
Engine::HscFunctionEntry *game_list[2] = {&game_entries[0], &game_entries[1]};

/// The game's operands: the count and three copies of the list's address, unaligned as in code.
struct GameOperands {
    alignas(4) std::byte code[24] = {};
    static constexpr std::size_t count_at = 1;
    static constexpr std::size_t addresses_at[] = {7, 12, 18};

    GameOperands(std::size_t count_width) {
        const std::uint32_t count = 2;
        std::memcpy(code + count_at, &count, count_width);
        for(std::size_t at : addresses_at) {
            const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(game_list));
            std::memcpy(code + at, &address, sizeof(address));
        }
    }

    std::uint32_t count(std::size_t width) const {
        std::uint32_t value = 0;
        std::memcpy(&value, code + count_at, width);
        return value;
    }

    std::vector<Engine::HscFunctionEntry *const *> addresses() const {
        std::vector<Engine::HscFunctionEntry *const *> lists;
        for(std::size_t at : addresses_at) {
            std::uint32_t value;
            std::memcpy(&value, code + at, sizeof(value));
            lists.push_back(reinterpret_cast<Engine::HscFunctionEntry *const *>(static_cast<std::uintptr_t>(value)));
        }
        return lists;
    }

    std::vector<std::byte *> address_locations() {
        return {code + addresses_at[0], code + addresses_at[1], code + addresses_at[2]};
    }
};

bool no_op(int, const char **) {
    return true;
}

class CommandListSpliceTest : public CommandRegistryTest {};

TEST_F(CommandListSpliceTest, TheCopyHoldsTheGamesEntriesThenOneForEachCommand) {
    for(std::size_t width : {2U, 4U}) {
        for(std::size_t registered : {0U, 2U}) {
            SCOPED_TRACE("count of " + std::to_string(width) + " bytes, " + std::to_string(registered) + " commands");
            commands.clear();
            if(registered == 2) {
                Command("version", "vornelt", "Prints the version", std::nullopt, no_op, false, 0, 0, true, false)
                    .register_command_impl(get_vornelt_module());
                Command("toggle", "debug", "Toggles", "[enable: boolean]", no_op, true, 0, 1, true, false)
                    .register_command_impl(get_vornelt_module());
            }
            GameOperands game(width);
            CommandListSplice splice;
            splice.set_locations(game.code + GameOperands::count_at, width, game.address_locations());

            splice.splice();
            ASSERT_EQ(game.count(width), 2 + registered);
            const auto lists = game.addresses();
            for(auto *list : lists) {
                EXPECT_EQ(list, splice.list_copy().data());
            }
            EXPECT_NE(lists[0], game_list) << "a copy, even with nothing to add";
            EXPECT_EQ(lists[0][0], &game_entries[0]);
            EXPECT_EQ(lists[0][1], &game_entries[1]);
            for(std::size_t i = 0; i < registered; ++i) {
                const Engine::HscFunctionEntry &entry = *lists[0][2 + i];
                EXPECT_EQ(std::string(entry.name), *commands[i]->full_name);
                EXPECT_EQ(std::string(entry.help), commands[i]->help);
                EXPECT_EQ(entry.parameters == nullptr, !commands[i]->params);
                EXPECT_EQ(entry.return_type, 4);
                EXPECT_EQ(entry.game_field, 21);
            }

            // Spliced again without a restore (a cancelled line): the game's own values were kept.
            splice.splice();
            EXPECT_EQ(game.count(width), 2 + registered) << "never spliced twice";
            splice.restore();
            EXPECT_FALSE(splice.spliced());
            EXPECT_EQ(game.count(width), 2U);
            for(auto *list : game.addresses()) {
                EXPECT_EQ(list, game_list);
            }
            EXPECT_TRUE(splice.list_copy().empty());
            splice.restore(); // nothing spliced: nothing written
            EXPECT_EQ(game.count(width), 2U);
        }
    }
}

/// The game's operands in two pages of their own: the count and one address on the first, two addresses on
/// the second, which a test can take away (decommit) so that writes there fail.
class OperandPages {
public:
    OperandPages() {
        base_ = static_cast<std::byte *>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ));
        DWORD previous = 0;
        VirtualProtect(base_, 2 * page, PAGE_READWRITE, &previous);
        const std::uint32_t count = 2;
        std::memcpy(base_, &count, sizeof(count));
        for(std::byte *location : address_locations()) {
            const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(game_list));
            std::memcpy(location, &address, sizeof(address));
        }
        VirtualProtect(base_, 2 * page, PAGE_EXECUTE_READ, &previous);
    }
    ~OperandPages() { VirtualFree(base_, 0, MEM_RELEASE); }

    std::byte *count_location() const { return base_; }
    std::vector<std::byte *> address_locations() const { return {base_ + 8, base_ + page + 8, base_ + page + 16}; }
    void take_second_page_away() { VirtualFree(base_ + page, page, MEM_DECOMMIT); }
    void give_second_page_back() { VirtualAlloc(base_ + page, page, MEM_COMMIT, PAGE_EXECUTE_READ); }

    std::uint32_t count() const {
        std::uint32_t value;
        std::memcpy(&value, base_, sizeof(value));
        return value;
    }
    const void *first_address() const {
        std::uint32_t value;
        std::memcpy(&value, base_ + 8, sizeof(value));
        return reinterpret_cast<const void *>(static_cast<std::uintptr_t>(value));
    }

private:
    static constexpr std::size_t page = 0x1000;
    std::byte *base_ = nullptr;
};

TEST_F(CommandListSpliceTest, TabCompletionLogsWhatItCouldNotWriteAndTheGameKeepsAListItCanRead) {
    Command("version", "vornelt", "Prints the version", std::nullopt, no_op, false, 0, 0, true, false)
        .register_command_impl(get_vornelt_module());
    OperandPages game;
    CommandListSplice &splice = tab_completion_command_list();
    splice.set_locations(game.count_location(), sizeof(std::uint32_t), game.address_locations());
    const auto logged = [] {
        std::vector<std::string> lines;
        for(const auto &line : VorneltTest::console_lines) {
            if(line.text.find("tab completion") != std::string::npos) {
                lines.push_back(line.text.substr(0, line.text.find(": ") + 1));
            }
        }
        return lines;
    };

    // The splice cannot write all its addresses: logged, and what it wrote is put back where it can be. The
    // copy stays alive meanwhile, since a location it could not write back may still lead to it.
    game.take_second_page_away();
    splice_tab_completion_command_list();
    EXPECT_EQ(logged(), std::vector<std::string>{"[Vornelt] Could not add the commands to tab completion:"});
    EXPECT_EQ(game.count(), 2U);
    EXPECT_EQ(game.first_address(), game_list);
    EXPECT_TRUE(splice.spliced());
    game.give_second_page_back();

    // The next splice puts the game's values back first; a restore that cannot write is logged, and the
    // game's count is back before any address, so it never reads past the list it is led to.
    VorneltTest::console_lines.clear();
    splice_tab_completion_command_list();
    EXPECT_TRUE(logged().empty());
    ASSERT_EQ(game.count(), 3U);
    EXPECT_EQ(game.first_address(), splice.list_copy().data());
    game.take_second_page_away();
    restore_tab_completion_command_list();
    EXPECT_EQ(logged(), std::vector<std::string>{"[Vornelt] Could not restore the game's tab completion list:"});
    EXPECT_EQ(game.count(), 2U);
    EXPECT_TRUE(splice.spliced());
    game.give_second_page_back();
    restore_tab_completion_command_list();
    EXPECT_FALSE(splice.spliced());
    EXPECT_EQ(game.first_address(), game_list);
    splice.set_locations(nullptr, sizeof(std::uint32_t), {});
}

TEST_F(CommandListSpliceTest, WithoutLocationsNothingIsSpliced) {
    CommandListSplice splice;
    splice.splice();
    EXPECT_FALSE(splice.spliced());
    EXPECT_THROW(splice.set_locations(nullptr, 3, {}), std::invalid_argument);
}

} // namespace
} // namespace Vornelt
