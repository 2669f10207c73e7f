/*
 * Wraps another file service, notes the calls made on it and makes chosen ones fail. Before logs a
 * call and looks for a planted fault through Hit, while the opening calls record through Track
 * which name a handle stands for, so that later calls on the bare handle can be matched too. Write
 * and Close ask Hit on their own because their faults need more than an early error. The table at
 * the end lists which errors suit which site.
 */
#include "support/faulty_files.h"

#include "tui/paths.h"

namespace testing_support {

using namespace tui::platform;

FaultyFiles::FaultyFiles(std::vector<Fault> faults, std::unique_ptr<tui::platform::Files> inner)
    : ForwardingFiles(std::move(inner)), Faults(std::move(faults)) {}

namespace {

// Where a fault in the call is planted: the open of a rewrite in place creates a
// missing file, and faults name it as the create it stands for.
FaultSite SiteOf(FileOp op) { return op == FileOp::OpenForRewrite ? FileOp::Create : op; }

}  // namespace

const char* NameOf(FaultSite site) {
  // This must come before the switch, since ShortWrite also carries FileOp::Write and would be
  // named "Write".
  if (site.Short) return "ShortWrite";
  switch (site.Op) {
    case FileOp::Open: return "Open";
    case FileOp::Create: return "Create";
    case FileOp::Read: return "Read";
    case FileOp::Write: return "Write";
    case FileOp::Close: return "Close";
    case FileOp::Delete: return "Delete";
    case FileOp::FindFirstEntry: return "FindFirstEntry";
    case FileOp::DriveSize: return "DriveSize";
    case FileOp::FullPath: return "FullPath";
    case FileOp::ExistsAsTyped: return "ExistsAsTyped";
    case FileOp::Status: return "Status";
    case FileOp::OpenDirectory: return "OpenDirectory";
    case FileOp::OpenDirectoryIn: return "OpenDirectoryIn";
    case FileOp::NameIn: return "NameIn";
    case FileOp::OpenIn: return "OpenIn";
    case FileOp::FollowLink: return "FollowLink";
    case FileOp::StatusOf: return "StatusOf";
    case FileOp::StatusIn: return "StatusIn";
    case FileOp::MayWrite: return "MayWrite";
    case FileOp::DeleteIn: return "DeleteIn";
    case FileOp::CreateTemporaryBeside: return "Temp";
    case FileOp::Link: return "Link";
    case FileOp::RemoveStaleTemporaries: return "RemoveStaleTemporaries";
    case FileOp::KeepOwner: return "KeepOwner";
    // The open of a rewrite in place creates a missing file: faults name it as the
    // create it stands for.
    case FileOp::OpenForRewrite: return "Create";
    case FileOp::Seek: return "Seek";
    case FileOp::SetSize: return "SetSize";
    case FileOp::Flush: return "Flush";
    case FileOp::Rename: return "Rename";
    case FileOp::SyncDirectory: return "SyncDirectory";
    case FileOp::NextData: return "NextData";
  }
  return "?";
}

// Notes the call in Log and Calls, runs OnCall, and only then looks for a fault, so a callback may
// still add or change a fault for this same call.
DosError FaultyFiles::Before(const FileCall& call) {
  // A call on a name names that file; a call on an open file or directory, its own.
  const std::string path = !call.Path.empty() || call.Handle == NoHandle ? std::string(call.Path) : paths_[call.Handle];
  const FaultSite site = SiteOf(call.Op);
  Log.push_back(std::string(NameOf(site)) + " " + tui::NameExtOf(path));
  Calls.push_back(site);
  if (OnCall) OnCall(Log.back());
  // Write and Close look for their faults themselves.
  if (call.Op == FileOp::Write || call.Op == FileOp::Close) return DosOk;
  return Hit(site, path);
}

// The handle is known only after the forwarded call, so tracking comes last here and in the other
// opening calls.
DosError FaultyFiles::Open(const std::string& path, Handle& handle) {
  const DosError error = ForwardingFiles::Open(path, handle);
  return Track(error, handle, path);
}

DosError FaultyFiles::Create(const std::string& path, Handle& handle) {
  const DosError error = ForwardingFiles::Create(path, handle);
  return Track(error, handle, path);
}

DosError FaultyFiles::OpenDirectory(const std::string& path, Handle& dir) {
  // Trailing slashes are cut so that the last part of the tracked path is the directory's name:
  // "/tmp/a//" is kept as "/tmp/a". A lone "/" stays. The forwarded call still gets the path as
  // given.
  std::string named = path;
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  const DosError error = ForwardingFiles::OpenDirectory(path, dir);
  return Track(error, dir, named);
}

DosError FaultyFiles::OpenDirectoryIn(Handle dir, const std::string& name, Handle& sub) {
  const DosError error = ForwardingFiles::OpenDirectoryIn(dir, name, sub);
  // The bare name is enough, because faults and Log look only at the last part of a path.
  return Track(error, sub, name);
}

DosError FaultyFiles::OpenIn(Handle dir, const std::string& name, tui::platform::Access access, Handle& file,
                             tui::platform::FileStatus& status) {
  const DosError error = ForwardingFiles::OpenIn(dir, name, access, file, status);
  return Track(error, file, name);
}

DosError FaultyFiles::FollowLink(Handle dir, const std::string& name, Handle& targetDir, std::string& targetName) {
  const DosError error = ForwardingFiles::FollowLink(dir, name, targetDir, targetName);
  // targetDir is filed under the target's name, so a later call on that handle alone is matched
  // and logged by it.
  return Track(error, targetDir, targetName);
}

DosError FaultyFiles::OpenForRewrite(Handle dir, const std::string& name, Handle& file, bool& created) {
  const DosError error = ForwardingFiles::OpenForRewrite(dir, name, file, created);
  return Track(error, file, name);
}

DosError FaultyFiles::CreateTemporaryBeside(Handle dir, const std::string& name, Handle& file,
                                            std::string& temporaryName, bool& named) {
  const DosError error = ForwardingFiles::CreateTemporaryBeside(dir, name, file, temporaryName, named);
  // The temporary name is an output of the call, so faults on later writes or flushes of this
  // handle match the name it gave back.
  return Track(error, file, temporaryName);
}

DosError FaultyFiles::Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) {
  // A full failure is looked for first; when one hits, nothing is written and the ShortWrite
  // faults keep their Skip counts.
  if (const DosError error = Hit(FileOp::Write, paths_[handle])) return error;
  // Halving rounds down: 5 bytes become 2, and 1 becomes 0. The planted Error itself is not
  // reported.
  if (Hit(ShortWrite, paths_[handle]) != DosOk) count /= 2;
  return ForwardingFiles::Write(handle, buffer, count, moved);
}

