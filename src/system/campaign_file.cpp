/*
 * Writes the campaign file for this build's PRODUCT_ID into the install folder's data subfolder,
 * and reads a campaign number back from such a file. The text layout and the search come from
 * campaign_text. This file does only the I/O: writing goes through OpenFileSafely, and reading
 * loads the whole file into memory.
 */
#include "system/campaign_file.h"

#include <windows.h>

#include <new>

#include "files/folders.h"
#include "files/safe_file.h"
#include "log/install_log.h"
#include "framework/handle.h"
#include "system/campaign_text.h"
#include "system/product_id.h"

bool WriteProductIdXml(const std::string& installDir) {
  const std::string text = FormatProductIdXml(PRODUCT_ID);
  const std::string path = installDir + "\\data\\productid.xml";
  MakeSureFolderPathExists(path);
  // The data folder stays writable by the users, for the product's own data.
  std::string refusal;
  // On failure refusal receives the reason, which is logged with the path.
  UniqueFile file = OpenFileSafely(path, GENERIC_WRITE, 0, true, &refusal);
  if (!file) {
    LogLine(path + " not written: " + refusal);
    return false;
  }
  DWORD written = 0;
  // A short write counts as failure as well.
  return ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

std::string ReadCampaignId(const std::string& path) {
  // With share mode 0 the open fails while another handle is open on the file, and the result is
  // then empty.
  UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::string();
  LARGE_INTEGER size = {};
  // Past 2 GB the file cannot be held by this 32-bit process, let alone be a campaign file.
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFFF) return std::string();
  std::string bytes;
  try {
    // A size that memory cannot supply throws, and that is turned into an empty result.
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    return std::string();
  }
  DWORD read = 0;
  // For an empty file ReadFile is skipped; read stays 0 and the search runs on empty text.
  if (!bytes.empty() &&
      !::ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr)) {
    return std::string();
  }
  bytes.resize(read);
  return FindCampaignId(bytes);
}
