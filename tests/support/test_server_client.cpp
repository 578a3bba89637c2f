/*
 * Sends one-shot HTTP/1.0 requests over a plain Winsock TCP socket to a test server's control
 * endpoints, and turns the answers into counts, byte totals or header text. Every public query
 * goes through Exchange, which splits hostPort_ into address and port, connects, sends, reads
 * until the server closes, and hands back the body only for a 200 status. Winsock is started on
 * the first exchange and cleaned up at process exit. Paths placed in query strings are
 * percent-encoded by PercentEncodePath first.
 */
#include "support/test_server_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Pairs WSAStartup with WSACleanup; cleanup runs only when startup succeeded.
class WinsockUser {
 public:
  WinsockUser() {
    WSADATA data;
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockUser() {
    if (started_) ::WSACleanup();
  }
  WinsockUser(const WinsockUser&) = delete;
  WinsockUser& operator=(const WinsockUser&) = delete;

 private:
  bool started_ = false;
};

// Owns one IPv4 TCP socket and closes it when it leaves scope, so each early return in Exchange
// releases it.
class Socket {
 public:
  Socket() : socket_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
  ~Socket() {
    if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  SOCKET get() const { return socket_; }

 private:
  SOCKET socket_;
};

// send may accept fewer bytes than asked, so this loops until all are sent; an error or a
// zero-byte send gives false.
bool SendAll(SOCKET s, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const int n = ::send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TestServerClient TestServerClient::FromEnvironment(const std::string& upperCaseName) {
  // For example, upperCaseName "MAIN" reads INSTALLER_TEST_MAIN; a missing variable gives an empty
  // address, for which valid() is false.
  const char* value = std::getenv(("INSTALLER_TEST_" + upperCaseName).c_str());
  return TestServerClient(value ? value : "");
}

bool TestServerClient::Exchange(const std::string& method, const std::string& target, const std::string& body,
                                std::string& answerBody) const {
  // A function-local static is started on the first call, initialised once even with several
  // threads, and destroyed at exit.
  static WinsockUser winsock;
  // The split is at the last colon. The part before it goes to inet_addr, which takes only a
  // dotted IPv4 address, not a host name.
  const size_t colon = hostPort_.rfind(':');
  if (colon == std::string::npos) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // atoi gives 0 for a port that is not a number.
  address.sin_port = ::htons(static_cast<u_short>(std::atoi(hostPort_.c_str() + colon + 1)));
  address.sin_addr.s_addr = ::inet_addr(hostPort_.substr(0, colon).c_str());
  Socket s;
  if (s.get() == INVALID_SOCKET) return false;
  // The 10 s receive time-out keeps the recv loop below from blocking forever on a server that
  // stops answering.
  DWORD timeoutMs = 10000;
  ::setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs);
  if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  const std::string request = method + " " + target + " HTTP/1.0\r\nHost: " + hostPort_ +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  if (!SendAll(s.get(), request)) return false;
  std::string answer;
  char buffer[4096];
  // With HTTP/1.0 the server closes after its answer, and recv returning 0 ends the read; an error
  // or time-out also ends it, leaving whatever arrived.
  for (int n; (n = ::recv(s.get(), buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  const size_t headEnd = answer.find("\r\n\r\n");
  // The status line reads "HTTP/1.x 200 ...".
  if (headEnd == std::string::npos || answer.size() < 12 || answer.compare(8, 4, " 200") != 0) return false;
  answerBody = answer.substr(headEnd + 4);
  return true;
}

bool TestServerClient::SetFaults(const std::string& json) const {
  std::string ignored;
  return Exchange("POST", "/__control/faults", json, ignored);
}

bool TestServerClient::Reset() const {
  std::string ignored;
  return Exchange("POST", "/__control/reset", "", ignored);
}

int TestServerClient::RequestCount(const std::string& path) const {
  std::string body;
  // An empty path asks for the total over all paths.
  const std::string target = path.empty() ? "/__control/count" : "/__control/count?path=" + PercentEncodePath(path);
  if (!Exchange("GET", target, "", body)) return -1;
  // A body that is not a number gives 0 here, not -1.
  return std::atoi(body.c_str());
}

long long TestServerClient::SentBytes(const std::string& path) const {
  std::string body;
  if (!Exchange("GET", "/__control/sent?path=" + PercentEncodePath(path), "", body)) return -1;
  return std::atoll(body.c_str());
}

std::string TestServerClient::RequestHead(const std::string& path, int index) const {
  std::string body;
  if (!Exchange("GET", "/__control/head?path=" + PercentEncodePath(path) + "&index=" + std::to_string(index), "",
                body)) {
    return std::string();
  }
  return body;
}

std::string PercentEncodePath(const std::string& path) {
  std::string encoded;
  for (unsigned char c : path) {
    // Unreserved characters and '/' stay, so path segments survive. Every other byte becomes %XX
    // in upper-case hex; for example, a space becomes %20 and byte 0xE6 becomes %E6.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      encoded += static_cast<char>(c);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      encoded += escape;
    }
  }
  return encoded;
}
