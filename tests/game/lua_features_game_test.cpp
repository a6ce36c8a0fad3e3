// Vornelt.features, called by a Lua plugin inside a stand-in client whose settings turn the loading screen
// off (the game's own map loading raises the map load event): each function's argument errors with their
// exact texts, its results, and what it reaches: import requests carried out at every map load until they
// are cleared, by map name and by a map file in the plugin's data directory, a failing request logged and
// skipped, and the copies, restores and reference rewrites of the loaded map's tags.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <vornelt/engine/tag.hpp>
#include <vornelt/features/tag_data_importing.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "engine/tag_definitions/tag_definitions.hpp"
#include "lua_plugin_in_game.hpp"

namespace {

using namespace Vornelt;
using namespace VorneltTest;
namespace fs = std::filesystem;

Plugins::LuaPlugin *features_plugin = nullptr;

std::string lua(const std::string &code) {
    return run_lua(features_plugin->state(), code);
}

Engine::Tag &tag_of(const char *path, Engine::TagClassInt tag_class) {
    Engine::Tag *tag = Engine::get_tag(path, tag_class);
    if(tag == nullptr) {
        throw std::runtime_error(std::string("no tag ") + path);
    }
    return *tag;
}

/// The map file in the plugin's data directory, as a Lua string literal.
std::string data_directory_map;

class LuaFeatures : public testing::Test {
protected:
    static void SetUpTestSuite() {
        start_framework_in_game_with_maps({"importing_base", "armory", "depot", "armory_compressed"},
                                          R"({"loading_screen": {"enable": false}})");
        features_plugin = &load_lua_plugin_in_game("Features");
        // A copy of the depot under another name, which only the plugin's path reaches.
        const fs::path copy = features_plugin->directory() / "supplies.map";
        fs::create_directories(copy.parent_path());
        fs::copy_file(game_directory / "maps" / "depot.map", copy, fs::copy_options::overwrite_existing);
        data_directory_map = "'" + copy.string() + "'";
        for(std::size_t at = 0; (at = data_directory_map.find('\\', at)) != std::string::npos; at += 2) {
            data_directory_map.insert(at, "\\");
        }
    }

