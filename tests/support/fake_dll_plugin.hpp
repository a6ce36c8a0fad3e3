// A plugin entry that stands in for a loaded DLL plugin: a name, a data directory and the module
// handle that the framework compares with its callers'. Nothing is read from the module.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <utility>

#include <vornelt/plugins/dll_plugin.hpp>

namespace VorneltTest {

class FakeDllPlugin : public Vornelt::Plugins::DLLPlugin {
public:
    FakeDllPlugin(std::string name, HMODULE handle, std::filesystem::path directory = {})
        : DLLPlugin(std::filesystem::path(name + ".dll"), handle) {
        metadata = Vornelt::PluginMetadata{std::move(name), "", {}, {}, false};
        directory_ = std::move(directory);
    }
};

} // namespace VorneltTest
