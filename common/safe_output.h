// SPDX-License-Identifier: MIT
// Replacing a file safely. The new bytes go into a temporary file beside the
// old one, which is renamed over it once complete and synced, so the name
// holds either the old file or the new one, never a part of either, and no
// file of the user's is ever removed.
//
// The name is resolved once, when the output is prepared: its directory is
// opened then, and every later step works from that descriptor (openat,
// renameat, unlinkat), so a link planted or swapped in afterwards changes
// nothing. A symbolic link is followed only where the kernel's
// protected-symlink rule would allow it even when that protection is off: the
// link belongs to the caller, or its directory is not both sticky and
// world-writable, or the link's owner owns that directory.
//
// SIGINT, SIGTERM and SIGHUP remove the temporary files that are still
// pending, then end the process with the signal as before.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace common {

// What a file is, whatever its names: its device and inode.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// The identity of an open file; nullopt when it cannot be had.
std::optional<FileId> IdOfOpenFile(int fd);

enum class Prepared {
  Ready,    // the output can be written; nothing appears under its name before Commit
  Refused,  // a link that is not followed, a target that is no regular file or may
            // not be written, a missing directory, or no way to create the file
  IsInput,  // the target is the file named as the input
};

class SafeOutput {
 public:
  SafeOutput() = default;
  ~SafeOutput();  // an output that was not committed is aborted
  SafeOutput(SafeOutput&& other) noexcept;
  SafeOutput& operator=(SafeOutput&& other) noexcept;
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // Resolves `path`, checks the file it names and creates the temporary
  // beside it; `temp_prefix` starts the temporary's name (".kora-" gives
  // ".kora-XXXXXX"). When the directory refuses a new file but the existing
  // file may be written, the output is written in place instead (see
  // in_place). `input`, when given, is a file the output must not be.
  Prepared Prepare(const std::string& path, std::string_view temp_prefix,
                   std::optional<FileId> input = std::nullopt);

  // Writes `bytes`, syncs them, gives the new file the old one's permission
  // bits (0777 only), owner and group where allowed, and access ACL, and puts
  // it in place. On failure the temporary is removed and the old file keeps
  // its content (in place, it may then hold a part of the new content).
  bool Commit(std::string_view bytes);

  // Removes the temporary; the file under the name is left as it is.
  void Abort();

  bool ready() const { return dir_fd_ >= 0; }
  // True when no temporary could be made and the existing file itself is
  // truncated and written: the one case without an atomic replace.
  bool in_place() const { return in_place_; }
  // The file found under the name when it was prepared.
  const std::optional<FileId>& existing() const { return existing_; }
  // The system's error number of the last failure.
  int error() const { return error_; }

 private:
  enum class Found { Ready, Refused, IsInput, Retry };
  Found FindTarget(const std::string& path, std::optional<FileId> input);
  void Close();

  int dir_fd_ = -1;   // the directory the file is in
  std::string name_;  // its name there, after the links that were followed
  std::optional<FileId> existing_;
  int target_fd_ = -1;     // the existing file: its attributes, or written in place
  std::string temp_name_;  // the temporary's name in dir_fd_
  int temp_fd_ = -1;
  int cleanup_slot_ = -1;  // the temporary's entry for the signal handler
  bool in_place_ = false;
  int error_ = 0;
};

}  // namespace common
