// A plugin entry that stands in for a loaded DLL plugin: a name, a data directory and the module
// handle that the framework compares with its callers'.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <utility>

#include <vornelt/plugins/plugin.hpp>

namespace VorneltTest {

class FakeDllPlugin : public Vornelt::Plugins::Plugin {
public:
    FakeDllPlugin(std::string name, HMODULE handle, std::filesystem::path directory = {})
        : Plugin(std::move(name), std::move(directory)), handle(handle) {}

    HMODULE library_handle() const noexcept override { return handle; }

private:
    HMODULE handle;
};

} // namespace VorneltTest
