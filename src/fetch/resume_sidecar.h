// The sidecar file that keeps a partial file's resume record across tries and across runs of the
// installer (fetch_resume.h gives its name and text). Any thread; a failure to write or read it
// only costs the resumption.
#pragma once

#include <string>

#include "fetch/fetch_resume.h"

// The record for the partial file at `path`: the sidecar's URL, validator and length, and the
// file's size as the offset. An empty record when either file is missing or the sidecar is
// unreadable.
ResumeRecord LoadResumeRecord(const std::string& path);
// Writes the sidecar of the file at `path`.
void SaveResumeRecord(const std::string& path, const ResumeRecord& record);
// Removes the sidecar of the file at `path`, if there is one.
void DropResumeRecord(const std::string& path);
