// The publisher built without a compression library (the Windows build: the distribution offers
// libdeflate for the native build only). It writes releases without compressed copies; servers
// then send every file as it is.
#include "gzip_copy.h"

bool CanWriteGzipCopies() { return false; }

bool WriteGzipCopy(const std::filesystem::path&, std::string&) { return false; }
