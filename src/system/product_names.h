// The installed product's name and the files of it that the installer points at.
#pragma once

// Shown in the list of installed programs and used as the name of the shortcuts and of the
// start-menu folder.
constexpr char kProductDisplayName[] = "Brenlo";

// Appended to the install folder.
constexpr char kProgramFile[] = "\\main.exe";
constexpr char kUninstallerFile[] = "\\uninstal.exe";
