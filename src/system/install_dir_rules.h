// Where the product goes by default: the folder names and the path rules, free of any system call.
#pragma once

#include <string>

// Maker folder and product folder, appended to a drive root or to the application-data folder.
constexpr const char kProductSubPath[] = "\\Maroven\\Tolvar";

// The variable that names the program-files folder when the shell cannot: a 32-bit process on
// 64-bit Windows must look at the 32-bit folder.
const char* ProgramFilesVariable(int windowsBits);

// Cuts the path at its last backslash (a character, not a GBK trail byte); a path without one
// is returned whole.
std::string CutAtLastBackslash(const std::string& path);

// The machine-wide candidate beside the program-files folder: C:\Program Files -> C:\Maroven\Tolvar.
std::string MachineWideCandidate(const std::string& programFiles);

// The write probe lies in the maker folder, named after the product folder: Tolvartempqwer.tmp.
std::string ProbeFileFor(const std::string& candidate);

// The install folder for a folder the user picked in the folder browser: a drive root (whose
// last character is a backslash, GBK-aware) gets the maker and product folders, any other folder
// only the product folder. D:\ -> D:\Maroven\Tolvar, D:\Programs -> D:\Programs\Tolvar.
std::string InstallFolderForChoice(const std::string& chosen);
