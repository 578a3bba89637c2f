// Makes a VCDIFF patch from an older file to a newer one with the reference encoder, xdelta3
// (`xdelta3 -e -S none`: no secondary compression, so that the installer's decoder reads it and
// the transport's gzip still compresses it). The native publisher runs Debian's xdelta3; the
// Windows build has none and refuses.
#pragma once

#include <filesystem>
#include <string>

// Whether this build can make patches.
bool CanMakePatches();

// Writes the patch that turns `source` into `target` to `patch` (replacing it). False, with
// `error` saying why, when the encoder could not be run or failed.
bool MakePatch(const std::filesystem::path& source, const std::filesystem::path& target,
               const std::filesystem::path& patch, std::string& error);
