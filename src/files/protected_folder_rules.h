// The rights of the folders that an installation for the whole machine creates, and the decision
// about a folder that is already there: the portable half of protecting the installed product
// from the machine's standard users, who would otherwise inherit the right to change what
// administrators later run (a folder at the root of the system drive inherits "Authenticated
// Users: Modify").
#pragma once

#include <string>

// Owner Administrators; SYSTEM and Administrators full control, Users read and execute, each
// inherited by the folders and files inside; nothing inherited from the parent.
constexpr char kProtectedFolderSddl[] = "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// The product's own data folder, which the product writes with the user's rights: Users may
// modify it and what is inside, besides what it inherits from the product folder.
constexpr char kUserDataFolderSddl[] = "D:AI(A;OICI;0x1301bf;;;BU)";

// What is found at a folder's path, as the system tells it once the path is opened without
// following a link at its last name.
struct FoundFolder {
  bool exists = false;
  bool folder = false;
  bool reparsePoint = false;
  std::string finalPath;  // GetFinalPathNameByHandle's answer
};

enum class FolderUse {
  kCreate,   // missing: create it protected
  kTakeOver, // a real folder at the path asked for: make it the administrators' and protect it
  kRefuse,   // a file, a link or a junction, or reached through one: write nothing there
};

// askedPath is the full, long form of the folder's path.
FolderUse DecideFolderUse(const FoundFolder& found, const std::string& askedPath);
