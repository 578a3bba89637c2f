// Folder creation for every file the installer writes, in place of the image-help library's
// MakeSureDirectoryPathExists, which splits GBK names at 0x5C trail bytes and copies the path
// into a fixed buffer.
#pragma once

#include <string>

// Creates every folder named before the path's last separator, parents first; the last
// component is a file name unless the path ends in a separator. True when every such folder
// exists afterwards, also when another thread created one of them at the same moment. Any thread.
bool MakeSureFolderPathExists(const std::string& path);
