#pragma once

// A small HTTP server on 127.0.0.1 for pages the practice forum does not
// serve yet (the forum's boards): each request gets the answer that
// `answer` gives for its target, then the connection closes. It keeps the
// request lines it received. POSIX only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::testing {

class PageServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
  };
  using Answering = std::function<Answer(const std::string& target)>;

  explicit PageServer(Answering answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 8) != 0) return;
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PageServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  int Port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> RequestLines() const {
    std::lock_guard lock(mu_);
    return requestLines_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      timeval limit{2, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      std::string head;
      char c = 0;
      while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && ::read(fd, &c, 1) == 1) head += c;
      const std::string line = head.substr(0, head.find("\r\n"));
      {
        std::lock_guard lock(mu_);
        requestLines_.push_back(line);
      }
      const std::size_t targetBegin = line.find(' ') + 1;
      const std::string target = line.substr(targetBegin, line.rfind(' ') - targetBegin);
      const Answer a = answer_(target);
      std::string out = "HTTP/1.1 " + std::to_string(a.status) +
                        " Status\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(a.body.size()) +
                        "\r\nConnection: close\r\n\r\n" + a.body;
      for (std::size_t sent = 0; sent < out.size();) {
        const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(fd);
    }
  }

  Answering answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::vector<std::string> requestLines_;
  std::thread thread_;
};

}  // namespace vantrel::testing
