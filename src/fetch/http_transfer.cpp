#include "fetch/http_transfer.h"

#include <windows.h>

#include <vector>

#include "fetch/fetch_plan.h"
#include "fetch/fetch_sink.h"
#include "fetch/fetch_verdict.h"
#include "text/gbk_text.h"
#include "fetch/http_rules.h"
#include "digest/md5.h"
#include "fetch/resume_sidecar.h"
#include "fetch/wininet_api.h"
#include "framework/handle.h"

namespace {

struct InternetHandleTraits {
  using Value = HINTERNET;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { WinInet().InternetCloseHandle(v); }
};
using UniqueInternet = UniqueHandle<InternetHandleTraits>;

constexpr DWORD kReadSize = 10240;
constexpr size_t kBufferSize = 10244;
constexpr DWORD kVisitTimeoutMs = 10000;
// Always from the server, never into the user's internet cache (without NO_CACHE_WRITE WinINet
// keeps a second copy of every downloaded file there), and no cookies either way.
constexpr DWORD kFetchFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES;
// Redirects are followed by hand, once. The body is never read, so nothing worth caching arrives;
// without NO_CACHE_WRITE every report would still leave an empty entry in the user's cache.
constexpr DWORD kVisitFlags = INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_CACHE_WRITE;

struct Route {
  FetchRoute route = FetchRoute::AccountSettings;
  std::string server;
  std::string bypass;
};

Route& TheRoute() {
  static Route route;
  return route;
}

HINTERNET OpenSession(const char* agent) {
  const Route& r = TheRoute();
  if (r.route == FetchRoute::Proxy) {
    return WinInet().InternetOpenA(agent, INTERNET_OPEN_TYPE_PROXY, r.server.c_str(),
                                   r.bypass.empty() ? nullptr : r.bypass.c_str(), 0);
  }
  const DWORD type = r.route == FetchRoute::Direct ? INTERNET_OPEN_TYPE_DIRECT : INTERNET_OPEN_TYPE_PRECONFIG;
  return WinInet().InternetOpenA(agent, type, nullptr, nullptr, 0);
}

struct HttpTarget {
  std::string host;
  INTERNET_PORT port = 0;  // the URL's, or its scheme's default (80, 443)
  std::string object;      // path and query
  bool secure = false;     // https: TLS, with the system's certificate checks, none of them relaxed
};

DWORD RequestFlags(const HttpTarget& target, DWORD flags) {
  return target.secure ? flags | INTERNET_FLAG_SECURE : flags;
}

bool CrackHttpUrl(const std::string& url, HttpTarget& target) {
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  // Non-zero lengths with null buffers ask for pointers into `url` itself.
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!WinInet().InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return false;
  const bool knownScheme = parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (!knownScheme || parts.lpszHostName == nullptr || parts.dwHostNameLength == 0) return false;
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  target.port = parts.nPort;
  target.object.clear();
  if (parts.lpszUrlPath) target.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) target.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.object.empty()) target.object = "/";
  return true;
}

// Browser mode: unsafe characters before any "?" or "#" are percent-encoded and "." and ".."
// segments resolved; the query is left alone. Non-ASCII bytes are escaped first: some
// implementations convert the URL through wide characters and mangle double-byte text.
bool CanonicalizeUrl(const std::string& rawUrl, std::string& canonical) {
  const std::string url = EscapeNonAsciiPath(rawUrl);
  // Escaping at most triples the length, so the first try nearly always fits.
  DWORD capacity = static_cast<DWORD>(url.size()) * 3 + 16;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::vector<char> buffer(capacity + 1);
    DWORD length = capacity;
    if (WinInet().InternetCanonicalizeUrlA(url.c_str(), buffer.data(), &length, ICU_BROWSER_MODE)) {
      canonical = buffer.data();
      return true;
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    capacity = length + 1;
  }
  return false;
}

