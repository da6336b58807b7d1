// SPDX-License-Identifier: MIT
#include "kitprep.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "common/files.h"
#include "common/printable.h"
#include "platform.h"

namespace kitprep {

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;

constexpr char kUsage[] = "%s: Usage:  %s HALVPATH\nHALVPATH: full path to QUILLKIT installation\n";
constexpr char kCannotChangeDir[] = "Unable to change to %s: %s\n";
constexpr char kCannotCreate[] = "Unable to create %s\n";
constexpr char kWriteError[] = "Error writing %s\n";
constexpr char kNoHelpFiles[] = "Unable to find any .hlp files in %s\n";
constexpr char kSpawnError[] = "spawn error: %s\n";
constexpr char kConverterFailed[] = "%s returned error processing %s\n";
constexpr char kAborting[] = "%s aborting...\n";
constexpr char kLineBreakInPath[] = "Path %s holds a line break.\n";
constexpr char kCreating[] = "Creating %s...";
constexpr char kCreatingBooks[] = "Creating .INF files...";
constexpr char kDone[] = " done.\n";

constexpr char kPathSeparators[] = "\\/";  // the kit's own, then this system's
constexpr char kBinDir[] = "bin";
constexpr char kHelpPattern[] = "*.hlp";
constexpr char kConverter[] = "bookmake.exe";
constexpr char kCurrentDirPrefix[] = "./";  // names the converter here, never through PATH

// Lines of the configuration files; %s is the installation path. The kit's
// tools read these paths with its own separator, the backslash.
constexpr char kLibLine[] = "-L%s\\LIB";
constexpr char kIncludeLine[] = "-I%s\\INCLUDE";

struct KitConfigFile {
  const char* name;
  std::vector<const char*> lines;
};

// In the order of writing: a failure with the linker's file leaves the
// compiler's untouched.
const KitConfigFile kKitConfigFiles[] = {
    {"zlink.cfg", {kLibLine}},
    {"zelvoc.cfg", {kLibLine, kIncludeLine}},
};

// Progress on standard output, written whole even to a non-blocking
// descriptor. It is only shown: a reader that is gone costs the run nothing.
void Show(const std::string& text) {
  [[maybe_unused]] bool shown = common::WriteAll(STDOUT_FILENO, text.data(), text.size());
}

// One message on standard error; progress is never held back, so both
// streams into one place show in the order of the run.
[[gnu::format(printf, 1, 2)]] void Complain(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

std::string FormatLine(const char* format, const std::string& arg) {
  int size = std::snprintf(nullptr, 0, format, arg.c_str());
  if (size < 0) return {};
  std::string text(static_cast<size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, format, arg.c_str());
  return text;
}

// The name under which `wanted` exists in the current directory, found
// ignoring ASCII case (an exact match first), since the kit's files may come
// in either case; `wanted` itself when nothing of that name exists.
std::string ResolveName(const std::string& wanted, EntryKind kind) {
  std::string found = common::PickIgnoringCase(FindFiles(wanted, kind), wanted);
  return found.empty() ? wanted : found;
}

}  // namespace

std::string ProgramName(std::string_view invocation) {
  size_t cut = invocation.find_last_of(kPathSeparators);
  return std::string(cut == std::string_view::npos ? invocation : invocation.substr(cut + 1));
}

bool WriteKitConfigFiles(const std::string& install_path) {
  for (const KitConfigFile& config : kKitConfigFiles) {
    TextFile file;
    if (!CreateTextFile(ResolveName(config.name, EntryKind::Any), file)) {
      Complain(kCannotCreate, config.name);
      return false;
    }
    for (const char* line : config.lines) WriteLine(file, FormatLine(line, install_path));
    // Shown once the file is in place: a standard output that blocks holds
    // up nothing but the message.
    const bool written = CloseTextFile(file);
    Show(FormatLine(kCreating, config.name));
    if (!written) {
      Complain(kWriteError, config.name);  // an old file keeps its content
      return false;
    }
    Show(kDone);
  }
  return true;
}

bool ConvertHelpFiles(const std::string& install_path) {
  std::vector<std::string> help_files = FindFiles(kHelpPattern, EntryKind::RegularFile);
  if (help_files.empty()) {
    Complain(kNoHelpFiles, common::Printable(install_path).c_str());
    return false;
  }
  Show(kCreatingBooks);

  bool result = true;
  for (const std::string& help_file : help_files) {
    std::string program = kCurrentDirPrefix + ResolveName(kConverter, EntryKind::Any);
    // A name that starts with "-" must not read as an option of the converter.
    const std::string argument =
        help_file.starts_with('-') ? kCurrentDirPrefix + help_file : help_file;
    SpawnResult run = SpawnAndWait(program, {kConverter, argument});
    if (!run.started) {
      // Without a converter the remaining files cannot be converted either.
      Complain(kSpawnError, LastErrorText().c_str());
      return false;
    }
    if (run.exit_code != 0) {
      Complain(kConverterFailed, kConverter, common::Printable(help_file).c_str());
      result = false;
    }
  }
  Show(kDone);
  return result;
}

int KitprepMain(int argc, const char* const* argv) {
  PrepareProcess();
  std::string program = ProgramName(argc > 0 && argv[0] != nullptr ? argv[0] : "");
  if (argc != 2) {
    Complain(kUsage, common::Printable(program).c_str(), common::Printable(program).c_str());
    return kExitFailure;
  }
  std::string install_path = argv[1];
  // Each line of a configuration file holds the path: a line break in it
  // would add a line of the caller's making.
  if (install_path.find_first_of("\r\n") != std::string::npos) {
    Complain(kLineBreakInPath, common::Printable(install_path).c_str());
    return kExitFailure;
  }

  // The work happens in the kit's bin directory: first the installation path
  // becomes the current directory (a path here names no drive, so none is
  // selected), then the bin directory inside it.
  if (!ChangeDir(install_path) || !ChangeDir(ResolveName(kBinDir, EntryKind::Directory))) {
    Complain(kCannotChangeDir, common::Printable(install_path).c_str(), LastErrorText().c_str());
    return kExitFailure;
  }

  if (WriteKitConfigFiles(install_path) && ConvertHelpFiles(install_path)) return kExitSuccess;
  Complain(kAborting, common::Printable(program).c_str());
  return kExitFailure;
}

}  // namespace kitprep
