// Updates by patch: when the release offers patches.txt, a pending file whose installed copy is
// one the list names a patch for is made from that copy and the patch instead of being fetched
// whole. The patch is checked by what it makes (the file's MD5, and its SHA-256 in a signed
// release), so whatever goes wrong the caller fetches the whole file as before.
#pragma once

#include <string>

#include "download/install_context.h"
#include "fetch/http_transfer.h"

// Loads the release's patches.txt into context.patches when patches are enabled, the release's
// update.ini announces them (Patches=1) and some pending job has an installed copy to patch;
// leaves the list empty otherwise, also when the file is
// missing, too large, or (in a verified signed release) not the one release.txt names. Install
// thread, after classification and before the workers start; takes the list's lock. Keeps no
// file behind.
void LoadReleasePatches(InstallContext& context, const std::string& downloadUrl);

// Stages the job's file from its installed copy and a patch: fetches the patch (as gzip when
// the context asks for compressed answers), decodes it against the installed copy, which is only
// read, into the staging path, and checks the result against the job's digests. "" when the file
// is staged; kNoPatch when no patch applies (or the job was tried before in this run: its patch
// is tried once); otherwise what failed, for the log. Blocks for the transfer; ends early when
// options.stop is set. `report` receives the patch's transfer.
extern const char kNoPatch[];
std::string StageByPatch(const InstallContext& context, const DownloadJob& job, const FetchOptions& options,
                         FetchReport& report);
