// The command registry in the game's console, inside a stand-in game client: registered commands
// typed there, the game's unknown-command message, the server extension's loader, and the
// registry's entries in the game's help and tab completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/events.hpp>
#include <vornelt/memory/code_write.hpp>
#include <vornelt/memory/signature.hpp>
#include <vornelt/module.hpp>

#include "core/console_commands.hpp"
#include "engine/hsc_function_entry.hpp"
#include "engine/signature_access.hpp"
#include "game/mods.hpp"
#include "game_test_support.hpp"

// Runs console lines through the game and judges the framework by two kinds of evidence: the text
// a line adds to the transcript, and the bytes in the game's own code. Lines with registered
// commands pass through a console command event, during which the framework points the game's list
// operands at a longer copy of its command list and silences the unknown-command call. A listener
// at the lowest priority records that state mid-line, and the operands are read again afterwards
// to see that the game's own list is back. The tests share one running game, so each change to
// code, registry or listeners carries over unless the test undoes it.
extern "C" Vornelt::Engine::HscFunctionEntry *game_console_commands[3] asm("_game_console_commands");

namespace {

using namespace Vornelt;
using namespace Vornelt::Event;
using namespace VorneltTest;

// Must equal the length of the game's own array above. It is also the index of the first registry
// entry in a spliced list, as those follow the game's entries at 0 to 2.
constexpr std::uint32_t game_command_count = 3;
// The transcript writes a console line's colour before its text, so these prefixes tell an error,
// an ordinary line and a completion apart even when the words are the same.
const std::string unknown = "console a=1.00 r=1.00 g=0.25 b=0.25: Requested function ";
const std::string white = "console a=1.00 r=1.00 g=1.00 b=1.00: ";
const std::string completion = "console a=1.00 r=0.70 g=0.70 b=0.70: ";

// Returns null for a signature that was not found. The callers read through the result at once, so
// they depend on start-up having found each name they pass.
std::byte *location(const char *signature) {
    const Memory::Signature *found = Memory::get_signature(signature);
    return found != nullptr ? found->data() : nullptr;
}

/// What the game's code holds at its command list operands.
struct ListOperands {
    std::uint32_t lookup_count;
    std::vector<std::byte *> lookup_and_help_addresses;
    std::byte *tab_address;
    std::uint32_t tab_count;

    static ListOperands read() {
        ListOperands operands{};
        // The lookup code holds its count as a 16-bit operand. Reading four bytes here would mix
        // in the bytes that follow it, so it is read narrow and then widened.
        std::uint16_t count16;
        std::memcpy(&count16, location("find_console_command_entry_function_command_list_count"), sizeof(count16));
        operands.lookup_count = count16;
        for(const char *name :
            {"find_console_command_entry_function_command_list_address", "help_command_function_command_list_address_1",
             "help_command_function_command_list_address_2"}) {
            operands.lookup_and_help_addresses.push_back(Engine::read_address(location(name)));
        }
        operands.tab_address = Engine::read_address(location("command_list_address_custom_edition"));
        // The tab completion's count has no signature of its own: it is a 32-bit value that begins
        // five bytes after the start of the address operand.
        std::memcpy(&operands.tab_count, location("command_list_address_custom_edition") + 5, sizeof(std::uint32_t));
        return operands;
    }

