#include "support/directory_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace testing_support {

namespace {

void PutField(editor::DialEntry& entry, std::size_t offset, std::size_t size,
              std::string_view bytes) {
  const std::size_t n = std::min(size, bytes.size());
  std::memcpy(entry.Bytes.data() + offset, bytes.data(), n);
  std::fill(entry.Bytes.begin() + static_cast<std::ptrdiff_t>(offset + n),
            entry.Bytes.begin() + static_cast<std::ptrdiff_t>(offset + size), std::uint8_t{0});
}

}  // namespace

std::unique_ptr<editor::DialEntry> MakeEntry(const EntrySpec& spec) {
  auto entry = std::make_unique<editor::DialEntry>();
  PutField(*entry, 0, 25, spec.Name);
  PutField(*entry, 25, 17, spec.Number);
  PutField(*entry, 58, 6, spec.LastOn);
  entry->Bytes[64] = static_cast<std::uint8_t>(spec.TimesCalled & 0xFF);
  entry->Bytes[65] = static_cast<std::uint8_t>(spec.TimesCalled >> 8);
  return entry;
}

void FillDirectory(const std::vector<EntrySpec>& specs) {
  ClearDirectory();
  const std::size_t n = std::min<std::size_t>(specs.size(), editor::MaxEntries);
  for (std::size_t i = 0; i < n; ++i) editor::Directory.Entries[i + 1] = MakeEntry(specs[i]);
  editor::Directory.Count = static_cast<std::int16_t>(n);
}

void FillNumberedDirectory(int n) {
  std::vector<EntrySpec> specs;
  for (int i = 1; i <= n; ++i) {
    char number[18];
    std::snprintf(number, sizeof number, "555-%04d", i);
    specs.push_back({"BBS " + std::to_string(i), number, "010192",
                     static_cast<std::uint16_t>(n - i)});
  }
  FillDirectory(specs);
}

void ClearDirectory() {
  for (auto& entry : editor::Directory.Entries) entry.reset();
  editor::Directory.Count = 0;
}

std::vector<std::string> NamesInOrder() {
  std::vector<std::string> names;
  for (int i = 1; i <= editor::Directory.Count; ++i)
    names.emplace_back(editor::Directory.Entries[i]->Name());
  return names;
}

std::vector<const editor::DialEntry*> RecordsInOrder() {
  std::vector<const editor::DialEntry*> records;
  for (int i = 1; i <= editor::Directory.Count; ++i)
    records.push_back(editor::Directory.Entries[i].get());
  return records;
}

}  // namespace testing_support
