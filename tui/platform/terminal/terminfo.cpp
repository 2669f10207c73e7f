#include "tui/platform/terminal/terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace tui::platform {

namespace {

constexpr int LegacyMagic = 0432;     // numbers are 16-bit
constexpr int ExtendedMagic = 01036;  // numbers are 32-bit
constexpr int ColorsIndex = 13;       // "colors" among the numeric capabilities
constexpr std::size_t HeaderSize = 12;
// Compiled entries are at most 32 KiB; anything longer is not one.
constexpr std::size_t LongestEntry = 32768;

const char* const SystemDirectories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

int Short(const std::string& bytes, std::size_t at) {
  const int low = static_cast<unsigned char>(bytes[at]);
  const int high = static_cast<unsigned char>(bytes[at + 1]);
  const int value = low | (high << 8);
  return value >= 0x8000 ? value - 0x10000 : value;
}

long Long(const std::string& bytes, std::size_t at) {
  unsigned long value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value >= 0x80000000UL ? static_cast<long>(value) - 0x100000000L : static_cast<long>(value);
}

// The bytes of a regular file, at most LongestEntry + 1 of them; empty when it
// cannot be read. Opened without waiting, so a FIFO in its place cannot hold the start.
std::string ReadEntryFile(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return bytes;
  struct stat info{};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    // Read up to the size the file has, so the usual entry takes one read and no
    // second one to find the end; a file that tells no size is read to its end.
    const auto size = static_cast<std::size_t>(info.st_size);
    char buffer[4096];
    ssize_t n;
    while (bytes.size() <= LongestEntry && (size == 0 || bytes.size() < size) &&
           (n = read(fd, buffer, sizeof buffer)) > 0)
      bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

}  // namespace

TerminfoPlaces TerminfoPlaces::FromProcess() { return {Env("TERMINFO"), Env("TERMINFO_DIRS"), Env("HOME")}; }

std::vector<std::string> TerminfoPlaces::Directories() const {
  std::vector<std::string> dirs;
  if (!Terminfo.empty()) dirs.push_back(Terminfo);
  if (!Home.empty()) dirs.push_back(Home + "/.terminfo");
  bool systemListed = false;
  std::size_t start = 0;
  while (!TerminfoDirs.empty() && start <= TerminfoDirs.size()) {
    const std::size_t colon = std::min(TerminfoDirs.find(':', start), TerminfoDirs.size());
    const std::string part = TerminfoDirs.substr(start, colon - start);
    if (!part.empty()) {
      dirs.push_back(part);
    } else if (!systemListed) {
      dirs.insert(dirs.end(), std::begin(SystemDirectories), std::end(SystemDirectories));
      systemListed = true;
    }
    start = colon + 1;
  }
  if (!systemListed) dirs.insert(dirs.end(), std::begin(SystemDirectories), std::end(SystemDirectories));
  return dirs;
}

int ColoursOfEntry(const std::string& entry) {
  if (entry.size() < HeaderSize || entry.size() > LongestEntry) return -1;
  const int magic = Short(entry, 0);
  if (magic != LegacyMagic && magic != ExtendedMagic) return -1;
  const int namesSize = Short(entry, 2), boolCount = Short(entry, 4), numberCount = Short(entry, 6);
  if (namesSize < 0 || boolCount < 0 || numberCount <= ColorsIndex) return -1;
  std::size_t at = HeaderSize + static_cast<std::size_t>(namesSize) + static_cast<std::size_t>(boolCount);
  at += at % 2;  // the numbers start on an even byte
  const std::size_t width = magic == ExtendedMagic ? 4 : 2;
  at += width * ColorsIndex;
  if (at + width > entry.size()) return -1;
  const long colours = width == 4 ? Long(entry, at) : Short(entry, at);
  return colours < 0 ? -1 : static_cast<int>(std::min(colours, 1L << 24));
}

int TerminfoColours(const std::string& term, const TerminfoPlaces& places) {
  if (term.empty() || term == "." || term == ".." || term.find('/') != std::string::npos) return -1;
  // Two hex digits by hand: the first call of printf brings its code in, which
  // the start need not wait for.
  const auto first = static_cast<unsigned char>(term[0]);
  const char* const digits = "0123456789abcdef";
  const std::string hex{digits[first >> 4], digits[first & 0xF]};
  for (const std::string& dir : places.Directories()) {
    // ncurses files entries by their first letter, or (on some systems) its hex code.
    for (const std::string& sub : {std::string(1, term[0]), hex}) {
      const std::string entry = ReadEntryFile(dir + "/" + sub + "/" + term);
      if (!entry.empty()) return ColoursOfEntry(entry);
    }
  }
  return -1;
}

}  // namespace tui::platform
