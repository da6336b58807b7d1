// SPDX-License-Identifier: MIT
// kitprep, the installation configurator: run once after the compiler kit has
// been copied to disk, it writes the default configuration files of the kit's
// linker and compiler into the kit's bin directory and has every help file
// there converted into an on-line book by the kit's converter.
#pragma once

#include <string>
#include <string_view>

namespace kitprep {

// The program's own name as the messages show it: the invocation name after
// its last path separator.
std::string ProgramName(std::string_view invocation);

// Writes "zlink.cfg" and "zelvoc.cfg" into the current directory so that the
// linker and the compiler find the kit's LIB and INCLUDE directories; true when
// both were written.
bool WriteKitConfigFiles(const std::string& install_path);

// Starts the converter once for every help file in the current directory;
// true when there was at least one and every conversion succeeded.
bool ConvertHelpFiles(const std::string& install_path);

// The whole run: command line, directory changes, both steps; returns the
// process's exit code.
int KitprepMain(int argc, const char* const* argv);

}  // namespace kitprep