    // True only when both counts are 3 and all four addresses point at the game's array, so a
    // restore that missed one operand makes it false.
    bool are_the_games() const {
        auto *game_list = reinterpret_cast<std::byte *>(game_console_commands);
        return lookup_count == game_command_count && tab_count == game_command_count && tab_address == game_list &&
               std::all_of(lookup_and_help_addresses.begin(), lookup_and_help_addresses.end(),
                           [&](std::byte *address) { return address == game_list; });
    }
};

/// What the game's entry lookup and help saw during a line, from a listener that runs after the
/// framework's own.
struct SeenEntry {
    Engine::HscFunctionEntry raw; // its pointers are good during the line only
    std::string name;
    std::string help;
    // Empty when the entry's pointer is null, which keeps "no parameters" distinct from an empty
    // text. A null help pointer, by contrast, is recorded as an empty string.
    std::optional<std::string> parameters;
};

struct SplicedView {
    ListOperands operands;
    std::vector<SeenEntry> entries;
    std::vector<std::string> names;
};

// Enters `line` and returns what the game's operands held during its "before" event, or nothing if
// no such event came. With `cancel` the event is cancelled once the view is taken; no "after"
// event follows then, so the list stays spliced when this returns.
std::optional<SplicedView> view_during(const char *line, bool cancel = false) {
    std::optional<SplicedView> view;
    const auto handle = EventHandler<ConsoleCommandEvent>::add_listener(
        [&](ConsoleCommandEvent &event) {
            if(event.time != EVENT_TIME_BEFORE) {
                return;
            }
            SplicedView seen{ListOperands::read(), {}, {}};
            // The operand holds the address of an array of entry pointers. The lookup's address
            // stands for the help command's two as well; TheGamesListShowsTheRegistryDuringALine
            // checks that they agree.
            auto *const *list =
                reinterpret_cast<Engine::HscFunctionEntry *const *>(seen.operands.lookup_and_help_addresses[0]);
            for(std::uint32_t i = 0; i < seen.operands.lookup_count; ++i) {
                const Engine::HscFunctionEntry &entry = *list[i];
                seen.entries.push_back(
                    {entry, entry.name, entry.help != nullptr ? entry.help : "",
                     entry.parameters != nullptr ? std::optional<std::string>(entry.parameters) : std::nullopt});
                seen.names.emplace_back(entry.name);
            }
            view = std::move(seen);
            if(cancel) {
                event.cancel();
            }
        },
        EVENT_PRIORITY_LOWEST);
    enter_console_line(line);
    // The listener refers to locals of this function, so it has to be gone before the function
    // returns.
    EventHandler<ConsoleCommandEvent>::remove_listener(handle);
    return view;
}

std::vector<std::string> registry_names() {
    std::vector<std::string> names;
    for(const auto &command : commands) {
        names.push_back(*command->full_name);
    }
    return names;
}

/// Each of `lines` is a whole line of `text`, in this order.
void expect_lines_in_order(const std::string &text, const std::vector<std::string> &lines) {
    std::size_t position = 0;
    for(const auto &line : lines) {
        // The search resumes at the start of the last match, and the added line break makes the
        // text match only at the end of a line. After a miss the position is npos, so every later
        // line is reported as missing too.
        position = text.find(line + "\n", position);
        EXPECT_NE(position, std::string::npos) << line << "\n" << text;
    }
}

class ConsoleGame : public testing::Test {
protected:
    static void SetUpTestSuite() { start_framework_in_game(); }

