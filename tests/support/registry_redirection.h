// Both registry roots of this process pointed at empty scratch keys for the object's life, so
// that code under test reads and writes HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER without seeing
// or touching the prefix's own. Process-wide (RegOverridePredefKey); one at a time, not nested.
#pragma once

#include <windows.h>

#include <string>

#include "framework/handle.h"

class RegistryRedirection {
 public:
  explicit RegistryRedirection(const std::string& name)
      : scratch_("Software\\InstallerTests\\" + name + "_" + std::to_string(::GetCurrentProcessId())) {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, scratch_.c_str());
    machine_ = CreateScratchKey("machine");
    user_ = CreateScratchKey("user");
    active_ = machine_ && user_ && ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_.get()) == ERROR_SUCCESS &&
              ::RegOverridePredefKey(HKEY_CURRENT_USER, user_.get()) == ERROR_SUCCESS;
  }
  ~RegistryRedirection() {
    ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    machine_.reset();
    user_.reset();
    ::RegDeleteTreeA(HKEY_CURRENT_USER, scratch_.c_str());
  }
  RegistryRedirection(const RegistryRedirection&) = delete;
  RegistryRedirection& operator=(const RegistryRedirection&) = delete;

  // False when the roots could not be redirected; the caller's test must not go on then.
  bool active() const { return active_; }
  // The scratch keys that stand in for the two roots.
  HKEY machine() const { return machine_.get(); }
  HKEY user() const { return user_.get(); }

 private:
  UniqueRegKey CreateScratchKey(const char* leaf) const {
    HKEY key = nullptr;
    ::RegCreateKeyExA(HKEY_CURRENT_USER, (scratch_ + "\\" + leaf).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr);
    return UniqueRegKey(key);
  }

  std::string scratch_;
  UniqueRegKey machine_;
  UniqueRegKey user_;
  bool active_ = false;
};
