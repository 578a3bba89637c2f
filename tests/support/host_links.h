// Links for tests: a junction or a symbolic link made the Windows way, or under Wine (which makes
// neither) a link of the host made with ln -s, which Wine shows as Windows shows a junction.
#pragma once

#include <string>

bool IsLink(const std::string& path);

// A junction at `link` (a new folder) to the folder `target`; under Wine a host link.
bool MakeJunction(const std::string& link, const std::string& target);

// A symbolic link to a file (Windows lets administrators make them); under Wine a host link.
bool MakeFileLink(const std::string& link, const std::string& target);

// Removes the link itself, never what it points to.
void RemoveLink(const std::string& link);