// The executable's file name without its extension.
std::string ApplicationName() {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name = FileNameOf(std::string(path, length));
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void SetTimeout(HINTERNET request, DWORD option, DWORD milliseconds) {
  WinInet().InternetSetOptionExA(request, option, &milliseconds, sizeof milliseconds, 0);
}

unsigned QueryStatus(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinInet().HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    return 0;
  return status;
}

// A header's text, or "" when the answer has none.
std::string QueryHeaderText(HINTERNET request, DWORD info) {
  std::vector<char> buffer(256);
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD index = 0;
    if (WinInet().HttpQueryInfoA(request, info, buffer.data(), &size, &index)) return std::string(buffer.data(), size);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::string();
    buffer.resize(size + 1);
  }
  return std::string();
}

FetchWants WantsOf(const FetchOptions& options, bool digestChecked) {
  FetchWants wants;
  wants.acceptGzip = options.acceptGzip;
  wants.digestChecked = digestChecked;
  return wants;
}

// Where the answer came from after the redirects WinINet followed on its own; "" when unknown.
std::string FinalUrl(HINTERNET request) {
  std::vector<char> buffer(INTERNET_MAX_URL_LENGTH + 1, '\0');
  DWORD size = static_cast<DWORD>(buffer.size() - 1);
  if (!WinInet().InternetQueryOptionA(request, INTERNET_OPTION_URL, buffer.data(), &size)) return std::string();
  return std::string(buffer.data());
}

// Documented for both handles: the session's value is inherited, the request's decides.
void SwitchDecoding(HINTERNET handle, bool on) {
  BOOL value = on ? TRUE : FALSE;
  WinInet().InternetSetOptionExA(handle, INTERNET_OPTION_HTTP_DECODING, &value, sizeof value, 0);
}

