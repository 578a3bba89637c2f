// What the demo tells about a run and about the installation it leaves, read where a user would
// find it: files, version record, shortcuts and uninstall entry. Written as "key=value" lines in
// the ANSI code page (GBK), one fact a line, for tools/demo/report.py to present.
#pragma once

#include <windows.h>

#include <fstream>
#include <string>

class Findings {
 public:
  // Creates or empties the file.
  explicit Findings(const std::string& path);
  Findings(const Findings&) = delete;
  Findings& operator=(const Findings&) = delete;

  bool valid() const { return static_cast<bool>(out_); }
  // Each line reaches the file at once, so a run that ends early still leaves what it saw.
  void Add(const std::string& key, const std::string& value);
  // Adds "error=<what>" and returns the driver's failure status, 1.
  int Fail(const std::string& what);

 private:
  std::ofstream out_;
};

// "1.234" for a span of milliseconds.
std::string Seconds(DWORD milliseconds);

// The folder the product's uninstall entry names (per user or machine-wide), or "" when no entry
// names one.
std::string InstalledFolder();

// Adds the installation in `dir`: every file below it, the version record, the shortcuts with
// their targets and the uninstall entry's values. The completion report writes the install time
// into the version record on its own thread; this waits up to timeoutMs for it. COM must be
// initialised on the calling thread.
void AddInstallation(Findings& findings, const std::string& dir, DWORD timeoutMs);
