// Tag importing in the stand-in client with the real vornelt.dll: a DLL plugin asks for a tag of one map
// and every tag of another at the map load, the game loads its map, and the imported tags are found and
// their bitmap and sound data read from the other files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

TEST(TagImportingInTheGame, APluginsRequestsAtTheMapLoadBringTagsOfOtherMaps) {
    const auto game = fresh_test_directory();
    // Copying a file creates no directories, so the plugin's directory is made before the DLL goes
    // into it.
    fs::create_directories(game / "vornelt" / "plugins");
    fs::copy_file(binary_directory() / "fixture_tag_importer.dll", game / "vornelt" / "plugins" / "tag_importer.dll");
    write_framework_file(game, "config/settings.json", R"({"loading_screen": {"enable": false}})");
    // The three requests come before the map command, because they are served while the map loads;
    // the show and read commands look at the result afterwards. The map elsewhere is missing from
    // the maps given below, which provokes the import error. Console commands write a path
    // separator as two backslashes and the expected lines show one, while read_tag_data takes it
    // single.
    const auto run = run_standin({.script = "tick 1\n"
                                            "console tag_importer_tag armory weapons\\\\gun\\\\gun weapon\n"
                                            "console tag_importer_tag elsewhere weapons\\\\gun\\\\gun weapon\n"
                                            "console tag_importer_map maps\\\\depot.map\n"
                                            "map importing_base\n"
                                            "console tag_importer_show armory weapons\\\\gun\\\\gun weapon\n"
                                            "console tag_importer_show depot weapons\\\\rifle\\\\rifle weapon\n"
                                            "console tag_importer_show armory sound\\\\gun\\\\fire sound\n"
                                            "console tag_importer_show depot globals\\\\globals globals\n"
                                            "read_tag_data weapons\\gun\\bitmaps\\gun\n"
                                            "read_tag_data sound\\gun\\fire\n"
                                            "read_tag_data sound\\rifle\\fire\n"
                                            "console vornelt_imported_tag_data_info\n"
                                            "quit\n",
                                  .maps = {"importing_base", "armory", "depot"},
                                  .game_directory = game,
                                  .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    const std::string log = run.log();
    // The failed request is logged as an error and must not stop the others: the exit code is
    // still 0 and the tags of armory and depot are checked next.
    EXPECT_NE(log.find("ERROR [Vornelt] Failed to import tag weapons\\gun\\gun from map elsewhere: Map not found"),
              std::string::npos)
        << log;
    // Pieces of lines, with what varies left out, such as the text between "bytes at " and the
    // data. The hex digits agree with the sizes: 32 digits for 16 bytes, 22 for 11. Of 16 tags 8
    // are imported, which fits the first of them at index 8, behind indexes 0 to 7. The globals of
    // depot must not be found although the whole map was requested.
    for(const char *line : {
            "map importing_base loaded: 16 tags",
            ": tag importer: weapons\\gun\\gun weapon at index 8, imported from armory",
            ": tag importer: weapons\\rifle\\rifle weapon at index ",
            ": tag importer: sound\\gun\\fire sound at index 11, imported from armory",
            ": tag importer: no globals\\globals",
            "tag data read weapons\\gun\\bitmaps\\gun bitmap 0: 16 bytes at ",
            ": A0A1A2A3A4A5A6A7A8A9AAABACADAEAF",
            "tag data read sound\\gun\\fire samples 0.0: 12 bytes at ",
            ": E0E1E2E3E4E5E6E7E8E9EAEB",
            "tag data read sound\\gun\\fire samples 0.1: 8 bytes at ",
            ": F0F1F2F3F4F5F6F7",
            "tag data read sound\\rifle\\fire samples 0.0: 11 bytes at ",
            ": 8081828384858687888990",
            ": Imported tag data summary",
            ": Maps loaded: 2 (armory, depot)",
            ": Tags imported: 8",
        }) {
        // Each piece is sought in the whole transcript, so their order is not checked, and one
        // that is missing does not hide the next.
        EXPECT_TRUE(run.transcript_has(line)) << line << "\n" << run.transcript;
    }
    // The rifle's index is left open above, so the end of its line is checked by itself.
    EXPECT_TRUE(run.transcript_has(", imported from depot")) << run.transcript;
}
