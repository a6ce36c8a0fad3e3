// The searchers `require` uses for Lua and C modules, with file names opened through wide Win32 APIs.
//
// Lua's own searchers open the files of package.path and package.cpath with the narrow functions of the
// C library and Win32 (fopen, LoadLibraryExA), which read a name in the ANSI code page; a plugins folder
// under a path with letters outside that code page is out of their reach. These do the same walk over
// the same templates, with the same results and messages, but take a file name as UTF-8 text (the form
// the package paths of a plugin have) and open it by its wide name. A name that is not valid UTF-8 is
// taken as ANSI text, as Lua's own searchers take it.
#pragma once

#include <lua.hpp>

namespace Vornelt::Plugins {

/// Puts the wide-path searchers in place of Lua's file searcher (package.searchers[2]) and C searcher
/// (package.searchers[3]). They keep the package table of this moment and read its "path" and "cpath"
/// when they search, as Lua's do. The C libraries they load stay loaded until the state is closed.
/// Requires the package library to be open. [-0, +0, m]
void replace_package_searchers(lua_State *state);

} // namespace Vornelt::Plugins
