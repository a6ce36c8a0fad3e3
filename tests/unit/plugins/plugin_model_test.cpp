// What both plugin kinds share: the data directory, the check that a path lies inside it, the folder
// names made from plugin names, and the plugins directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <vornelt/config.hpp>

#include "core/text_encoding.hpp"
#include "plugin_test_support.hpp"
#include "plugins/folder_name.hpp"

namespace {

using Vornelt::Plugins::plain_folder_name;
using VorneltTest::PluginsFolderTest;

// A plugin entry with a name and a data directory chosen by the test.
class NamedPlugin : public Vornelt::Plugins::DLLPlugin {
public:
    // The base gets a null library handle, so an entry can stand without a loaded DLL. The stem of
    // the default file, "named", is the folder that the cases with an empty plugin name expect
    // further down.
    explicit NamedPlugin(std::string name, std::filesystem::path file = "named.dll")
        : DLLPlugin(std::move(file), nullptr) {
        metadata = Vornelt::PluginMetadata{std::move(name), "", {}, {}, false};
    }
    void set_directory(std::filesystem::path directory) { directory_ = std::move(directory); }
    void name_directory(std::string_view prefix) { set_directory_from_name(prefix); }
};

TEST(PluginDataDirectory, PathsInsideAndOutside) {
    auto base = std::filesystem::current_path();
    NamedPlugin plugin("p");
    plugin.set_directory(base / "data" / "p");
    struct Case {
        std::filesystem::path path;
        bool valid;
    } cases[] = {
        {base / "data" / "p", true},
        {base / "data" / "p" / "", true},
        {base / "data" / "p" / "a" / "b.txt", true},
        {"data/p/relative.txt", true},
        {base / "data" / "p" / "x" / ".." / "y.txt", true},
        {base / "DATA" / "P" / "Upper.txt", true},
        {"Data/P/relative.txt", true},
        {base / "data" / "p" / ".." / "q.txt", false},
        {base / "data" / "p" / "x" / ".." / ".." / "q.txt", false},
        {base / "data" / "pp" / "q.txt", false},
        {base / "data" / "p2" / "sibling.txt", false},
        {base / "data", false},
        {"data/other.txt", false},
        {"Q:/data/p/x.txt", false},
        {"", false},
        // A device name opens the device, in any component, any case, whatever its extension.
        {base / "data" / "p" / "NUL", false},
        {base / "data" / "p" / "nul.txt", false},
        {base / "data" / "p" / "COM1", false},
        {base / "data" / "p" / "sub" / "Lpt3.log", false},
        {base / "data" / "p" / "con" / "x.txt", false},
        {base / "data" / "p" / "aux " / "x.txt", false},
        {"data/p/prn", false},
        {base / "data" / "p" / "NUL" / ".." / "x.txt", true}, // never opened: it is data/p/x.txt
        {base / "data" / "p" / "console.log", true},
        {base / "data" / "p" / "COM10", true},
    };
    for(const auto &[path, valid] : cases) {
        EXPECT_EQ(plugin.path_is_valid(path), valid) << path;
    }

    // No directory is set here. An empty path is a prefix of any other, so this case needs a
    // refusal of its own.
    NamedPlugin without_directory("q");
    EXPECT_FALSE(without_directory.path_is_valid(base / "anything.txt")) << "an empty data directory allows nothing";
    EXPECT_FALSE(without_directory.path_is_valid("C:/anything/at/all.txt"));
}

// Forbidden characters and trailing dots or spaces become one underscore each. A device name gets
// a leading underscore instead, judged by the part before the first dot without its trailing
// spaces, so "AUX .log" gives "_AUX .log". "Nul " needs none, because replacing the space already
// makes it "Nul_". An empty name stays empty, and the caller has to find a substitute.
TEST(PluginDataDirectory, NamesThatCannotNameAFolderAreMadeIntoOne) {
    const struct {
        const char *name;
        const char *folder;
    } cases[] = {
        {"My Plugin", "My Plugin"},
        {"Ünïcødé plugin", "Ünïcødé plugin"},
        {"v1.2", "v1.2"},
        {"a/b\\c", "a_b_c"},
        {"C:evil", "C_evil"},
        {"<>\"|?*", "______"},
        {"tab\there\nnewline", "tab_here_newline"},
        {".", "_"},
        {"..", "__"},
        {"trailing. ", "trailing__"},
        {"../../escape", ".._.._escape"},
        {"CON", "_CON"},
        {"con.txt", "_con.txt"},
        {"Nul ", "Nul_"},
        {"AUX .log", "_AUX .log"},
        {"COM1", "_COM1"},
        {"lpt9.x", "_lpt9.x"},
        {"COM\xC2\xB9", "_COM\xC2\xB9"},
        {"COM0", "COM0"},
        {"COM10", "COM10"},
        {"CONSOLE", "CONSOLE"},
        {"", ""},
    };
    for(const auto &c : cases) {
        EXPECT_EQ(plain_folder_name(c.name), c.folder) << c.name;
    }
    // The length is passed because a plain literal would end at the embedded zero; with 8 the
    // string holds the zero and the four letters behind it.
    EXPECT_EQ(plain_folder_name(std::string("nul\0byte", 8)), "nul_byte");
}

class PluginsDirectory : public PluginsFolderTest {};

TEST_F(PluginsDirectory, IsTheFolderPluginsInTheSettingsDirectory) {
    EXPECT_EQ(Vornelt::Plugins::get_plugins_path(), Vornelt::Config::get_vornelt_directory() / "plugins");

    // SetUp has already made the folder, so it is taken away first to give the first call
    // something to create. The second call finds it and must stay silent, hence exactly one log
    // line.
    std::filesystem::remove_all(plugins_);
    Vornelt::Plugins::init_plugins_path();
    EXPECT_TRUE(std::filesystem::is_directory(plugins_));
    Vornelt::Plugins::init_plugins_path();
    auto lines = log_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "INFO [Vornelt] Creating plugins directory..."), 1) << log_text();

    // Something in the way is left alone; the pass that lists the folder will fail.
    std::filesystem::remove_all(plugins_);
    VorneltTest::write_file(plugins_, "not a folder");
    Vornelt::Plugins::init_plugins_path();
    EXPECT_TRUE(std::filesystem::is_regular_file(plugins_));
    std::filesystem::remove(plugins_);
}

