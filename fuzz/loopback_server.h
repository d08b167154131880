// A small HTTP server on 127.0.0.1 for the fuzz targets that reach a reader
// through the program's own requests: every request is answered "200 OK"
// with the head lines and the body given last, and is noted for the target
// to look at. One connection at a time, each answer "Connection: close".
#pragma once

#include "net/http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel::fuzzing {

// One request as it arrived: its first line and its body.
struct SeenRequest {
  std::string line;
  std::string body;
  // The target of the request line: between its first and its last blank.
  std::string Target() const {
    const std::size_t first = line.find(' ');
    const std::size_t last = line.rfind(' ');
    if (first == std::string::npos || last == first) return {};
    return line.substr(first + 1, last - first - 1);
  }
};

class LoopbackServer {
 public:
  // Listens on a free port and serves from a thread of its own until the
  // process ends; a server that cannot listen ends the process.
  LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      std::perror("loopback server");
      std::exit(1);
    }
    port_ = ntohs(addr.sin_port);
    std::thread([this] { Serve(); }).detach();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // What the following requests are answered: head lines, each ending in
  // "\r\n" (Content-Length and Connection are added), and the body.
  void SetAnswer(std::string headLines, std::string body) {
    std::lock_guard lock(mu_);
    head_ = std::move(headLines);
    body_ = std::move(body);
  }

  // The requests since the last call, in order.
  std::vector<SeenRequest> TakeRequests() {
    std::lock_guard lock(mu_);
    return std::exchange(seen_, {});
  }

 private:
  static constexpr std::size_t kMaxRequest = 1 << 20;
  static constexpr int kWaitMs = 5000;

  void Serve() {
    for (;;) {
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      Answer(c);
      ::close(c);
    }
  }

  // Appends what arrives within the wait; false at the end of the stream or a failure.
  // (A signal, such as libFuzzer's timer, only makes it wait again.)
  static bool Receive(int c, std::string& buf) {
    pollfd p{c, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&p, 1, kWaitMs)) < 0 && errno == EINTR) {
    }
    if (ready <= 0) return false;
    char chunk[16384];
    ssize_t n;
    while ((n = ::recv(c, chunk, sizeof chunk, 0)) < 0 && errno == EINTR) {
    }
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  static std::size_t ContentLength(const std::string& head) {
    static const std::string kName = "\r\ncontent-length:";
    for (std::size_t at = 0; (at = head.find("\r\n", at)) != std::string::npos; at += 2) {
      bool match = head.size() - at >= kName.size();
      for (std::size_t i = 0; match && i < kName.size(); ++i) {
        char ch = head[at + i];
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        match = ch == kName[i];
      }
      if (match) return static_cast<std::size_t>(std::strtoul(head.c_str() + at + kName.size(), nullptr, 10));
    }
    return 0;
  }

  void Answer(int c) {
    std::string buf;
    std::size_t end;
    while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
      if (buf.size() > kMaxRequest || !Receive(c, buf)) return;
    }
    const std::size_t length = ContentLength(buf.substr(0, end + 2));
    if (length > kMaxRequest) return;
    while (buf.size() < end + 4 + length) {
      if (!Receive(c, buf)) return;
    }
    std::string answer = "HTTP/1.1 200 OK\r\n";
    {
      std::lock_guard lock(mu_);
      seen_.push_back(SeenRequest{buf.substr(0, buf.find("\r\n")), buf.substr(end + 4, length)});
      answer += head_;
      answer += "Content-Length: " + std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n";
      answer += body_;
    }
    std::string_view rest = answer;
    while (!rest.empty()) {
      const ssize_t n = ::send(c, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  int fd_ = -1;
  unsigned port_ = 0;
  std::mutex mu_;
  std::string head_;
  std::string body_;
  std::vector<SeenRequest> seen_;
};

// The one server of a fuzz target, made at its first use, with the program's
// transfer limits cut to 5 s so that a stuck exchange ends the input soon.
inline LoopbackServer& TargetServer() {
  static auto* server = [] {
    net::TransferLimits limits;
    limits.connect = std::chrono::milliseconds(5000);
    limits.stall = std::chrono::milliseconds(5000);
    limits.total = std::chrono::milliseconds(5000);
    net::SetTransferLimits(limits);
    return new LoopbackServer;
  }();
  return *server;
}

}  // namespace vantrel::fuzzing
