// Verification of a file on disk against its entry in the release's file list.
#pragma once

#include <string>

#include "release/download_job.h"

// True when the file's MD5 digest equals the job's four words and, for a job with a SHA-256, its
// SHA-256 equals that too; both come from one read (a large file's on two threads,
// stream_digests.h). False when the file cannot be opened without sharing (missing, a folder,
// held open by another process, path too long) or cannot be read to its end. The file is
// streamed through fixed buffers, so files of any size (4 GiB and more too) are verified with
// constant memory. Creates the folders on the way to the path, as every file operation of the
// download engine does. Blocks while it reads; safe to call from several threads at once.
bool FileMatchesDigest(const std::string& path, const DownloadJob& job);