bool StopRequested(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// Streams the body into the sink, checking the caller's stop between two reads; at most `room`
// bytes are written.
ReceivedBody ReadBody(HINTERNET request, FetchSink& sink, const std::atomic<bool>* stop, uint64_t room) {
  std::vector<char> buffer(kBufferSize, 0);
  ReceivedBody body;
  for (;;) {
    if (StopRequested(stop)) {
      body.end = BodyEnd::Stopped;
      return body;
    }
    DWORD got = 0;
    if (!WinInet().InternetReadFile(request, buffer.data(), kReadSize, &got)) {
      body.end = BodyEnd::ReadFailed;
      return body;
    }
    if (got == 0) return body;
    if (got > room - body.bytes) {
      body.end = BodyEnd::OverLimit;
      return body;
    }
    if (!sink.Write(buffer.data(), got)) {
      body.end = BodyEnd::WriteFailed;
      return body;
    }
    body.bytes += got;
  }
}

// The handles of one request whose answer's head has arrived; closed in reverse order.
struct OpenedAnswer {
  UniqueInternet session;
  UniqueInternet connection;
  UniqueInternet request;
};

// Performs the plan up to the answer's head: sends the request and reads the status and the
// headers the rules look at. False when no answer came (unusable URL, no connection).
bool SendPlan(const FetchPlan& plan, const FetchOptions& options, OpenedAnswer& opened, FetchAnswer& answer) {
  if (!WinInet().complete()) return false;
  opened.session.reset(OpenSession(ApplicationName().c_str()));
  if (!opened.session) return false;
  if (plan.decodeContent) SwitchDecoding(opened.session.get(), true);
  std::string canonical;
  HttpTarget target;
  if (!CanonicalizeUrl(plan.url, canonical) || !CrackHttpUrl(canonical, target)) return false;
  opened.connection.reset(WinInet().InternetConnectA(opened.session.get(), target.host.c_str(), target.port, nullptr,
                                                     nullptr, INTERNET_SERVICE_HTTP, 0, 1));
  if (!opened.connection) return false;
  opened.request.reset(WinInet().HttpOpenRequestA(opened.connection.get(), "GET", target.object.c_str(), nullptr,
                                                  nullptr, nullptr, RequestFlags(target, kFetchFlags), 1));
  HINTERNET request = opened.request.get();
  if (!request) return false;
  if (plan.decodeContent) SwitchDecoding(request, true);
  SetTimeout(request, INTERNET_OPTION_SEND_TIMEOUT, options.sendTimeoutMs);
  SetTimeout(request, INTERNET_OPTION_CONNECT_TIMEOUT, options.connectTimeoutMs);
  SetTimeout(request, INTERNET_OPTION_RECEIVE_TIMEOUT, options.receiveTimeoutMs);
  WinInet().HttpAddRequestHeadersA(request, plan.headers.c_str(), static_cast<DWORD>(plan.headers.size()),
                                   HTTP_ADDREQ_FLAG_ADD_IF_NEW);
  if (!WinInet().HttpSendRequestA(request, nullptr, 0, nullptr, 0)) return false;
  if (!AnswerKeepsScheme(plan.url, FinalUrl(request))) {
    ::SetLastError(ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
    return false;
  }
  answer.status = QueryStatus(request);
  // From the raw block rather than by header number: Wine drops Content-Length and
  // Content-Encoding from an answer it decodes, and its query by number then returns another
  // header's value (Content-Type, seen with nginx).
  const std::string rawHeaders = QueryHeaderText(request, HTTP_QUERY_RAW_HEADERS_CRLF);
  answer.contentLength = HeaderValue(rawHeaders, "Content-Length");
  answer.contentEncoding = HeaderValue(rawHeaders, "Content-Encoding");
  answer.contentRange = HeaderValue(rawHeaders, "Content-Range");
  answer.etag = HeaderValue(rawHeaders, "ETag");
  answer.lastModified = HeaderValue(rawHeaders, "Last-Modified");
  return true;
}

// One request and its answer into the sink; the sidecar follows the answer when the fetch is
// resumable. `placement` says where the body went.
FetchVerdict FetchOnce(const FetchPlan& plan, const FetchOptions& options, const std::string& path, FetchSink& sink,
                       FetchReport& report, BodyPlacement& placement) {
  OpenedAnswer opened;
  FetchAnswer answer;
  ReceivedBody body;
  const bool answered = SendPlan(plan, options, opened, answer);
  report.error = answered ? 0 : ::GetLastError();
  report.status = answer.status;
  placement = answered ? PlaceBody(plan, answer) : BodyPlacement::None;
  if (placement != BodyPlacement::None) {
    if (options.resumable && placement == BodyPlacement::FromZero) {
      // Written before the first byte, so a run that is killed mid-file leaves it behind.
      const ResumeRecord record = ResumeRecordFor(plan.url, answer);
      if (record.validator.empty()) {
        DropResumeRecord(path);
      } else {
        SaveResumeRecord(path, record);
      }
    }
    if (sink.Begin(placement, plan.resumeFrom)) {
      const uint64_t kept = placement == BodyPlacement::Append ? plan.resumeFrom : 0;
      body = ReadBody(opened.request.get(), sink, options.stop,
                      kept < options.byteLimit ? options.byteLimit - kept : 0);
      if (body.end == BodyEnd::ReadFailed) report.error = ::GetLastError();
    } else {
      body.end = BodyEnd::WriteFailed;
    }
    if (body.end == BodyEnd::WriteFailed) report.fileError = sink.error();
  }
  report.resumedFrom = placement == BodyPlacement::Append ? plan.resumeFrom : 0;
  report.bytes = body.bytes;
  report.overLimit = body.end == BodyEnd::OverLimit;
  // Without an answer the partial file is as it was, and so is its record.
  if (!answered) return FetchVerdict::ResumeLater;
  return JudgeFetch(plan, answer, body);
}

// With `md5` and `sha256`, the body is also hashed as it is written.
bool FetchInto(const std::string& url, const std::string& path, const FetchOptions& options, Md5* md5,
               Sha256* sha256 = nullptr) {
  // Only FetchToFileAndDigest's callers compare the digest it gives them.
  const bool digestChecked = md5 != nullptr;
  FetchWants wants = WantsOf(options, digestChecked);
  if (options.resumable) wants.resume = LoadResumeRecord(path);
  FetchPlan plan = PlanFetch(url, wants);
  // Opened before anything is sent: a file that cannot be written costs no request. Its content
  // is kept only for an answer that continues it.
  FetchSink sink(path, md5, plan.resumeFrom > 0, sha256);
  if (!sink.IsOpen()) {
    if (options.report) options.report->fileError = sink.error();
    return false;
  }
  if (options.resumable && plan.resumeFrom == 0) DropResumeRecord(path);
  FetchReport report;
  BodyPlacement placement = BodyPlacement::None;
  FetchVerdict verdict = FetchOnce(plan, options, path, sink, report, placement);
  if (plan.resumeFrom > 0 && verdict == FetchVerdict::RestartFromZero && placement == BodyPlacement::None) {
    // A 416, or a range that does not continue the partial file: the whole file at once.
    DropResumeRecord(path);
    plan = PlanFetch(url, WantsOf(options, digestChecked));
    verdict = FetchOnce(plan, options, path, sink, report, placement);
  }
  if (options.resumable && verdict != FetchVerdict::ResumeLater) DropResumeRecord(path);
  if (report.overLimit) {
    sink.Close();
    ::DeleteFileA(path.c_str());
  }
  if (options.report) *options.report = report;
  return verdict == FetchVerdict::Complete;
}

// One GET that does not follow redirects and reads no body. Returns the status (0 when nothing
// came back); the raw header lines go to rawHeaders when the status is a followed redirect.
unsigned SendVisit(HINTERNET session, const HttpTarget& target, std::string& rawHeaders) {
  UniqueInternet connection(WinInet().InternetConnectA(session, target.host.c_str(), target.port, nullptr, nullptr,
                                                       INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return 0;
  UniqueInternet request(WinInet().HttpOpenRequestA(connection.get(), "GET", target.object.c_str(), nullptr, nullptr,
                                                    nullptr, RequestFlags(target, kVisitFlags), 0));
  if (!request) return 0;
  SetTimeout(request.get(), INTERNET_OPTION_CONNECT_TIMEOUT, kVisitTimeoutMs);
  SetTimeout(request.get(), INTERNET_OPTION_SEND_TIMEOUT, kVisitTimeoutMs);
  SetTimeout(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, kVisitTimeoutMs);
  if (!WinInet().HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0)) return 0;
  const unsigned status = QueryStatus(request.get());
  if (IsFollowedRedirect(status)) rawHeaders = QueryHeaderText(request.get(), HTTP_QUERY_RAW_HEADERS_CRLF);
  return status;
}

void Visit(const std::string& url) {
  if (!WinInet().complete()) return;
  UniqueInternet session(OpenSession("httpag"));
  WinInet().DeleteUrlCacheEntryA(url.c_str());
  HttpTarget target;
  if (!session || !CrackHttpUrl(url, target)) return;
  std::string rawHeaders;
  // 401 and every status but 301, 302 and 303 end the visit.
  if (!IsFollowedRedirect(SendVisit(session.get(), target, rawHeaders))) return;
  std::string location;
  HttpTarget next;
  if (!FindRedirectTarget(rawHeaders, location) || !CrackHttpUrl(location, next)) return;
  std::string ignored;
  SendVisit(session.get(), next, ignored);
}

}  // namespace

bool FetchToFile(std::string url, std::string path) { return FetchToFile(std::move(url), std::move(path), FetchOptions()); }

bool FetchToFile(std::string url, std::string path, const FetchOptions& options) {
  try {
    return FetchInto(url, path, options, nullptr);
  } catch (...) {
    return false;
  }
}

bool FetchToFileAndDigest(std::string url, std::string path, Digest& digest) {
  return FetchToFileAndDigest(std::move(url), std::move(path), digest, FetchOptions());
}

bool FetchToFileAndDigest(std::string url, std::string path, Digest& digest, const FetchOptions& options) {
  try {
    Md5 md5;
    if (!FetchInto(url, path, options, &md5)) return false;
    digest = md5.Finish();
    return true;
  } catch (...) {
    return false;
  }
}

bool FetchToFileAndDigests(std::string url, std::string path, Digest& md5Digest, Sha256Digest& sha256Digest,
                           const FetchOptions& options) {
  try {
    Md5 md5;
    Sha256 sha256;
    if (!FetchInto(url, path, options, &md5, &sha256)) return false;
    md5Digest = md5.Finish();
    sha256Digest = sha256.Finish();
    return true;
  } catch (...) {
    return false;
  }
}

void SetFetchRoute(FetchRoute route, const std::string& server, const std::string& bypass) {
  Route& r = TheRoute();
  r.route = route;
  r.server = server;
  r.bypass = bypass;
}

void VisitUrl(std::string url) {
  try {
    Visit(url);
  } catch (...) {
  }
}