// A warning is due when the folder differs from the prefix followed by the name: "CON" with "lua_"
// stays as it is and is silent, while ".." becomes "lua___" and is reported. An empty name falls
// back to the stem of the plugin's file.
TEST_F(PluginsDirectory, DataDirectoriesAreNamedAfterThePlugin) {
    const struct {
        const char *name;
        const char *prefix;
        const char *folder;
        bool warned;
    } cases[] = {
        {"My Plugin", "", "My Plugin", false},
        {"My Plugin", "lua_", "lua_My Plugin", false},
        {"../../outside", "", ".._.._outside", true},
        {"..", "lua_", "lua___", true},
        {"CON", "", "_CON", true},
        {"CON", "lua_", "lua_CON", false}, // the folder's name as a whole names no device
        {"NUL.txt", "lua_", "lua_NUL.txt", false},
        {"", "", "named", true},
        {"", "lua_", "lua_named", true},
    };
    for(const auto &c : cases) {
        NamedPlugin plugin(c.name);
        plugin.name_directory(c.prefix);
        EXPECT_EQ(plugin.directory(),
                  plugins_ / Vornelt::TextEncoding::path_from(c.folder, Vornelt::TextEncoding::utf8_code_page))
            << c.name;
        EXPECT_EQ(plugin.name(), c.name) << "the name itself stays";
        // The log keeps growing through the loop, so the folders in the table must differ from one
        // another: a repeated one could find the warning of an earlier case.
        std::string warning = std::string("WARN [Vornelt] The name of plugin named.dll cannot name a folder; its data "
                                          "directory is ") +
                              c.folder + ".";
        EXPECT_EQ(logged(warning), c.warned) << c.name << "\n" << log_text();
    }
}

TEST_F(PluginsDirectory, TheDataDirectoryIsMadeWhenMissing) {
    NamedPlugin plugin("deep");
    plugin.set_directory(plugins_ / "a" / "b" / "deep");
    plugin.init_data_directory();
    EXPECT_TRUE(std::filesystem::is_directory(plugins_ / "a" / "b" / "deep"));
    // The marker file shows that a second call leaves an existing directory and its contents as
    // they are.
    VorneltTest::write_file(plugins_ / "a" / "b" / "deep" / "kept.txt", "kept");
    plugin.init_data_directory();
    EXPECT_EQ(VorneltTest::read_text_file(plugins_ / "a" / "b" / "deep" / "kept.txt"), "kept");

    // A file of that name counts as existing and stays.
    VorneltTest::write_file(plugins_ / "file", "a file");
    plugin.set_directory(plugins_ / "file");
    plugin.init_data_directory();
    EXPECT_EQ(VorneltTest::read_text_file(plugins_ / "file"), "a file");

    // Beneath a file nothing can be made: logged and thrown on.
    plugin.set_directory(plugins_ / "file" / "below");
    EXPECT_THROW(plugin.init_data_directory(), std::filesystem::filesystem_error);
    auto lines = log_lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
        return line.starts_with("ERROR [Vornelt] Could not create plugin data directory: ");
    })) << log_text();
}

} // namespace