    /// The transcript lines that entering `line` added.
    static std::string printed_by(const char *line) {
        // The transcript only grows here, so its old length marks where this line's output begins.
        const std::size_t before = game_transcript().size();
        enter_console_line(line);
        return game_transcript().substr(before);
    }
};

TEST_F(ConsoleGame, RegisteredCommandsRunAndSilenceTheGamesMessageForTheirLineOnly) {
    const std::byte *print_call = location("console_unknown_command_message_print_call");
    // A copy, because `print_call` points at live code that changes during a line. Its 15 bytes
    // take in the five of the call and the ten after it.
    const std::vector<std::byte> game_bytes(print_call, print_call + 15);
    struct Case {
        const char *line;
        std::vector<std::string> printed; // in this order
        bool unknown_message;
    };
    // A registered command counts as known even when it fails, so too many arguments gives its own
    // error and not the game's message. Names are matched with their case, may stand in quotes,
    // and end where a # comment begins.
    const Case cases[] = {
        {"vornelt_version", {white + "Vornelt version 1.1.0-rc.1"}, false},
        {"frobnicate", {unknown + "\"frobnicate\" does not exist."}, true},
        {"vornelt_version 1", {white + "Command vornelt_version failed: too many arguments"}, false},
        {"VORNELT_VERSION", {unknown + "\"VORNELT_VERSION\" does not exist."}, true},
        {"\"vornelt_version\"", {white + "Vornelt version 1.1.0-rc.1"}, false},
        {"vornelt_version# a comment", {white + "Vornelt version 1.1.0-rc.1"}, false},
        {"echo after a command", {white + "after a command"}, false},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const std::string printed = printed_by(c.line);
        expect_lines_in_order(printed, c.printed);
        EXPECT_EQ(printed.find(unknown) != std::string::npos, c.unknown_message) << printed;
        // After the line the game's call is back, byte for byte, and so is the rest of its code.
        EXPECT_TRUE(std::equal(game_bytes.begin(), game_bytes.end(), print_call));
        EXPECT_FALSE(restore_unknown_command_message_print);
    }
}

TEST_F(ConsoleGame, ACancelledLineStillRunsItsCommandAndTheNextLineRestoresTheMessage) {
    const std::byte *print_call = location("console_unknown_command_message_print_call");
    // At the highest priority this cancels the event before the framework's listener sees it, and
    // the command is still expected to run.
    const auto canceller = EventHandler<ConsoleCommandEvent>::add_listener(
        [](ConsoleCommandEvent &event) {
            if(event.time == EVENT_TIME_BEFORE && event.args.command == "vornelt_version") {
                event.cancel();
            }
        },
        EVENT_PRIORITY_HIGHEST);
    const std::string printed = printed_by("vornelt_version");
    EventHandler<ConsoleCommandEvent>::remove_listener(canceller);
    EXPECT_NE(printed.find(white + "Vornelt version 1.1.0-rc.1"), std::string::npos) << printed;
    // No "after" came: the call stays silenced until the next console command event.
    EXPECT_TRUE(restore_unknown_command_message_print);
    // 0x90 is the x86 no-operation instruction; 0xE8, expected further down, is the opcode of a
    // near call.
    EXPECT_EQ(print_call[0], std::byte{0x90});
    // Meanwhile another mod changes the code after the call (xor al, al in its other encoding): the restore
    // puts back the five bytes of the call, and only those.
    std::byte *const after_call = location("console_unknown_command_message_print_call") + 8;
    ASSERT_EQ(after_call[0], std::byte{0x32});
    const std::uint16_t other_encoding[] = {0x30};
    Memory::write_code(after_call, other_encoding, 1);
    // The restore happens in this line's own event, before the game reports the unknown name, so
    // the message already appears for this line.
    EXPECT_NE(printed_by("frobnicate").find(unknown + "\"frobnicate\" does not exist."), std::string::npos);
    EXPECT_EQ(print_call[0], std::byte{0xE8});
    EXPECT_EQ(after_call[0], std::byte{0x30}) << "the other mod's byte stays";
    // Puts the game's byte back, so that later tests meet its original code.
    const std::uint16_t game_encoding[] = {0x32};
    Memory::write_code(after_call, game_encoding, 1);
}

TEST_F(ConsoleGame, TheGamesListShowsTheRegistryDuringALine) {
    const auto view = view_during("help echo");
    ASSERT_TRUE(view.has_value());
    const std::vector<std::string> registry = registry_names();
    ASSERT_EQ(view->operands.lookup_count, game_command_count + registry.size());
    for(std::byte *address : view->operands.lookup_and_help_addresses) {
        EXPECT_EQ(address, view->operands.lookup_and_help_addresses[0]) << "all three uses see the copy";
    }
    EXPECT_EQ(std::vector<std::string>(view->names.begin(), view->names.begin() + game_command_count),
              (std::vector<std::string>{"echo", "help", "quit"}))
        << "the game's own commands first";
    EXPECT_EQ(std::vector<std::string>(view->names.begin() + game_command_count, view->names.end()), registry);

    for(std::size_t i = game_command_count; i < view->entries.size(); ++i) {
        const SeenEntry &entry = view->entries[i];
        // Registry entries keep the registry's order after the game's three: entry 3 is command 0,
        // entry 4 is command 1.
        const Command &command = *commands[i - game_command_count];
        SCOPED_TRACE(view->names[i]);
        EXPECT_EQ(entry.raw.return_type, 4);
        EXPECT_EQ(entry.raw.game_field, 21);
        EXPECT_EQ(entry.help, command.help);
        EXPECT_EQ(entry.parameters, command.params); // none for vornelt_version
        // The entry is read byte by byte because these offsets must be zero whichever field or gap
        // they fall in. It is the copy taken during the line, so it can still be read now.
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(&entry.raw);
        for(std::size_t offset : {2U, 3U, 8U, 9U, 10U, 11U, 12U, 13U, 14U, 15U, 26U, 27U}) {
            EXPECT_EQ(bytes[offset], 0) << "offset " << offset;
        }
    }
    EXPECT_TRUE(ListOperands::read().are_the_games()) << "the game's count and address are back after the line";
}

TEST_F(ConsoleGame, HelpListsTheFrameworksCommandsWithTheirTexts) {
    struct Case {
        const char *line;
        std::vector<std::string> printed;
    };
    // The parameters follow the name inside the brackets, and a command without them shows its
    // name alone. Help finds a command by its full name only, so "version" is unknown.
    const Case cases[] = {
        {"help vornelt_version", {white + "(vornelt_version)", white + "Prints the current version of Vornelt"}},
        {"help vornelt_debug_tick_event",
         {white + "(vornelt_debug_tick_event [enable: boolean])", white + "Sets whenever to log tick event."}},
        {"help echo", {white + "(echo <text>)", white + "Prints a line in the console."}},
        {"help version", {unknown + "\"version\" does not exist."}},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const std::string printed = printed_by(c.line);
        expect_lines_in_order(printed, c.printed);
    }
}

TEST_F(ConsoleGame, ALineCancelledBeforeLeavesTheListSplicedOnceUntilTheNextLine) {
    const auto cancelled = view_during("help echo", true);
    ASSERT_TRUE(cancelled.has_value());
    // Taken before the extra command is registered, so it serves below both as the usual length
    // and as the index of that command's entry.
    const std::size_t spliced_count = game_command_count + commands.size();
    EXPECT_EQ(ListOperands::read().lookup_count, spliced_count) << "no \"after\": still spliced";

    // A command removed from the registry meanwhile: the game's copy keeps its own texts.
    Command long_name(
        "a_command_whose_name_is_far_longer_than_short_texts", "test",
        "A help text long enough to be "
        "kept on the heap",
        std::nullopt, [](int, const char **) { return true; }, false, 0, 0, true, false);
    // Adds the command at the end of the registry under its full name, with "vornelt_" in front.
    // The next line's list is therefore one entry longer; a second splice on top of the first
    // would have added the whole registry again.
    long_name.register_command_impl(get_vornelt_module());
    const auto during = view_during("help echo", true);
    ASSERT_TRUE(during.has_value());
    ASSERT_EQ(during->operands.lookup_count, spliced_count + 1) << "restored before spliced again, never twice";
    // Removes the command just registered, which also leaves the registry as the other tests
    // expect it.
    commands.pop_back();
    std::vector<std::string> reuse(64, std::string(80, 'x')); // the freed texts' memory, taken again
    // Read from the live operand and not from `during`, whose strings are copies made before the
    // removal and would prove nothing about the game's list.
    const auto *list = reinterpret_cast<Engine::HscFunctionEntry *const *>(
        Engine::read_address(location("help_command_function_command_list_address_1")));
    EXPECT_STREQ(list[spliced_count]->name, "vornelt_a_command_whose_name_is_far_longer_than_short_texts");
    EXPECT_STREQ(list[spliced_count]->help, "A help text long enough to be kept on the heap");

    // Not cancelled this time, so the "after" event comes: the line first drops the old splice,
    // shows the shorter registry, and then gives the game its own list back.
    const auto next = view_during("help echo");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->operands.lookup_count, spliced_count);
    EXPECT_TRUE(ListOperands::read().are_the_games());
}

