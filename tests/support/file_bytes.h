// Whole files as bytes, for tests that set up and check real files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// Creates or replaces the file with exactly these bytes.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace testing_support
