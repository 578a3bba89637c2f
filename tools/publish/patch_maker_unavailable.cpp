/*
 * Reports that this build makes no patches; MakePatch always fails with a message pointing to the
 * native publisher.
 */
#include "patch_maker.h"

bool CanMakePatches() { return false; }

bool MakePatch(const std::filesystem::path&, const std::filesystem::path&, const std::filesystem::path&,
               std::string& error) {
  error = "this publisher cannot make patches (publish.exe has no VCDIFF encoder); use the native publisher";
  return false;
}
