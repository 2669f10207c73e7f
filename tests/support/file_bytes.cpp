/*
 * Moves whole files through binary streams, so line ends and NULs pass unchanged; the stream's
 * destructor flushes and closes the file before WriteFile returns.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <iterator>

namespace testing_support {

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testing_support
