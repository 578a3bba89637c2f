#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "patch_maker.h"

extern char** environ;

namespace fs = std::filesystem;

bool CanMakePatches() { return true; }

bool MakePatch(const fs::path& source, const fs::path& target, const fs::path& patch, std::string& error) {
  // -f: replace an older output; -S none: no secondary compression; -D: the files' own bytes,
  // never what an external decompressor would make of a compressed file (a product's .gz, say).
  std::vector<std::string> arguments = {"xdelta3", "-e", "-f", "-D", "-S", "none", "-s", source.string(), target.string(),
                                        patch.string()};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, "xdelta3", nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    error = std::string("could not run xdelta3 (install Debian's xdelta3): ") + std::strerror(spawned);
    return false;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::string("xdelta3: ") + std::strerror(errno);
      return false;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "xdelta3 failed on " + target.u8string();
    return false;
  }
  return true;
}
