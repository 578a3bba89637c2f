// The names a release may carry to the user's disk, shared by the publisher (which refuses a
// product folder that breaks them) and the installer (which refuses a file list that breaks them,
// signed or not): whatever one accepts, the other accepts too.
#pragma once

#include <string>
#include <vector>

// How a name's bytes are to be read: the publisher sees UTF-8 names, the installer GBK ones.
// Both keep ASCII characters as single bytes; only GBK may hide an ASCII byte (such as "|" or
// "\") as the second byte of a double-byte character, which is no character of its own.
enum class NameText { Utf8, Gbk };

// True for the names Windows gives to devices in every folder: CON, PRN, AUX, NUL, COM1-COM9 and
// LPT1-LPT9 in any letter case, also with an extension ("nul.txt", "Com1.tar.gz") or blanks
// before it ("CON .txt"), all of which open the device instead of a file.
bool NamesDevice(const std::string& name);

// Why one file or folder name cannot be installed on Windows, or "" when it can: empty, "." or
// "..", a character of < > : " | ? * or below 0x20, a device name, or a dot or blank at its end
// (Windows drops them, so the file would be created under another name). The path separators
// \ and / are the caller's: they split a path into names.
std::string NameProblem(const std::string& name, NameText text);

// Why a list of GBK paths as md5.txt and release.txt carry them ("\dir\file") cannot be
// installed, or "" when it can: a path that does not begin with exactly one backslash, a part
// that breaks NameProblem, or two paths that are one file on Windows (equal apart from letter
// case, of ASCII, full-width, Greek and Cyrillic letters alike; or a file where another path
// needs a folder of the same name). The message
// names the path at fault.
std::string ListedPathsProblem(const std::vector<std::string>& paths);
