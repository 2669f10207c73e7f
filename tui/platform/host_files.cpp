// Placeholder until the POSIX file services land.
#include <stdexcept>

#include "tui/platform/files.h"

namespace tui::platform {

std::unique_ptr<Files> MakeHostFiles() { throw std::logic_error("file services not built yet"); }

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  const auto slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  parts.Dir = path.substr(0, nameStart);
  const auto dot = path.find('.', nameStart);
  parts.Name = path.substr(nameStart, dot == std::string::npos ? std::string::npos : dot - nameStart);
  if (dot != std::string::npos) parts.Ext = path.substr(dot);
  return parts;
}

}  // namespace tui::platform
