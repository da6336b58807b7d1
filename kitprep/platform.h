// SPDX-License-Identifier: MIT
// The few system services the configurator needs, behind one small interface
// so that the rest of kitprep reads the same on any system and a test can link
// another implementation in its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/safe_output.h"

namespace kitprep {

// Sets the process up before anything else runs: closed standard
// descriptors are opened on /dev/null, SIGPIPE and SIGXFSZ are ignored (the
// converter gets their default actions back) and SIGCHLD is set to its
// default so that the converter's exit code can be waited for.
void PrepareProcess();

// Makes `path` the current directory; false (with the error kept for
// LastErrorText) when that fails.
bool ChangeDir(const std::string& path);

// A text file being written: the lines are kept until CloseTextFile writes
// them, as a buffered run-time file would do.
struct TextFile {
  common::SafeOutput output;
  std::string pending;
};

// Prepares `name` in the current directory for writing, to replace an
// existing file of that name when it is closed. False for a name that is no
// regular file (a directory, FIFO or device), a link that is not to be
// followed, a file that may not be written, or a directory that takes no new
// file.
bool CreateTextFile(const std::string& name, TextFile& file);

// Adds one line; the kit's text files end every line with CR LF, and a line
// feed inside the line gets its carriage return too.
void WriteLine(TextFile& file, std::string_view line);

// Writes what is pending and puts the file in place; false when that failed,
// and then an existing file keeps its old content. A write past the
// process's file-size limit is a failure, not the end of the process.
bool CloseTextFile(TextFile& file);

enum class EntryKind { RegularFile, Directory, Any };

// The names in the current directory that match `pattern` ('*' and '?' are
// wildcards, letters match ignoring ASCII case), in byte order. RegularFile
// leaves out hidden entries (a leading dot) and everything that is not a
// regular file.
std::vector<std::string> FindFiles(std::string_view pattern, EntryKind kind);

// The outcome of starting a program and waiting for it.
struct SpawnResult {
  bool started = false;  // false: the start itself failed (see LastErrorText)
  int exit_code = 0;     // the program's exit code; non-zero when a signal ended it
};

// Starts the program file `path` directly (no shell, no PATH search) with the
// argument vector `args` (args[0] is the name the program sees as its own) and
// waits until it ends.
SpawnResult SpawnAndWait(const std::string& path, const std::vector<std::string>& args);

// The system's text for the error of the last failed operation above.
std::string LastErrorText();

}  // namespace kitprep
