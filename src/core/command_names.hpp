// The names under which commands are typed.
#pragma once

#include <string>

namespace Vornelt {

namespace Plugins {
class Plugin;
} // namespace Plugins

/// The full name of a command `name` owned by `owner` (null for the framework): the owner's name with
/// blanks turned into underscores ("vornelt" for the framework), an underscore and `name`, lower-cased.
/// Every full name stands once in the registry.
std::string full_command_name(const Plugins::Plugin *owner, const std::string &name);

} // namespace Vornelt
