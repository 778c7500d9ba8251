#pragma once

// The file that takes a new content beside the file it will replace.

#include <sys/types.h>

#include <string>

#include "base/unique_fd.hpp"

namespace ostrel::base {

// Made without a name where the file system allows (O_TMPFILE): nobody else can open it, and a
// process killed while writing it leaves nothing behind. Elsewhere it is made under a fresh
// hidden name, with the creation mode as its only protection. Either way it gets its name only
// through Link, once complete, and loses it again when it goes without having been renamed.
// The names (".ostrel-" and 16 random hex digits, ".tmp") cannot be foreseen by other users;
// a name already taken is retried with another, up to 100 times. Failures leave errno set.
class NewFile {
 public:
  // `dir`: the directory, open, which must outlive the file.
  explicit NewFile(int dir) : dir_(dir) {}
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Makes the file, open for reading (a clone reads from it) and writing, with `mode` (the umask
  // applies).
  bool Create(mode_t mode);
  int fd() const { return fd_.get(); }
  // Gives the complete file a temporary name in the directory.
  bool Link();
  // Renames it over `target`, an entry of the same directory.
  bool RenameOver(const char* target);
  bool Close() { return fd_.Close(); }

 private:
  template <typename Make>
  bool UnderFreshName(Make make);

  int dir_;
  UniqueFd fd_;
  std::string name_;  // empty while the file has no name of its own
};

}  // namespace ostrel::base
