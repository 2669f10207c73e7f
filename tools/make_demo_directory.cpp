// Writes the demo dialing directory (examples/TELIX.FON) to the path given, or to
// TELIX.FON in the current directory.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "demo_directory.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: make_demo_directory [OUTPUT]\n";
    return 2;
  }
  const char* path = argc == 2 ? argv[1] : "TELIX.FON";
  const std::string bytes = demo::MakeDemoDirectory();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::perror(path);
    return 1;
  }
  std::cout << "wrote " << demo::EntryCount << " entries (" << bytes.size() << " bytes) to " << path << "\n";
  return 0;
}
