#include "support/faulty_files.h"

#include "tui/paths.h"

namespace testing_support {

using tui::platform::DosError;
using tui::platform::DosOk;
using tui::platform::FileCall;
using tui::platform::FileOp;

FaultyFiles::FaultyFiles(std::vector<Fault> faults)
    : ForwardingFiles(tui::platform::MakeHostFiles()), Faults(std::move(faults)) {}

DosError FaultyFiles::Before(const FileCall& call) {
  const std::string path = call.Handle != NoHandle ? paths_[call.Handle] : std::string(call.Path);
  switch (call.Op) {
    case FileOp::Open: return Hit("Open", path);
    case FileOp::Create: return Hit("Create", path);
    case FileOp::Read: return Hit("Read", path);
    case FileOp::CreateTemporaryBeside: return Hit("Temp", path);
    case FileOp::Flush: return Hit("Flush", path);
    case FileOp::Rename: return Hit("Rename", path);
    default: return DosOk;  // Write and Close look for their faults themselves
  }
}

DosError FaultyFiles::Open(const std::string& path, Handle& handle) {
  const DosError error = ForwardingFiles::Open(path, handle);
  return Track(error, handle, path);
}

DosError FaultyFiles::Create(const std::string& path, Handle& handle) {
  const DosError error = ForwardingFiles::Create(path, handle);
  return Track(error, handle, path);
}

DosError FaultyFiles::CreateTemporaryBeside(const std::string& path, Handle& handle, std::string& temporaryPath) {
  const DosError error = ForwardingFiles::CreateTemporaryBeside(path, handle, temporaryPath);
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
    if (f.Skip > 0) {
      --f.Skip;
      continue;
    }
    return f.Error;
  }
  return DosOk;
}

DosError FaultyFiles::Track(DosError error, Handle handle, const std::string& path) {
  if (error == DosOk) paths_[handle] = path;
  return error;
}

}  // namespace testing_support