    void SetUp() override { lua("Vornelt.features.clearTagImports()"); }
};

TEST_F(LuaFeatures, ArgumentErrors) {
    struct Case {
        const char *call;
        const char *error;
    };
    const Case cases[] = {
        {"importTagFromMap('armory', 'weapons\\\\gun\\\\gun')",
         "Invalid number of arguments in vornelt function features.import_tag_from_map."},
        {"importTagFromMap('armory', {}, 'weapon')", "bad argument #2"},
        {"importTagFromMap('nowhere', 'weapons\\\\gun\\\\gun', 'weapon')", "Map not found."},
        {"importTagFromMap('..\\\\maps\\\\armory', 'weapons\\\\gun\\\\gun', 'weapon')", "Map not found."},
        {"importTagsFromMap()", "Invalid number of arguments in vornelt function features.import_tags_from_map."},
        {"importTagsFromMap('nowhere')", "Map not found."},
        {"importTagsFromMap(true)", "bad argument #1"},
        {"reloadTagData()", "Invalid number of arguments in vornelt function features.reload_tag_data."},
        {"reloadTagData(1, 2, 3)", "Invalid number of arguments in vornelt function features.reload_tag_data."},
        {"reloadTagData(0x7FFF1234)", "Could not find tag in vornelt function features.reload_tag_data."},
        {"reloadTagData('weapons\\\\pistol\\\\pistol')", "bad argument #2"},
        {"reloadTagData('nothing\\\\here', 'weapon')",
         "Could not find tag in vornelt function features.reload_tag_data."},
        {"replaceTagReferences(1)",
         "Invalid number of arguments in vornelt function features.replace_tag_dependencies."},
        {"replaceTagReferences(1.5, 2)", "bad argument #1"},
        {"cloneTag(1)", "Invalid number of arguments in vornelt function features.clone_tag."},
        {"cloneTag('x', 'copy')", "bad argument #1"},
        {"cloneTag(0x7FFF1234, 'copy')", "Tag not found"},
        // Checked before the tag is looked up: a copy's path would be cut at the zero.
        {"cloneTag(0x7FFF1234, 'copy\\0more')", "bad argument #2 to 'cloneTag' (string contains zeros)"},
        {"getTagCopy(1)", "Invalid number of arguments in vornelt function features.get_tag_copy."},
        {"getTagCopy(1, {})", "bad argument #2"},
        {"getImportedTag('armory', 'weapons\\\\gun\\\\gun')",
         "Invalid number of arguments in vornelt function features.get_imported_tag."},
    };
    ASSERT_TRUE(Standin::game_start_map("importing_base"));
    for(const Case &c : cases) {
        SCOPED_TRACE(c.call);
        expect_lua_error(lua(std::string("return pcall(function() return Vornelt.features.") + c.call + " end)"),
                         c.error);
    }
    // From a coroutine the caller is the plugin of the state.
    EXPECT_EQ(lua("return coroutine.resume(coroutine.create(function() Vornelt.features.clearTagImports() end))"),
              "true");
    EXPECT_TRUE(features_plugin->imported_tags().empty()) << "a failed request records nothing";
}

TEST_F(LuaFeatures, RequestsAreCarriedOutAtEveryMapLoadUntilCleared) {
    // Nothing is imported now, and nothing is returned.
    EXPECT_EQ(lua("return select('#', Vornelt.features.importTagFromMap('armory', 'weapons\\\\gun\\\\gun', 'weapon'))"),
              "0");
    EXPECT_EQ(lua("return select('#', Vornelt.features.importTagsFromMap(" + data_directory_map + "))"), "0");
    // The game can open this map, but its tags cannot be imported: its request is logged and skipped.
    EXPECT_EQ(lua("return select('#', Vornelt.features.importTagsFromMap('armory_compressed'))"), "0");
    // A number is read as its text.
    expect_lua_error(lua("return pcall(Vornelt.features.importTagsFromMap, 42)"), "Map not found.");
    EXPECT_EQ(features_plugin->imported_tags().size(), 3U);
    EXPECT_EQ(Engine::get_tag("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON), nullptr);

    const std::string log_before = game_log();
    for(int load = 0; load < 2; load++) {
        SCOPED_TRACE(load);
        ASSERT_TRUE(Standin::game_start_map("importing_base"));
        EXPECT_EQ(lua("local gun = Vornelt.features.getImportedTag('armory', 'weapons\\\\gun\\\\gun', 'weapon') "
                      "return gun.path, gun.primaryClass, Engine.tag.getTag(gun.handle.handle).path"),
                  "weapons\\gun\\gun|weapon|weapons\\gun\\gun");
        // The whole map of the plugin's file, known by its file's name: its tags are those of the depot.
        EXPECT_EQ(lua("return Vornelt.features.getImportedTag('supplies', 'weapons\\\\rifle\\\\rifle', 'weapon').path"),
                  "weapons\\rifle\\rifle");
        EXPECT_EQ(lua("return Vornelt.features.getImportedTag('armory', 'weapons\\\\pistol\\\\pistol', 'weapon'), "
                      "Vornelt.features.getImportedTag('armory', 'weapons\\\\gun\\\\gun', 'nonsense')"),
                  "nil|nil");
    }
    EXPECT_EQ(occurrences(game_log().substr(log_before.size()),
                          "WARN [Vornelt] Could not import tags from map: armory_compressed"),
              2U)
        << game_log();

    // Cleared, the next map load imports nothing.
    lua("Vornelt.features.clearTagImports('anything')");
    ASSERT_TRUE(Standin::game_start_map("importing_base"));
    EXPECT_EQ(lua("return Vornelt.features.getImportedTag('armory', 'weapons\\\\gun\\\\gun', 'weapon')"), "nil");
    EXPECT_EQ(Engine::get_tag("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON), nullptr);
}

TEST_F(LuaFeatures, ARequestWhoseMapHasGoneIsLoggedAndTheOthersGoOn) {
    // A map of the maps folder and a map file of the plugin's data directory, both gone before the load.
    const fs::path vanishing = game_directory / "maps" / "vanishing.map";
    const fs::path gone = features_plugin->directory() / "gone.map";
    for(const fs::path &file : {vanishing, gone}) {
        fs::copy_file(game_directory / "maps" / "depot.map", file, fs::copy_options::overwrite_existing);
    }
    std::string gone_text = gone.string();
    for(std::size_t at = 0; (at = gone_text.find('\\', at)) != std::string::npos; at += 2) {
        gone_text.insert(at, "\\");
    }
    lua("Vornelt.features.importTagFromMap('vanishing', 'weapons\\\\rifle\\\\rifle', 'weapon')");
    lua("Vornelt.features.importTagFromMap('" + gone_text + "', 'weapons\\\\rifle\\\\rifle', 'weapon')");
    lua("Vornelt.features.importTagFromMap('armory', 'weapons\\\\gun\\\\gun', 'weapon')");
    fs::remove(vanishing);
    fs::remove(gone);
    const std::string log_before = game_log();
    ASSERT_TRUE(Standin::game_start_map("importing_base"));
    const std::string logged = game_log().substr(log_before.size());
    // The map named "vanishing" is not found; the file of the plugin's directory fails in the import.
    EXPECT_EQ(occurrences(logged, "WARN [Vornelt] Could not import tag weapons\\rifle\\rifle from map: vanishing\n"),
              1U)
        << logged;
    EXPECT_EQ(occurrences(logged,
                          "ERROR [Vornelt] Failed to import tag weapons\\rifle\\rifle from map gone: Map file does "
                          "not exist\n"),
              1U)
        << logged;
    EXPECT_EQ(lua("return Vornelt.features.getImportedTag('armory', 'weapons\\\\gun\\\\gun', 'weapon').path"),
              "weapons\\gun\\gun");
}

TEST_F(LuaFeatures, CopiesRestoresAndReferenceRewritesReachTheLoadedMap) {
    lua("Vornelt.features.importTagFromMap('armory', 'weapons\\\\gun\\\\gun', 'weapon')");
    ASSERT_TRUE(Standin::game_start_map("importing_base"));
    const Engine::ResourceHandle pistol = tag_of("weapons\\pistol\\pistol", Engine::TAG_CLASS_WEAPON).handle;
    const std::string pistol_handle = std::to_string(pistol.handle);

    // A copy under a name: its handle, then its table by the source's handle and the name.
    const std::string copy = lua("return Vornelt.features.cloneTag(" + pistol_handle + ", 'copy')");
    EXPECT_EQ(lua("return math.type(" + copy + "), Engine.tag.getTag(" + copy + ").path"),
              "integer|weapons\\pistol\\pistol\\copy");
    EXPECT_EQ(lua("local copy = Vornelt.features.getTagCopy(" + pistol_handle +
                  ", 'copy') "
                  "return copy.path, copy.handle.handle == " +
                  copy),
              "weapons\\pistol\\pistol\\copy|true");
    EXPECT_EQ(lua("return Vornelt.features.getTagCopy(" + pistol_handle + ", 'other')"), "nil");

    // A reload restores the tag's data, by handle or by path and class.
    using Engine::TagDefinitions::Weapon;
    auto &weapon = *reinterpret_cast<Weapon *>(Engine::get_tag(pistol)->data);
    const float radius = weapon.bounding_radius;
    for(const std::string &arguments :
        {pistol_handle, "'" + pistol_handle + "'", std::string("'weapons\\\\pistol\\\\pistol', 'weapon'")}) {
        SCOPED_TRACE(arguments);
        weapon.bounding_radius = 9.0F;
        EXPECT_EQ(lua("return select('#', Vornelt.features.reloadTagData(" + arguments + "))"), "0");
        EXPECT_EQ(weapon.bounding_radius, radius);
    }

    // Every reference to the pistol's model now names the gun's.
    const Engine::ResourceHandle model = weapon.model.tag_handle;
    const Engine::ResourceHandle gun_model = tag_of("weapons\\gun\\gun", Engine::TAG_CLASS_GBXMODEL).handle;
    EXPECT_EQ(lua("return select('#', Vornelt.features.replaceTagReferences(" + std::to_string(model.handle) + ", " +
                  std::to_string(gun_model.handle) + "))"),
              "0");
    EXPECT_EQ(weapon.model.tag_handle, gun_model);
}

} // namespace
