// A file written to replace Target only once it is complete, so that a write that
// fails or is stopped leaves Target as it was and nothing beside it.
//
// Beside Target: CreateBeside first removes what saves that died left there, then
// makes a new file for Target's directory, nameless until the commit where the file
// system allows it and under a hidden unique name otherwise. KeepOwnerOf gives it a
// file's owner, group and permission bits. Commit writes it through to the disk,
// names it, closes it, renames it over Target in one step and writes the directory
// through, so that the new name survives a power cut.
//
// In place, where the directory takes no new file: CreateInPlace opens Target itself
// (created when missing) and keeps its bytes; the writes go over them from the start,
// never truncating first, and Commit sets the size written and writes it through.
//
// Until a commit succeeds the file is the guard's: Discard, or the destructor, removes
// a new file; in place it writes the old bytes back over those written and gives the
// file its old size again (or removes a Target it created).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tui/open_file.h"

namespace tui {

class TemporaryFile {
 public:
  // How Target's name is taken where it is a symbolic link.
  enum class AtLink {
    Follow,   // the file the link leads to is replaced, and the link stays
    Replace,  // the link itself gives way to the new file, and is never written through
  };

  TemporaryFile(std::string target, AtLink atLink);
  ~TemporaryFile() { static_cast<void>(Discard()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  DosError CreateBeside();
  DosError CreateInPlace();
  // Beside Target: the owner, group and permission bits of File for the new file;
  // access denied when the owner or the group cannot be given (the bits are given).
  DosError KeepOwnerOf(const std::string& file);

  // Writes at the file's position, as the file services' Write.
  DosError Write(const void* buffer, std::size_t count, std::size_t& moved);

  // Makes the written file Target. On a failure the file stays the guard's.
  DosError Commit();
  // The last commit failed only because the directory refused the new name (as a
  // sticky directory does for another user's file): Target is as it was, and may be
  // rewritten in place.
  bool Refused() const { return refused_; }
  // Removes a new file, or puts Target back as it was, unless committed; the first
  // error (in place: the old bytes could not all be written back).
  DosError Discard();

 private:
  DosError CommitBeside();
  DosError CommitInPlace();
  DosError PutBackOldBytes();

  std::string target_;
  std::string path_;  // the file being written: beside Target, or Target itself
  bool inPlace_ = false;
  bool named_ = false;  // the new file beside Target has its name on disk
  OpenFile file_;
  bool owned_ = false;  // created and not yet committed or removed
  bool refused_ = false;

  // In place: Target's bytes before the first write, and what the writes changed.
  std::vector<std::uint8_t> old_;
  bool created_ = false;         // Target did not exist
  std::uint64_t position_ = 0;   // the next write's offset
  std::uint64_t touchedEnd_ = 0; // the end of the bytes the writes may have changed
  bool resized_ = false;         // the size was set
};

}  // namespace tui
