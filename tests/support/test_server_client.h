// Windows test programs' side of test_server.py: reads the address that with_servers.py put in
// the environment and talks to the server's control endpoints over a plain socket, so the code
// under test (WinINet) is not also the tool that checks it.
#pragma once

#include <string>

class TestServerClient {
 public:
  // The server named NAME in with_servers.py's --server NAME=...: its address comes from the
  // environment variable INSTALLER_TEST_<NAME>. Empty when the variable is missing.
  static TestServerClient FromEnvironment(const std::string& upperCaseName);

  explicit TestServerClient(std::string hostPort) : hostPort_(std::move(hostPort)) {}

  bool valid() const { return !hostPort_.empty(); }
  const std::string& hostPort() const { return hostPort_; }
  // "http://HOST:PORT" + path.
  std::string Url(const std::string& path) const { return "http://" + hostPort_ + path; }

  // Replaces the server's faults by a JSON object (see test_server.py).
  bool SetFaults(const std::string& json) const;
  // Forgets recorded requests and faults.
  bool Reset() const;
  // Recorded requests for a path (compared after percent-decoding; pass the decoded bytes), or
  // for every path when `path` is empty. -1 when the server cannot be asked.
  int RequestCount(const std::string& path = std::string()) const;
  // Body bytes the server sent for path so far; -1 when the server cannot be asked.
  long long SentBytes(const std::string& path) const;
  // The request line and header lines of the index-th request for path (-1: the last one),
  // CR LF separated; "" when there is none.
  std::string RequestHead(const std::string& path, int index = -1) const;

 private:
  // One HTTP/1.0 exchange with the control endpoint; false unless the answer is 200.
  bool Exchange(const std::string& method, const std::string& target, const std::string& body,
                std::string& answerBody) const;

  std::string hostPort_;
};

// Every byte outside A-Z a-z 0-9 - . _ ~ / as %XX, for paths in control queries and fault keys.
std::string PercentEncodePath(const std::string& path);
