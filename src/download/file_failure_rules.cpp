#include "download/file_failure_rules.h"

namespace {

constexpr uint32_t kLastingErrors[] = {
    3,    // ERROR_PATH_NOT_FOUND: a folder on the way cannot be made
    5,    // ERROR_ACCESS_DENIED
    19,   // ERROR_WRITE_PROTECT
    39,   // ERROR_HANDLE_DISK_FULL
    82,   // ERROR_CANNOT_MAKE
    112,  // ERROR_DISK_FULL
    123,  // ERROR_INVALID_NAME
    161,  // ERROR_BAD_PATHNAME
    206,  // ERROR_FILENAME_EXCED_RANGE
    1816, // ERROR_NOT_ENOUGH_QUOTA
};

}  // namespace

bool IsLastingFileError(uint32_t systemError) {
  for (uint32_t code : kLastingErrors) {
    if (code == systemError) return true;
  }
  return false;
}
