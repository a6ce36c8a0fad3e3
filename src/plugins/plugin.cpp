#include <vornelt/plugins/plugin.hpp>

#include <system_error>

#include <vornelt/logger.hpp>

#include "plugins/plugin_list.hpp"

namespace Vornelt::Plugins {

std::vector<std::unique_ptr<Plugin>> plugins;

namespace {

// The path made absolute and lexically normal; empty when it cannot be made absolute.
std::filesystem::path normal_absolute(const std::filesystem::path &path) noexcept {
    try {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(path, error);
        if(error) {
            return {};
        }
        return absolute.lexically_normal();
    }
    catch(...) {
        return {};
    }
}

// Whether every component of `directory` is, in order, a first component of `path` (exact text).
bool lies_within(const std::filesystem::path &path, const std::filesystem::path &directory) {
    auto inside = path.begin();
    for(const auto &component : directory) {
        if(component.empty()) {
            continue; // the trailing separator of "D\"
        }
        if(inside == path.end() || *inside != component) {
            return false;
        }
        ++inside;
    }
    return true;
}

} // namespace

Plugin::Plugin(std::string name, std::filesystem::path directory)
    : name_(std::move(name)), directory_(std::move(directory)) {}

Plugin::~Plugin() = default;

std::string Plugin::name() const {
    return name_;
}

std::filesystem::path Plugin::directory() const {
    return directory_;
}

bool Plugin::path_is_valid(std::filesystem::path path) const noexcept {
    if(directory_.empty()) {
        return true;
    }
    try {
        auto normal_path = normal_absolute(path);
        auto normal_directory = normal_absolute(directory_);
        if(normal_path.empty() || normal_directory.empty()) {
            return false;
        }
        return lies_within(normal_path, normal_directory);
    }
    catch(...) {
        return false;
    }
}

void Plugin::init_data_directory() {
    std::error_code error;
    if(std::filesystem::exists(directory_, error)) {
        return;
    }
    try {
        std::filesystem::create_directories(directory_);
    }
    catch(const std::filesystem::filesystem_error &failure) {
        logger.error.logger_stream_print_formatted("Could not create plugin data directory: {}", failure.what());
        throw;
    }
}

HMODULE Plugin::library_handle() const noexcept {
    return nullptr;
}

Plugin *get_dll_plugin(HMODULE module) noexcept {
    if(module == nullptr) {
        return nullptr;
    }
    for(const auto &plugin : plugins) {
        if(plugin->library_handle() == module) {
            return plugin.get();
        }
    }
    return nullptr;
}

} // namespace Vornelt::Plugins