// The file is really closed even when a fault is planted, so no descriptor is left open, and the
// planted error takes the place of the real result. The entry in paths_ stays until an open that
// returns the same handle overwrites it.
DosError FaultyFiles::Close(Handle handle) {
  const std::string path = paths_[handle];
  const DosError closed = ForwardingFiles::Close(handle);
  if (const DosError error = Hit(FileOp::Close, path)) return error;
  return closed;
}

// Returns the error of the first fault that is due, or DosOk. Skip holds the state: above 0 it
// counts matching calls still to pass, 0 fires, -1 is spent. With Skip 2 and Once, calls one and
// two pass, the third fails and the fourth passes again. One call counts down every matching fault
// it reaches, but those after the one that fires are left alone.
DosError FaultyFiles::Hit(FaultSite site, const std::string& path) {
  const std::string name = tui::NameExtOf(path);
  for (auto& f : Faults) {
    // NamePart may sit anywhere in the name, and an empty one matches every file.
    if (f.Site != site || name.find(f.NamePart) == std::string::npos) continue;
    if (f.Skip < 0) continue;  // a fault that was Once and is spent
    if (f.Skip > 0) {
      --f.Skip;
      continue;
    }
    if (f.Once) f.Skip = -1;
    return f.Error;
  }
  return DosOk;
}

// Records the name only on success, as a failed open gives no handle to file it under, and passes
// the error through so that callers can return it directly.
DosError FaultyFiles::Track(DosError error, Handle handle, const std::string& path) {
  if (error == DosOk) paths_[handle] = path;
  return error;
}

// OpenForRewrite has no row because Calls notes it as Create; look errors up by the site from
// Calls, not by the raw operation. The table is filled during static initialization, so
// initializers in other source files cannot count on it.
const std::vector<FailingCall> FailingCalls = {
    {FileOp::FindFirstEntry, {DosFileNotFound, DosPathNotFound}},
    {FileOp::Status, {DosFileNotFound, DosAccessDenied}},
    {FileOp::Open, {DosFileNotFound, DosTooManyOpenFiles, DosAccessDenied}},
    {FileOp::OpenDirectory, {DosPathNotFound, DosTooManyOpenFiles, DosAccessDenied}},
    {FileOp::OpenDirectoryIn, {DosPathNotFound, DosAccessDenied}},
    {FileOp::OpenIn, {DosFileNotFound, DosTooManyOpenFiles, DosAccessDenied}},
    {FileOp::FollowLink, {DosFileNotFound, DosAccessDenied}},
    {FileOp::StatusOf, {DosAccessDenied}},
    {FileOp::StatusIn, {DosFileNotFound, DosAccessDenied}},
    {FileOp::MayWrite, {DosAccessDenied}},
    {FileOp::NextData, {DosDiskReadError}},
    {FileOp::Read, {DosDiskReadError}},
    {FileOp::CreateTemporaryBeside, {DosAccessDenied, DosTooManyOpenFiles}},
    {FileOp::Create, {DosAccessDenied, DosTooManyOpenFiles}},
    {FileOp::KeepOwner, {DosAccessDenied}},
    {FileOp::Write, {DosDiskWriteError, DosAccessDenied}},
    {ShortWrite, {DosDiskWriteError}},
    {FileOp::Seek, {DosDiskWriteError}},
    {FileOp::SetSize, {DosDiskWriteError, DosAccessDenied}},
    {FileOp::Flush, {DosDiskWriteError}},
    {FileOp::Link, {DosAccessDenied, DosDiskWriteError}},
    {FileOp::Close, {DosDiskWriteError}},
    {FileOp::Rename, {DosAccessDenied, DosDiskWriteError}},
    {FileOp::SyncDirectory, {DosDiskWriteError}},
    {FileOp::Delete, {DosAccessDenied}},
    {FileOp::DeleteIn, {DosAccessDenied}},
    {FileOp::RemoveStaleTemporaries, {DosAccessDenied}},
};

// Write and ShortWrite are told apart here, since sites compare by both fields. The pointer leads
// into FailingCalls and must not be freed.
const std::vector<tui::platform::DosError>* ErrorsOf(FaultSite site) {
  for (const FailingCall& call : FailingCalls)
    if (site == call.Site) return &call.Errors;
  return nullptr;
}

}  // namespace testing_support
