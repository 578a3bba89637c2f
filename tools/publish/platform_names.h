// What the publisher needs from the platform it runs on: file names in GBK, the command line as
// paths, and an atomic file replacement.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One file or folder name in GBK; false when some character of it has no GBK form (or the
// name is not valid text in the platform's own encoding).
bool ToGbkName(const std::filesystem::path& name, std::string& gbk);

// A text given in UTF-8 as GBK bytes; false when it is not valid UTF-8 or some character of it
// has no GBK form.
bool Utf8ToGbk(const std::string& utf8, std::string& gbk);

// The path with every letter in upper case, as Windows compares file names: two product paths
// with the same key would be one file on the user's disk.
std::string CaseFoldKey(const std::filesystem::path& relative);

// The name a published file gets inside the release tree. The tree is served as it lies, and
// the installer asks for GBK bytes: on Linux, where names are bytes, the GBK bytes themselves;
// on Windows the name unchanged (its servers map request bytes to names in the ANSI code page).
std::filesystem::path ServedName(const std::filesystem::path& name, const std::string& gbk);

// The program's arguments (without the program name), in the platform's full character set.
std::vector<std::filesystem::path> CommandLineArguments(int argc, char** argv);

// Moves `from` over `to` in one step, replacing a file that is there.
bool MoveFileOver(const std::filesystem::path& from, const std::filesystem::path& to);
