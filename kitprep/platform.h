// The few system services the configurator needs, behind one small interface
// so that the rest of kitprep reads the same on any system and a test can link
// another implementation in its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kitprep {

// Makes `path` the current directory; false (with the error kept for
// last_error_text) when that fails.
bool change_dir(const std::string& path);

// A text file being written: the lines are kept until close_text_file writes
// them, as a buffered run-time file would do.
struct TextFile {
  int fd = -1;
  std::string pending;
};

// Creates `name` in the current directory for writing, replacing an existing
// file of that name.
bool create_text_file(const std::string& name, TextFile& file);

// Adds one line; the kit's text files end every line with CR LF.
void write_line(TextFile& file, std::string_view line);

// Writes what is pending and closes the file; false when either step failed.
// A write past the process's file-size limit is a failure, not the end of the
// process.
bool close_text_file(TextFile& file);

enum class EntryKind { RegularFile, Directory, Any };

// The names in the current directory that match `pattern` ('*' and '?' are
// wildcards, letters match ignoring ASCII case), in byte order. RegularFile
// leaves out hidden entries (a leading dot) and everything that is not a
// regular file.
std::vector<std::string> find_files(std::string_view pattern, EntryKind kind);

// The outcome of starting a program and waiting for it.
struct SpawnResult {
  bool started = false;  // false: the start itself failed (see last_error_text)
  int exit_code = 0;     // the program's exit code; non-zero when a signal ended it
};

// Starts the program file `path` directly (no shell, no PATH search) with the
// argument vector `args` (args[0] is the name the program sees as its own) and
// waits until it ends.
SpawnResult spawn_and_wait(const std::string& path, const std::vector<std::string>& args);

// The system's text for the error of the last failed operation above.
std::string last_error_text();

}  // namespace kitprep
