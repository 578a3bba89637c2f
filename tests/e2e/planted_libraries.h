// Marker libraries (tests/e2e/markers) placed where an attacker could place a library: beside a
// program in the Downloads folder, in the temporary folder. Each marker records the programs that
// load it; the test then reads who loaded what.
#pragma once

#include <string>
#include <vector>

class PlantedLibraries {
 public:
  // Copies every marker of <build>\markers into each folder.
  explicit PlantedLibraries(std::vector<std::string> folders);
  // Removes the markers and their records again.
  ~PlantedLibraries();
  PlantedLibraries(const PlantedLibraries&) = delete;
  PlantedLibraries& operator=(const PlantedLibraries&) = delete;

  // False when there were no markers or one could not be copied.
  bool planted() const { return planted_; }
  // The markers' names without ".dll" ("iphlpapi").
  const std::vector<std::string>& names() const { return names_; }
  // One line "<marker path> loaded by <program>" per load recorded so far; "" when none was.
  std::string Loads() const;

 private:
  std::vector<std::string> folders_;
  std::vector<std::string> names_;
  bool planted_ = false;
};

// While it lives, every program started under Wine loads the given libraries native-first: a
// library found beside the program comes before the system's own, as Windows treats every
// library that is no known DLL. Wine otherwise prefers its built-in copies, which would hide a
// search that reaches the wrong folder. The switch is Wine's per-user DllOverrides key, which
// each new process reads; WINEDLLOVERRIDES does the same, but Wine takes it from the environment
// that wine itself was started with, not from the one a program hands its child (measured: a
// marker beside a child stayed unloaded).
class NativeFirstLoading {
 public:
  explicit NativeFirstLoading(const std::vector<std::string>& names);
  // Puts back the values that were there before.
  ~NativeFirstLoading();
  NativeFirstLoading(const NativeFirstLoading&) = delete;
  NativeFirstLoading& operator=(const NativeFirstLoading&) = delete;

  // False when the key could not be written.
  bool active() const { return active_; }

 private:
  struct Earlier {
    std::string name;
    bool existed;
    std::string value;
  };
  std::vector<Earlier> earlier_;
  bool active_ = false;
};
