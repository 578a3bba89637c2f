// Which folders must exist before a file can be written at a path: the portable half of folder
// creation. GBK-aware, so a 0x5C trail byte inside a name never counts as a separator.
#pragma once

#include <string>
#include <vector>

// Every folder named before the path's last separator ("\" or "/"), parents first, each as a
// prefix of the path. The last component is a file name unless the path ends in a separator.
// Drive roots ("C:"), the root of the current drive and the "\\server\share" of a network path
// are not listed: they cannot be created, only exist. Empty components ("a\\b") are skipped.
std::vector<std::string> FoldersToCreate(const std::string& path);
