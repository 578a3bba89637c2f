// Reads a file of tests/system/fixtures as bytes, natively and under Wine.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Empty when the file cannot be read; the caller's comparison then fails visibly.
inline std::string ReadFixture(const std::string& name) {
  const char* sourceDir = std::getenv("INSTALLER_SOURCE_DIR");
  std::string path = std::string(sourceDir ? sourceDir : ".") + "/tests/system/fixtures/" + name;
#ifdef _WIN32
  // Wine shows the Linux file system as drive Z:.
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
