// A file written to replace Target (the file Name in a directory held open) only
// once it is complete, so that a write that fails or is stopped leaves Target as it
// was and nothing beside it.
//
// Beside Target: CreateBeside first removes what saves that died left there, then
// makes a new file in Target's directory, nameless until the commit where the file
// system allows it and under a hidden unique name otherwise, locked while it is
// open. KeepOwnerOf gives it a file's owner, group and permission bits. Complete
// gives it its size and writes it through to the disk; Commit then names it,
// renames it over Target in one step, lets it go (the lock is held until the name
// is in place) and writes the directory through, so that the new name survives a
// power cut. A new file that has a name is on the list of live temporary files
// until then: a stop signal removes it on the program's way out.
//
// In place, where the directory takes no new file: CreateInPlace opens Target itself
// (created when missing); the writes go over its old bytes, never truncating first,
// and Complete sets the size and writes it through. The bytes each write is about
// to cover are read first and kept (only those: what no write reaches stays on the
// disk), so that Discard can put them back.
//
// Until a commit succeeds the file is the guard's: Discard, or the destructor,
// removes a new file; in place it writes the old bytes back over those written and
// gives the file its old size again (or removes a Target it created).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tui/open_file.h"
#include "tui/platform/host_process.h"

namespace tui {

class TemporaryFile {
 public:
  // Dir must stay open for the guard's life. Cleaned: what saves that died left in
  // Dir was removed already, by the caller.
  TemporaryFile(Files::Handle dir, std::string name, bool cleaned = false);
  ~TemporaryFile() { static_cast<void>(Discard()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  DosError CreateBeside();
  DosError CreateInPlace();
  // In place: Target as it was opened, before any write, and whether it was made.
  const FileStatus& Found() const { return found_; }
  bool Created() const { return created_; }
  // Beside Target: the owner, group and permission bits of the file Of describes;
  // access denied when the owner or the group cannot be given.
  DosError KeepOwnerOf(const FileStatus& of);

  // Writes at the file's position, as the file services' Write (writes only go
  // forward through the file).
  DosError Write(const void* buffer, std::size_t count, std::size_t& moved);
  // Copies the bytes of Source from Begin to End (or to Source's end, where it ends
  // first) to the same offsets, in blocks of up to Block bytes, only where Source
  // holds data: its holes stay holes in a new file, and become zeros in place. After
  // each block GoOn (if given) says whether to go on; Copied tells whether all of it
  // was copied (not when GoOn said no or a write came up short).
  DosError CopyFrom(Files::Handle source, std::uint64_t begin, std::uint64_t end, std::size_t block,
                    const std::function<bool()>& goOn, bool& copied);
  // A write moved fewer bytes than asked, as on a full disk.
  bool CameUpShort() const { return short_; }
  // The size the writes and copies give the contents (a hole copied at the end
  // included).
  std::uint64_t Size() const { return extent_; }

  // The written file gets Size bytes (none cut or added where it has them already)
  // and is written through to the disk. On a failure the file stays the guard's.
  DosError Complete(std::uint64_t size);
  // Makes the completed file Target. On a failure the file stays the guard's.
  DosError Commit();
  // The last commit failed only because the directory refused the new name (as a
  // sticky directory does for another user's file): Target is as it was, and may be
  // rewritten in place.
  bool Refused() const { return refused_; }
  // Removes a new file, or puts Target back as it was, unless committed. DosOk when
  // Target is as it was; in place, an error only when a read-back shows the old
  // bytes are not all there.
  DosError Discard();

 private:
  struct OldBytes {
    std::uint64_t At;
    std::vector<std::uint8_t> Bytes;
  };

  DosError CommitBeside();
  DosError PutBackOldBytes();
  bool HoldsOldBytes();
  // In place: keeps what the file holds in [At, At + Count) before a write covers it.
  DosError KeepOldBytes(std::uint64_t at, std::uint64_t count);
  DosError WriteAt(std::uint64_t at, const void* buffer, std::size_t count, std::size_t& moved);
  DosError ZeroDataIn(std::uint64_t from, std::uint64_t to);
  void Forget();

  Files::Handle dir_;
  std::string target_;
  bool cleaned_;
  std::string path_;  // the file being written: a temporary name, or Target itself
  bool inPlace_ = false;
  bool named_ = false;  // the new file beside Target has its name on disk
  int slot_ = -1;       // ...and its place on the list of live temporary files
  OpenFile file_;
  bool owned_ = false;  // created and not yet committed or removed
  bool refused_ = false;
  bool short_ = false;
  std::uint64_t position_ = 0;  // the next write's offset
  // Where the file's position is, as far as known, so a write need not move it there.
  std::uint64_t at_ = 0;
  static constexpr std::uint64_t Unknown = ~std::uint64_t{0};
  std::uint64_t written_ = 0;   // the end of what the writes reached on disk
  std::uint64_t extent_ = 0;    // the end of the contents, holes copied included

  // In place: Target as found, whether it was made, and its bytes that writes covered.
  FileStatus found_;
  bool created_ = false;
  std::vector<OldBytes> old_;
  std::uint64_t keptTo_ = 0;  // the end of the bytes kept so far
  // In place, from the open to the commit or the undo: a stop signal waits, so the
  // program never ends with Target half rewritten.
  std::optional<platform::StopSignalsHeld> rewriting_;
};

// Removes the temporary files now live (named, not yet renamed or removed), from a
// signal handler too: async-signal-safe. The hosts' stop paths run it.
void RemoveLiveTemporaries();

}  // namespace tui
