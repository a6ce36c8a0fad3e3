// The maps folders and the map entries, each set of drovane.ini settings in a process of its own (the
// folders are read once per process; the processes run together, since each start costs a second).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <vornelt/features/map_paths.hpp>

#include "child_process.hpp"
#include "standin_runner.hpp"

namespace {

namespace fs = std::filesystem;
using namespace VorneltTest;

// Each drovane.ini case gets a working directory under a fresh root, and the probe program runs in
// it and writes what the map functions return to result.txt. run_together fills in the result of
// each ProbeRun in place, so the order of the list ties runs[0] to runs[3] to the assertions on
// them. Those assertions go by line position, which follows the order in which the probe prints.
// The comparison of names needs no settings, so its test calls the function directly in this
// process.
struct ProbeRun {
    std::string name;
    std::string ini;                // the working directory's drovane.ini; "-": none
    std::vector<std::string> files; // created, relative to the working directory
    // Passed on as arguments; the probe writes an "entry" and a "local" line for each name, in
    // this order.
    std::vector<std::wstring> names;
    // Empty until run_together has read the child's result.txt.
    std::string result;
};

// Starts every child before waiting for the first, so the start-up times overlap. One child is
// added per run in list order, which lets the second loop use the same index for both.
void run_together(std::vector<ProbeRun> &runs, const fs::path &root) {
    std::vector<ChildProcess> children;
    for(auto &run : runs) {
        const fs::path directory = root / run.name;
        // Also creates the run's own directory, which must exist before drovane.ini is written and
        // the child starts there.
        fs::create_directories(directory / "game");
        if(run.ini != "-") {
            std::ofstream(directory / "drovane.ini", std::ios::binary) << run.ini;
        }
        for(const auto &file : run.files) {
            // An ofstream creates no directories, so a file such as "game/drovane/maps/both.map"
            // needs its parents made first.
            fs::create_directories((directory / file).parent_path());
            std::ofstream(directory / file, std::ios::binary) << "map";
        }
        // The probe takes its names from argv[3] on, so these two arguments must come first.
        std::vector<std::wstring> arguments = {L"-path", (directory / "game").wstring()};
        arguments.insert(arguments.end(), run.names.begin(), run.names.end());
        children.emplace_back(binary_directory() / "map_paths_probe.exe", arguments, directory);
    }
    for(std::size_t index = 0; index < runs.size(); index++) {
        // The wait has to come before the read below, since the child is still writing result.txt
        // until it ends.
        EXPECT_EQ(children[index].wait(), 0);
        runs[index].result = read_text_file(root / runs[index].name / "result.txt");
    }
}

// Splits at each newline and drops it. The newline that ends the text adds no empty last element:
// "a\nb\n" gives "a" and "b", so back() is the probe's "folders" line. An empty text gives no
// lines.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    for(std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(MapPaths, FoldersAndEntriesWithAndWithoutTheSiblingModsSettings) {
    const fs::path root = fresh_test_directory();
    // 31 characters up to and including the last underscore, then ten digits: the cut to 31
    // characters removes exactly the digits.
    const std::string long_name = "Forty_Characters_Long_Map_Name_1234567890";
    std::vector<ProbeRun> runs = {
        {"defaults",
         "-",
         {"maps/a10.map", "maps/bloodgulch.map", "maps/both.map", "game/drovane/maps/both.map",
          "game/drovane/maps/hangemhigh.map", "maps/forty_characters_long_map_name_.map"},
         {L"A10", L"bloodgulch", L"HangEmHigh", L"both", std::wstring(long_name.begin(), long_name.end()), L"ui",
          L"missing", L"maps\\bloodgulch", L"../maps/bloodgulch", L"c:bloodgulch", L"..", L"ui/../a10"}},
        {"untouched", "[halo]\npath=elsewhere\n", {}, {}},
        {"settings", "[halo]\nmap_path=custom maps\ndownload_map_path=downloads\n", {}, {L"bloodgulch"}},
        {"uncreatable", "[halo]\nmap_path=no parent\\maps\n", {}, {}},
    };
    run_together(runs, root);

