/*
 * Sets up the registry redirection first, then ends any running main.exe copies.
 */
#include "support/window_isolation.h"

#include <gtest/gtest.h>

#include "support/child_process.h"

WindowIsolation::WindowIsolation() : registry_("main_window") {
  EXPECT_TRUE(registry_.active()) << "the registry roots could not be redirected";
  EndProcessesNamed("main.exe");
}
