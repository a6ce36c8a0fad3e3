// The splice of the game's command list, against a miniature of the game's operands: a count and
// the list's address at three places, as the game's code holds them.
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

TEST_F(CommandListSpliceTest, WithoutLocationsNothingIsSpliced) {
    CommandListSplice splice;
    splice.splice();
    EXPECT_FALSE(splice.spliced());
    EXPECT_THROW(splice.set_locations(nullptr, 3, {}), std::invalid_argument);
}

} // namespace
} // namespace Vornelt