    // The game directory as the framework spells it, from the line of the temporary file.
    const auto defaults = lines_of(runs[0].result);
    // Stops the test here when the probe wrote too little, because defaults[3] is read next.
    ASSERT_GE(defaults.size(), 4u);
    // Takes off the 7 characters of "tmp 0: " in front and the fixed tail behind, which leaves the
    // game directory. The check after it makes sure that the cut fell in the right place.
    const std::string game =
        defaults[3].substr(7, defaults[3].size() - 7 - std::string("\\drovane\\tmp\\tmp_0.map").size());
    EXPECT_TRUE(game.ends_with("\\defaults\\game")) << game;
    const std::string downloads = game + "\\drovane\\maps";
    EXPECT_EQ(defaults, (std::vector<std::string>{
                            "map path: maps",
                            "map path again: maps",
                            "download path: " + downloads,
                            "tmp 0: " + game + "\\drovane\\tmp\\tmp_0.map",
                            "tmp 7: " + game + "\\drovane\\tmp\\tmp_7.map",
                            "entry A10: a10 built-in maps\\a10.map",
                            "local A10: maps\\a10.map",
                            "entry bloodgulch: bloodgulch multiplayer maps\\bloodgulch.map",
                            "local bloodgulch: maps\\bloodgulch.map",
                            // Only in the downloaded maps folder.
                            "entry HangEmHigh: hangemhigh multiplayer " + downloads + "\\hangemhigh.map",
                            "local HangEmHigh: " + downloads + "\\hangemhigh.map",
                            // In both: the maps folder wins.
                            "entry both: both multiplayer maps\\both.map",
                            "local both: maps\\both.map",
                            // The first 31 characters, in lower case.
                            "entry " + long_name +
                                ": forty_characters_long_map_name_ multiplayer "
                                "maps\\forty_characters_long_map_name_.map",
                            "local " + long_name + ": maps\\forty_characters_long_map_name_.map",
                            // A built-in name whose file is missing is missing.
                            "entry ui: none",
                            "local ui: error: Map not found",
                            "entry missing: none",
                            "local missing: error: Map not found",
                            // Names that are no plain file names name no map, even where a file would be found.
                            "entry maps\\bloodgulch: none",
                            "local maps\\bloodgulch: error: Map not found",
                            "entry ../maps/bloodgulch: none",
                            "local ../maps/bloodgulch: error: Map not found",
                            "entry c:bloodgulch: none",
                            "local c:bloodgulch: error: Map not found",
                            "entry ..: none",
                            "local ..: error: Map not found",
                            "entry ui/../a10: none",
                            "local ui/../a10: error: Map not found",
                            "folders: 1 1",
                        }))
        << runs[0].result;
    // Without the settings nothing is created.
    EXPECT_EQ(lines_of(runs[1].result).back(), "folders: 0 0") << runs[1].result;
    // The same check from outside the probe, by full path. The ini of this run has a [halo]
    // section with a path key, and that key alone must not lead to a folder.
    EXPECT_FALSE(fs::exists(root / "untouched" / "maps"));

    // Folders that the settings name are created.
    EXPECT_EQ(lines_of(runs[2].result)[0], "map path: custom maps") << runs[2].result;
    // Index 2, since the map path is printed twice before the download path.
    EXPECT_EQ(lines_of(runs[2].result)[2], "download path: downloads") << runs[2].result;
    EXPECT_EQ(lines_of(runs[2].result).back(), "folders: 1 1") << runs[2].result;
    // "custom maps" was given as a relative path and must lie in the working directory of the run.
    EXPECT_TRUE(fs::is_directory(root / "settings" / "custom maps"));
    EXPECT_TRUE(fs::is_directory(root / "settings" / "downloads"));

    // One that cannot be created: the first caller gets the error, later ones the path.
    const auto uncreatable = lines_of(runs[3].result);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the line
    // begins with this text.
    EXPECT_EQ(uncreatable[0].rfind("map path: error: ", 0), 0u) << runs[3].result;
    EXPECT_NE(uncreatable[0].find("cannot create directory"), std::string::npos) << runs[3].result;
    // The second call in the same process returns the configured path, although the folder still
    // could not be made.
    EXPECT_EQ(uncreatable[1], "map path again: no parent\\maps");
}

TEST(MapPaths, NamesCompareWithoutRegardToTheCaseOfTheLettersAToZ) {
    using Vornelt::Features::same_string_case_insensitive;
    EXPECT_TRUE(same_string_case_insensitive("UI", "ui"));
    EXPECT_TRUE(same_string_case_insensitive("", ""));
    // Checked in both orders, so that a name which is only the beginning of the other is unequal
    // whichever side is longer.
    EXPECT_FALSE(same_string_case_insensitive("ui", "ui2"));
    EXPECT_FALSE(same_string_case_insensitive("ui2", "ui"));
    // The two bytes differ by 0x20, just as 'A' and 'a' do, so a comparison that merely ignored
    // that bit would take them for equal.
    EXPECT_FALSE(same_string_case_insensitive("\xC4", "\xE4")) << "letters outside A to Z keep their case";
    const char *same = "x";
    // Both arguments are the same pointer here, not two equal strings.
    EXPECT_TRUE(same_string_case_insensitive(same, same));
}

} // namespace
