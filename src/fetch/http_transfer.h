// HTTP and HTTPS GETs through WinINet (the URL's scheme decides; certificates are checked by the
// system and a failed check fails the fetch). A fetch is planned (fetch_plan.h), performed into a sink
// (fetch_sink.h) and judged (fetch_verdict.h). Both calls block the calling thread, keep no state between
// calls (each opens and closes its own session) and never throw. Any thread may call them.
#pragma once

#include <cstdint>
#include <windows.h>

#include <atomic>
#include <string>

#include "digest/md5.h"
#include "digest/sha256.h"

// Time-outs of one fetch, in milliseconds. A server that accepts and then stalls fails the fetch
// after receiveTimeoutMs instead of holding the calling thread for ever.
struct FetchOptions {
  uint32_t connectTimeoutMs = 5000;
  uint32_t sendTimeoutMs = 5000;
  uint32_t receiveTimeoutMs = 30000;
  // When set and true, the transfer ends between two reads and the fetch fails. A flag rather than
  // an event: it is looked at before every read, and a wait, even one that does not block, is a
  // call into the kernel (under Wine a round trip to its server). Owned by the caller; must live
  // for the whole fetch.
  const std::atomic<bool>* stop = nullptr;
  // A file that breaks off is continued by the next fetch into the same path, also in a later
  // run: its resume record is kept in a sidecar beside it (fetch_resume.h) until it is complete.
  bool resumable = false;
  // When set, receives what happened (for the log).
  struct FetchReport* report = nullptr;
  // FetchToFileAndDigest only (its caller compares the digest): ask for a gzip body and let the
  // platform decode it as it arrives. The file and its digest are those of the decoded bytes; an
  // encoded answer is complete when its decoding ended cleanly, and the caller's digest tells the
  // rest (a cut, corrupt or wrong copy never matches). FetchToFile ignores it.
  bool acceptGzip = false;
  // The most bytes the file may have, counted after decoding and including a continued partial
  // file's. A body that would pass it ends the transfer at once: the fetch fails and the file and
  // its resume record are removed. Every fetch of the installer sets one (see fetch_limits.h).
  uint64_t byteLimit = UINT64_MAX;
};

// What one fetch met, for the log.
struct FetchReport {
  unsigned status = 0;      // of the last answer; 0 when none came
  uint32_t error = 0;       // the platform's error code when no answer came or a read failed
  uint64_t resumedFrom = 0;  // the partial file's length that a 206 continued; 0 from the start
  uint64_t bytes = 0;       // body bytes received (after resumedFrom)
  bool overLimit = false;   // the body would have passed the byte limit
  uint32_t fileError = 0;   // the system's error code when the local file could not be opened or written
};

// Fetches url into the file at path (creating its folders; the file is opened without sharing
// and truncated, unless a resumable fetch continues it). True only when a 2xx answer's body was
// read to its end and written; an error status, a body shorter than its Content-Length, a failed or stalled transfer, an unusable URL
// or path all give false. A partial file is left as it is, except one that passed the byte limit. Nothing is read from or written to
// the URL cache, and no cookies are sent or kept.
bool FetchToFile(std::string url, std::string path);
bool FetchToFile(std::string url, std::string path, const FetchOptions& options);

// FetchToFile that also hashes the body as it writes it: on true, `digest` is the MD5 of the
// file's whole content, so verifying it needs no second read of the file. Unchanged on false.
bool FetchToFileAndDigest(std::string url, std::string path, Digest& digest);
bool FetchToFileAndDigest(std::string url, std::string path, Digest& digest, const FetchOptions& options);

// FetchToFileAndDigest that also gives the body's SHA-256, from the same bytes.
bool FetchToFileAndDigests(std::string url, std::string path, Digest& md5Digest, Sha256Digest& sha256Digest,
                           const FetchOptions& options);

// How every later request of the process reaches its host: the account's own internet settings
// (the default), straight, or through the proxy `server` ("host:port", or WinINet's
// "http=host:port;..." list) with the hosts in `bypass` (may be "") reached straight. Call once,
// before any transfer starts: it is not synchronised with them.
enum class FetchRoute { AccountSettings, Direct, Proxy };
void SetFetchRoute(FetchRoute route, const std::string& server = std::string(), const std::string& bypass = std::string());

// A fire-and-forget GET: follows at most one 301/302/303 redirect by hand, never reads a body,
// swallows every failure. Connect, send and receive each time out after 10 s.
void VisitUrl(std::string url);
