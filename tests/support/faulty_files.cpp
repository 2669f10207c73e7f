#include "support/faulty_files.h"

#include "tui/paths.h"

namespace testing_support {

using namespace tui::platform;

FaultyFiles::FaultyFiles(std::vector<Fault> faults, std::unique_ptr<tui::platform::Files> inner)
    : ForwardingFiles(std::move(inner)), Faults(std::move(faults)) {}

namespace {

const char* NameOf(FileOp op) {
  switch (op) {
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
    case FileOp::LinkTarget: return "LinkTarget";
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
  }
  return "?";
}

}  // namespace

DosError FaultyFiles::Before(const FileCall& call) {
  const std::string path = call.Handle != NoHandle ? paths_[call.Handle] : std::string(call.Path);
  const std::string op = NameOf(call.Op);
  Log.push_back(op + " " + tui::NameExtOf(path));
  // Write and Close look for their faults themselves.
  if (call.Op == FileOp::Write || call.Op == FileOp::Close) return DosOk;
  return Hit(op, path);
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
  if (const DosError error = Hit("Write", paths_[handle])) return error;
  if (Hit("ShortWrite", paths_[handle]) != DosOk) count /= 2;
  return ForwardingFiles::Write(handle, buffer, count, moved);
}

DosError FaultyFiles::Close(Handle handle) {
  const std::string path = paths_[handle];
  const DosError closed = ForwardingFiles::Close(handle);
  if (const DosError error = Hit("Close", path)) return error;
  return closed;
}

DosError FaultyFiles::Hit(const std::string& op, const std::string& path) {
  const std::string name = tui::NameExtOf(path);
  for (auto& f : Faults) {
    if (f.Op != op || name.find(f.NamePart) == std::string::npos) continue;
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
    {"FindFirstEntry", {DosFileNotFound, DosPathNotFound}},
    {"Status", {DosFileNotFound, DosAccessDenied}},
    {"Open", {DosFileNotFound, DosTooManyOpenFiles, DosAccessDenied}},
    {"Read", {DosDiskReadError}},
    {"Temp", {DosAccessDenied, DosTooManyOpenFiles}},
    {"Create", {DosAccessDenied, DosTooManyOpenFiles}},
    {"KeepOwner", {DosAccessDenied}},
    {"Write", {DosDiskWriteError, DosAccessDenied}},
    {"ShortWrite", {DosDiskWriteError}},
    {"Seek", {DosDiskWriteError}},
    {"SetSize", {DosDiskWriteError, DosAccessDenied}},
    {"Flush", {DosDiskWriteError}},
    {"Link", {DosAccessDenied, DosDiskWriteError}},
    {"Close", {DosDiskWriteError}},
    {"Rename", {DosAccessDenied, DosDiskWriteError}},
    {"SyncDirectory", {DosDiskWriteError}},
    {"Delete", {DosAccessDenied}},
    {"RemoveStaleTemporaries", {DosAccessDenied}},
};

const std::vector<tui::platform::DosError>* ErrorsOf(const std::string& op) {
  for (const FailingCall& call : FailingCalls)
    if (op == call.Op) return &call.Errors;
  return nullptr;
}

}  // namespace testing_support
