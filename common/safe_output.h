// SPDX-License-Identifier: MIT
// Replacing a file safely. The new bytes go into a temporary file beside the
// old one, which is renamed over it once complete, synced and given its
// permissions, so the name holds either the old file or the new one, never
// a part of either, and no file of the user's is ever removed. The
// temporary has no name until then where the file system allows
// (O_TMPFILE), and is private (0600) while it is written when it replaces a
// file.
//
// The name is resolved once, when the output is prepared: its directory is
// opened then, and every later step works from that descriptor (openat,
// renameat, unlinkat), so a link planted or swapped in afterwards changes
// nothing. A symbolic link is followed only where the kernel's
// protected-symlink rule would allow it even when that protection is off: the
// link belongs to the caller, or its directory is not both sticky and
// world-writable, or the link's owner owns that directory. In a sticky
// directory a file owned by neither the caller nor the directory's owner is
// refused, as the protected-regular rule would.
//
// While a temporary has a name, every signal whose default action ends the
// process removes it, then ends the process with the signal as before.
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

// How the temporary is made: unnamed (O_TMPFILE) where the file system
// allows, so that it has no name before the commit; or named from the
// start, as where it does not.
enum class Temporary { Unnamed, Named };

enum class Prepared {
  Ready,    // the output can be written; nothing appears under its name before Commit
  Refused,  // a link that is not followed, a target that is no regular file or may
            // not be written, another user's file in a sticky directory, a
            // missing directory, or no way to create the file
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
                   std::optional<FileId> input = std::nullopt,
                   Temporary temporary = Temporary::Unnamed);

  // Writes `bytes`, syncs them, gives the new file the old one's owner and
  // group where allowed, and its access ACL or else its permission bits
  // (0777 only), and puts it in place. On failure the temporary is removed
  // and the old file keeps its content; in place, the room is reserved
  // first and the old bytes are put back after a failed write (where the
  // file could be read). Bytes past the file-size limit fail at once.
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
  bool NameTemporary();
  bool CommitInPlace(std::string_view bytes);
  void Close();

  int dir_fd_ = -1;   // the directory the file is in
  std::string name_;  // its name there, after the links that were followed
  std::optional<FileId> existing_;
  int target_fd_ = -1;  // the existing file: its attributes, or written in place
  std::string temp_prefix_;
  std::string temp_name_;  // the temporary's name in dir_fd_; empty while it is unnamed
  int temp_fd_ = -1;
  int cleanup_slot_ = -1;  // the temporary's entry for the signal handler
  bool in_place_ = false;
  int error_ = 0;
};

}  // namespace common