TEST_F(ConsoleGame, TabCompletionOffersFullNames) {
    struct Case {
        const char *typed;
        std::vector<std::string> offered;
    };
    // Completion ignores case, unlike running a command, and offers the registered spelling. It
    // matches from the start of the name, so "version" does not offer vornelt_version.
    const Case cases[] = {
        {"vornelt_v", {"vornelt_version"}},
        {"VORNELT_DEBUG_T", {"vornelt_debug_tick_event"}},
        {"version", {}},
        {"e", {"echo"}},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::size_t before = game_transcript().size();
        press_tab(c.typed);
        const std::string printed = game_transcript().substr(before);
        // Counting the offers catches extra ones, which the search for each expected name would
        // miss.
        EXPECT_EQ(occurrences(printed, completion), c.offered.size()) << printed;
        for(const auto &name : c.offered) {
            EXPECT_NE(printed.find(completion + name + "\n"), std::string::npos) << name << "\n" << printed;
        }
        EXPECT_TRUE(ListOperands::read().are_the_games()) << "the game's list is back after the completion";
    }
}

TEST_F(ConsoleGame, TheZelkLoaderIsSteppedAroundForRegisteredCommandsOnly) {
    // The loader is not taken out again, so a test that runs after this one in the same process
    // finds it in place.
    Standin::install_zelk_loader(); // the server extension patches the game after start-up
    EXPECT_NE(printed_by("echo one").find("zelk loader: echo one"), std::string::npos);
    // Running the game's own echo through the loader must not set this. It becomes non-null once a
    // registered command runs with the loader installed, as checked below.
    EXPECT_EQ(unknown_command_zelk_hook_override_return, nullptr) << "no registered command ran yet";
    const std::string version = printed_by("vornelt_version");
    EXPECT_NE(version.find("Vornelt version"), std::string::npos) << version;
    EXPECT_EQ(version.find("zelk loader"), std::string::npos) << version;
    EXPECT_NE(unknown_command_zelk_hook_override_return, nullptr);
    EXPECT_NE(printed_by("frobnicate").find("zelk loader: frobnicate"), std::string::npos);
    // A second run, after an unknown command has gone through the loader, shows that the step
    // around it works repeatedly and not just the first time.
    const std::string again = printed_by("vornelt_version");
    EXPECT_EQ(again.find("zelk loader"), std::string::npos) << again;
    const std::string echoed = printed_by("echo two");
    EXPECT_NE(echoed.find("zelk loader: echo two"), std::string::npos) << echoed;
    EXPECT_NE(echoed.find(white + "two"), std::string::npos) << "the game's own instructions ran:\n" << echoed;
}

} // namespace
