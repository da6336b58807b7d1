// SPDX-License-Identifier: MIT
// An attacker racing an output: a child process that, until the object
// goes, keeps renaming over `out` in turn a symbolic link to `target`
// owned by `owner` and a plain empty file, both made beside `out`.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kora_test {

class LinkSwapper {
 public:
  LinkSwapper(const std::filesystem::path& out, const std::string& target, uid_t owner) {
    const std::filesystem::path dir = out.parent_path();
    const std::string link = (dir / "link").string();
    const std::string plain = (dir / "plain").string();
    pid_ = fork();
    if (pid_ != 0) return;
    for (unsigned i = 0;; ++i) {
      if (i % 2 == 0) {
        symlink(target.c_str(), link.c_str());
        lchown(link.c_str(), owner, owner);
        rename(link.c_str(), out.c_str());
      } else {
        const int fd = open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) close(fd);
        rename(plain.c_str(), out.c_str());
      }
    }
  }
  ~LinkSwapper() { Stop(); }
  // Ends the race; the name is left as the last swap made it.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  LinkSwapper(const LinkSwapper&) = delete;
  LinkSwapper& operator=(const LinkSwapper&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace kora_test
