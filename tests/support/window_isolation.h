// For tests that build the installer's main window in this process: its initialisation removes
// a registered older edition and asks running copies of the product to exit, so whatever the
// prefix holds (an older edition left registered, a main.exe left running by another test)
// would start or end programs and hold the window back. While a WindowIsolation lives, the
// window sees empty registry roots, and no copy of the sample product runs when it begins.
#pragma once

#include "support/registry_redirection.h"

class WindowIsolation {
 public:
  WindowIsolation();
  WindowIsolation(const WindowIsolation&) = delete;
  WindowIsolation& operator=(const WindowIsolation&) = delete;

  bool active() const { return registry_.active(); }

 private:
  RegistryRedirection registry_;
};
