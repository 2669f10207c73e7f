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
    case FileOp::Status: return "Status";
    case FileOp::LinkTarget: return "LinkTarget";
    case FileOp::CreateTemporaryBeside: return "Temp";
    case FileOp::Link: return "Link";
    case FileOp::RemoveStaleTemporaries: return "RemoveStaleTemporaries";
    case FileOp::KeepOwner: return "KeepOwner";
    case FileOp::OpenForRewrite: return "Create";
    case FileOp::Seek: return "Seek";
    case FileOp::SetSize: return "SetSize";
    case FileOp::Flush: return "Flush";
    case FileOp::Rename: return "Rename";
    case FileOp::SyncDirectory: return "SyncDirectory";
  }
  return "?";
}

DosError FaultyFiles::Before(const FileCall& call) {
  const std::string path = call.Handle != NoHandle ? paths_[call.Handle] : std::string(call.Path);
  const FaultSite site = SiteOf(call.Op);
  Log.push_back(std::string(NameOf(site)) + " " + tui::NameExtOf(path));
  Calls.push_back(site);
  // Write and Close look for their faults themselves.
  if (call.Op == FileOp::Write || call.Op == FileOp::Close) return DosOk;
  return Hit(site, path);
}

DosError FaultyFiles::Open(const std::string& path, Handle& handle) {
  const DosError error = ForwardingFiles::Open(path, handle);
  return Track(error, handle, path);
}

DosError FaultyFiles::Create(const std::string& path, Handle& handle) {
  const DosError error = ForwardingFiles::Create(path, handle);
  return Track(error, handle, path);
}

DosError FaultyFiles::OpenForRewrite(const std::string& path, Handle& handle, bool& created) {
  const DosError error = ForwardingFiles::OpenForRewrite(path, handle, created);
  return Track(error, handle, path);
}

DosError FaultyFiles::CreateTemporaryBeside(const std::string& path, Handle& handle, std::string& temporaryPath,
                                            bool& named) {
  const DosError error = ForwardingFiles::CreateTemporaryBeside(path, handle, temporaryPath, named);
  return Track(error, handle, temporaryPath);
}

DosError FaultyFiles::Write(Handle handle, const void* buffer, std::size_t count, std::size_t& moved) {
  if (const DosError error = Hit(FileOp::Write, paths_[handle])) return error;
  if (Hit(ShortWrite, paths_[handle]) != DosOk) count /= 2;
  return ForwardingFiles::Write(handle, buffer, count, moved);
}

DosError FaultyFiles::Close(Handle handle) {
  const std::string path = paths_[handle];
  const DosError closed = ForwardingFiles::Close(handle);
  if (const DosError error = Hit(FileOp::Close, path)) return error;
  return closed;
}

DosError FaultyFiles::Hit(FaultSite site, const std::string& path) {
  const std::string name = tui::NameExtOf(path);
  for (auto& f : Faults) {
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

DosError FaultyFiles::Track(DosError error, Handle handle, const std::string& path) {
  if (error == DosOk) paths_[handle] = path;
  return error;
}

const std::vector<FailingCall> FailingCalls = {
    {FileOp::FindFirstEntry, {DosFileNotFound, DosPathNotFound}},
    {FileOp::Status, {DosFileNotFound, DosAccessDenied}},
    {FileOp::Open, {DosFileNotFound, DosTooManyOpenFiles, DosAccessDenied}},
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
    {FileOp::RemoveStaleTemporaries, {DosAccessDenied}},
};

const std::vector<tui::platform::DosError>* ErrorsOf(FaultSite site) {
  for (const FailingCall& call : FailingCalls)
    if (site == call.Site) return &call.Errors;
  return nullptr;
}

}  // namespace testing_support
