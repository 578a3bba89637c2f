// The text of md5.txt, the release's file list: one line per product file, ended by CR LF,
//   "%08x%08x%08x%08x\t%08x%08x\t" + relative path
// with the digest's four state words (see md5.h), the size's high and low words, and the path
// below the install folder, beginning with a backslash, in GBK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "release/download_job.h"
#include "digest/md5.h"
#include "release/name_rules.h"

// The largest md5.txt that is loaded: room for well over 50,000 entries of the longest paths.
// A larger file comes from a broken or hostile server and would exhaust a 32-bit address space.
constexpr uint64_t kMaxJobListBytes = 16u << 20;

// One list line, CR LF included.
std::string FormatJobLine(const Digest& digest, uint64_t size, const std::string& relativePath);

// Replaces `jobs` by the entries of a list text. The text ends at its first zero byte and is
// trimmed; its lines are cut at CR LF and the list ends at the first empty line, so a bare LF
// does not separate lines. Each line's path is the text after its last tab (the whole line when
// it has none), trimmed; the digest and size are read from the text before that tab as far as
// they parse, the rest staying 0. Lines whose path is not a safe relative path are dropped.
// Jobs start Pending. Returns false when the text is blank.
bool ParseJobList(const std::string& text, std::vector<DownloadJob>& jobs);

// What the installer loads from a fetched md5.txt: ParseJobList's reading, except that a list
// holding any line whose path breaks the publisher's name rules (see ListedPathsProblem) or has
// no path is refused as a whole, with `jobs` emptied and `problem` naming the line at fault: no
// publisher wrote it. Returns ParseJobList's result otherwise, with `problem` empty.
bool ParseCheckedJobList(const std::string& text, std::vector<DownloadJob>& jobs, std::string& problem);

// A path from the list may only name a file or folder below the folder it is appended to: it
// begins with exactly one backslash, and every part after it (split at "\" and "/", GBK-aware)
// is non-empty, is not "." or "..", holds no ":" (no drive, no alternate data stream) and is no
// device name.
bool IsSafeRelativePath(const std::string& path);

// True when the job lists exactly this digest.
bool JobHasDigest(const DownloadJob& job, const Digest& digest);
