// A file written to replace Target only once it is complete, so that a write that
// fails or is stopped leaves Target as it was and nothing beside it.
//
// CreateBeside makes a new file with a unique name in Target's directory; Commit
// writes it through to the disk, closes it, gives it the permission bits of a file
// and renames it over Target in one step. Where the directory takes no new file,
// CreateInPlace opens Target itself, created or truncated, and Commit only closes
// it. Until a commit succeeds the file is the guard's: Discard, or the destructor,
// closes it and removes it (the new name beside Target, or Target itself in place).
#pragma once

#include <string>

#include "tui/open_file.h"

namespace tui {

class TemporaryFile {
 public:
  explicit TemporaryFile(std::string target) : target_(std::move(target)) {}
  ~TemporaryFile() { static_cast<void>(Discard()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  DosError CreateBeside();
  DosError CreateInPlace();

  bool IsOpen() const { return file_.IsOpen(); }
  Files::Handle Handle() { return file_.Handle(); }

  // Makes the file Target's, with the permission bits of ModeOf. On a failure the
  // file stays the guard's, closed, to be removed.
  DosError Commit(const std::string& modeOf);
  // Closes and removes the file, unless it was committed or never created; the
  // first error of the two.
  DosError Discard();

 private:
  std::string target_;
  std::string path_;  // the file being written: beside Target, or Target itself
  bool inPlace_ = false;
  OpenFile file_;
  bool owned_ = false;  // created and not yet committed or removed
};

}  // namespace tui
