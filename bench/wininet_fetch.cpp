// The platform's limit for the download phase: fetches the files of a release's md5.txt with
// WinINet the way the installer's transfers do (one session per file, the same request flags
// and headers, 10,240-byte reads into a file), on three threads, and nothing else: no
// verification, no job list, no bookkeeping.
//
//   wininet_fetch.exe <release folder URL> <md5.txt> <output folder>
//
// Prints "fetch_ms <ms> files <n> failed <n>".
#include <windows.h>
// windows.h first: the WinINet header relies on its types.
#include <wininet.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kReadSize = 10240;
constexpr char kRequestHeaders[] = "Accept: text/*\r\nUser-Agent:HttpClient\r\n";
constexpr DWORD kFetchFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES;

struct Server {
  std::string host;
  INTERNET_PORT port = 80;
  std::string basePath;
};

// "http://host:port/path" only; enough for the benchmark's own URLs.
Server ParseUrl(const std::string& url) {
  Server server;
  const size_t hostStart = url.find("://") + 3;
  const size_t pathStart = url.find('/', hostStart);
  std::string hostPort = url.substr(hostStart, pathStart - hostStart);
  const size_t colon = hostPort.rfind(':');
  if (colon != std::string::npos) {
    server.port = static_cast<INTERNET_PORT>(std::stoi(hostPort.substr(colon + 1)));
    hostPort.resize(colon);
  }
  server.host = hostPort;
  server.basePath = pathStart == std::string::npos ? std::string() : url.substr(pathStart);
  return server;
}

// The relative paths of md5.txt: the text after each line's last tab.
std::vector<std::string> ListedPaths(const char* listPath) {
  std::vector<std::string> paths;
  std::ifstream list(listPath, std::ios::binary);
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    paths.push_back(line.substr(line.rfind('\t') + 1));
  }
  return paths;
}

bool Fetch(const Server& server, const std::string& relativePath, const std::string& outputFolder) {
  std::string object = server.basePath + relativePath;
  for (char& c : object) {
    if (c == '\\') c = '/';
  }
  HANDLE file = ::CreateFileA((outputFolder + relativePath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  HINTERNET session = ::InternetOpenA("wininet_fetch", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET connection = session ? ::InternetConnectA(session, server.host.c_str(), server.port, nullptr, nullptr,
                                                      INTERNET_SERVICE_HTTP, 0, 1)
                                 : nullptr;
  HINTERNET request = connection ? ::HttpOpenRequestA(connection, "GET", object.c_str(), nullptr, nullptr, nullptr,
                                                      kFetchFlags, 1)
                                 : nullptr;
  bool ok = file != INVALID_HANDLE_VALUE && request;
  if (ok) {
    ::HttpAddRequestHeadersA(request, kRequestHeaders, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    ok = ::HttpSendRequestA(request, nullptr, 0, nullptr, 0);
  }
  std::vector<char> buffer(kReadSize);
  while (ok) {
    DWORD got = 0;
    DWORD written = 0;
    ok = ::InternetReadFile(request, buffer.data(), kReadSize, &got);
    if (!ok || got == 0) break;
    ok = ::WriteFile(file, buffer.data(), got, &written, nullptr) && written == got;
  }
  if (request) ::InternetCloseHandle(request);
  if (connection) ::InternetCloseHandle(connection);
  if (session) ::InternetCloseHandle(session);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: wininet_fetch.exe <release folder URL> <md5.txt> <output folder>\n");
    return 2;
  }
  const Server server = ParseUrl(argv[1]);
  const std::vector<std::string> paths = ListedPaths(argv[2]);
  const std::string outputFolder = argv[3];
  std::atomic<size_t> next{0};
  std::atomic<int> failed{0};

  LARGE_INTEGER frequency, start, end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i) {
    workers.emplace_back([&] {
      for (size_t index; (index = next++) < paths.size();) {
        if (!Fetch(server, paths[index], outputFolder)) ++failed;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  ::QueryPerformanceCounter(&end);
  std::printf("fetch_ms %.1f files %u failed %d\n",
              1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart),
              static_cast<unsigned>(paths.size()), failed.load());
  return failed.load() == 0 ? 0 : 1;
}
