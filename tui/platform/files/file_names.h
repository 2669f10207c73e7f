// Names as the DOS file services match them, for the host's services and the ones
// held in memory alike: ASCII case ignored, DOS wildcards, the attribute mask, and
// the hidden names of temporary files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tui::platform {

bool EqualIgnoringCase(const std::string& a, const std::string& b);
bool HasWildcard(const std::string& name);
// "*" matches any run of characters and "?" any one, ignoring ASCII case. "*.*" is
// every name, with or without a dot, as on DOS.
bool MatchesWildcard(const std::string& pattern, const std::string& name);
// Entries with the hidden, system or directory bit are found only when the mask has it.
bool FitsMask(std::uint8_t attr, std::uint8_t mask);

// A temporary file for Name is named "." + Name + ".dialshift-" + six letters or
// digits: hidden, and marked as this program's with a name no person would choose,
// so the clean-up of what a killed save left never takes a file of the user's.
std::string TemporaryPrefix(const std::string& name);
// The six letters or digits that Bits gives.
std::string TemporarySuffix(std::uint64_t bits);
bool IsTemporaryName(const std::string& name, const std::string& prefix);
// Whether Name is that of a temporary file for any name.
bool IsAnyTemporaryName(const std::string& name);

}  // namespace tui::platform
