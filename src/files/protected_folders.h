// The install folder and the staging folder, prepared so that the machine's standard users cannot
// change what the elevated installer and the product's uninstaller later trust (see
// protected_folder_rules.h for the rights and the decision about a folder already there).
#pragma once

#include <string>

enum class FolderPreparation {
  kReady,
  kRefused,  // a file, a link or a junction stands at the folder or on its way: nothing was written
  kFailed,   // a folder could not be created or its rights could not be set
};

// Makes sure `folder` exists as a real folder at the path asked for. The deepest folder that
// already exists on its way (or the folder itself) must be a real folder where the path says; the
// missing ones are then created. With `sddl` (an installation for the whole machine) the folders
// created get that descriptor, and an existing `folder` itself is given its owner and rights
// (applied to what is inside as well); folders above it that were already there are left as they
// are. Without `sddl` the folders get the rights they inherit.
FolderPreparation PrepareFolder(const std::string& folder, const char* sddl);
