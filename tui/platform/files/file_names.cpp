/*
 * Splits paths, compares names without regard to ASCII case, and builds and recognises the names
 * of temporary files. The functions keep no state and touch no disk. A temporary name is
 * TemporaryPrefix followed by TemporarySuffix, and the two recognisers take names apart by the
 * same marker and length, so a change to one side must be made to the other.
 */
#include "tui/platform/files/file_names.h"

#include <algorithm>
#include <cctype>

#include "tui/platform/files/files.h"

namespace tui::platform {

namespace {

constexpr std::size_t TemporarySuffixLength = 6;
// The array also holds the closing NUL, so its users take sizeof less one, which is 62 letters.
constexpr char SuffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  const auto slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  parts.Dir = path.substr(0, nameStart);
  // The search starts after the last slash, so a dot in a directory does not count: "a.b/c.tar.gz"
  // gives "a.b/", "c" and ".tar.gz". A name such as ".rc" has an empty Name and is all Ext.
  const auto dot = path.find('.', nameStart);
  parts.Name = path.substr(nameStart, dot == std::string::npos ? std::string::npos : dot - nameStart);
  if (dot != std::string::npos) parts.Ext = path.substr(dot);
  return parts;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*") return true;
  std::size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first stands for nothing. On a later mismatch the match resumes here with the
      // star one character longer; going back to the latest star is enough.
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool FitsMask(std::uint8_t attr, std::uint8_t mask) {
  constexpr std::uint8_t special = AttrHidden | AttrSystem | AttrDirectory;
  // Read-only and archive never hide an entry. Attributes 0x12 against mask 0x10 leave 0x02, so a
  // hidden directory is not found.
  return (attr & special & ~mask) == 0;
}

std::string TemporaryPrefix(const std::string& name) { return "." + name + ".dialshift-"; }

std::string TemporarySuffix(std::uint64_t bits) {
  std::string suffix;
  for (std::size_t i = 0; i < TemporarySuffixLength; ++i) {
    // Base 62 digits, lowest first: 63 gives "BBAAAA".
    suffix.push_back(SuffixLetters[bits % (sizeof SuffixLetters - 1)]);
    bits /= sizeof SuffixLetters - 1;
  }
  return suffix;
}

bool IsAnyTemporaryName(const std::string& name) {
  const std::string marker = TemporaryPrefix("").substr(1);  // ".dialshift-"
  const std::size_t tail = marker.size() + TemporarySuffixLength;
  // Beyond the leading dot and the 17 characters of marker and suffix, at least one must remain
  // for the name.
  return name.size() > tail + 1 && name[0] == '.' &&
         IsTemporaryName(name, name.substr(0, name.size() - TemporarySuffixLength)) &&
         name.compare(name.size() - tail, marker.size(), marker) == 0;
}

bool IsTemporaryName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + TemporarySuffixLength || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace tui::platform
