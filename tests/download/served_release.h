// Releases for the download phase tests, written by the release publisher into the folder that
// the test servers serve (with_servers.py --root, named by INSTALLER_TEST_SERVED_ROOT). Each
// release lies below its own name, so a test's server base is "http://HOST:PORT/<name>".
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "release_publisher.h"
#include "support/scratch_folder.h"

struct ProductFile {
  std::string relativePath;  // "\a.bin", below the product folder
  std::string bytes;
};

class ServedRelease {
 public:
  // Publishes the files as release folder "r1" below <served root>\<name>; valid() tells whether
  // it worked, error() why not.
  ServedRelease(const std::string& name, const std::vector<ProductFile>& files) : name_(name) {
    const char* root = std::getenv("INSTALLER_TEST_SERVED_ROOT");
    if (!root) {
      error_ = "INSTALLER_TEST_SERVED_ROOT is not set";
      return;
    }
    // The servers run on Linux; Wine shows the Linux file system as drive Z:.
    std::string windowsRoot = std::string("Z:") + root;
    for (char& c : windowsRoot) {
      if (c == '/') c = '\\';
    }
    releaseRoot_ = windowsRoot + "\\" + name;
    ScratchFolder::RemoveTree(releaseRoot_);
    ScratchFolder product("product_" + name);
    for (const ProductFile& file : files) WriteBytes(product.path() + file.relativePath, file.bytes);
    const PublishOutcome outcome = PublishRelease({product.path(), releaseRoot_, "r1", "1.0"});
    published_ = outcome.published;
    error_ = outcome.error;
  }
  ~ServedRelease() { ScratchFolder::RemoveTree(releaseRoot_); }
  ServedRelease(const ServedRelease&) = delete;
  ServedRelease& operator=(const ServedRelease&) = delete;

  bool valid() const { return published_; }
  const std::string& error() const { return error_; }
  // The URL path of the release's base ("/<name>") and of one product file in it.
  std::string BasePath() const { return "/" + name_; }
  std::string FilePath(const std::string& relativePath) const {
    std::string path = BasePath() + "/r1" + relativePath;
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    return path;
  }

 private:
  std::string name_;
  std::string releaseRoot_;
  bool published_ = false;
  std::string error_;
};
