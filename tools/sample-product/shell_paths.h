// Shell folders and shortcut targets, as the sample uninstaller and the end-to-end tests that
// check its work read them. ANSI (GBK) paths, like the installer's.
#pragma once

#include <string>

// The file-system path of a shell folder (a CSIDL value), or "" when it cannot be resolved.
std::string ShellFolderPath(int csidl);

// The text in UTF-16, converted from the ANSI code page; "" when it cannot be converted.
std::wstring AnsiToWide(const std::string& text);

// The target a shortcut file names, or "" when it cannot be read. COM must be initialised on the
// calling thread.
std::string ReadLinkTarget(const std::string& linkPath);
