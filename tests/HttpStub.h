#pragma once

// Plain-socket HTTP on 127.0.0.1 for the ranking client's tests: a stub server that answers with
// canned replies, and a one-shot request for poking a real server directly.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace httpstub {

inline int ListenOnLoopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
    close(fd);
    throw std::runtime_error("bind/listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// A loopback port on which nothing listens: bound once, then let go.
inline int ClosedPort() {
  int port = 0;
  close(ListenOnLoopback(port));
  return port;
}

// Reads one request (head and a Content-Length body) from a connected socket; gives up after
// 5 s of silence or once `stop` is raised.
inline std::string ReadRequest(int fd, const std::atomic<bool>& stop) {
  std::string data;
  char buf[4096];
  for (;;) {
    const auto head = data.find("\r\n\r\n");
    if (head != std::string::npos) {
      std::size_t length = 0;
      const auto at = data.find("Content-Length: ");
      if (at != std::string::npos && at < head) length = std::stoul(data.substr(at + 16));
      if (data.size() >= head + 4 + length) return data;
    }
    int waited = 0;
    pollfd p{fd, POLLIN, 0};
    while (!stop && waited < 5000 && poll(&p, 1, 50) == 0) waited += 50;
    if (stop || waited >= 5000) return data;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return data;
    data.append(buf, static_cast<std::size_t>(n));
  }
}

inline void SendAll(int fd, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// What the stub does with a request: answer it, or hold the connection open and never answer.
struct Reply {
  int status = 200;
  std::string body;
  bool silent = false;
  int delayMs = 0;  // how long the server thinks before it answers
};

// Serves one connection at a time; the i-th request gets the i-th reply (the last one repeats).
// Every request's head and body are kept for the test to look at.
class StubServer {
 public:
  explicit StubServer(std::vector<Reply> replies) : replies_(std::move(replies)) {
    fd_ = ListenOnLoopback(port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~StubServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  StubServer(const StubServer&) = delete;
  StubServer& operator=(const StubServer&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/parse"; }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    std::vector<int> held;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      bool hold = false;
      // Keep-alive: answer every request on this connection until the client closes it.
      for (;;) {
        std::string request = ReadRequest(c, stop_);
        if (request.empty()) break;
        Reply reply;
        {
          std::lock_guard lock(mutex_);
          reply = replies_[std::min(requests_.size(), replies_.size() - 1)];
          requests_.push_back(request);
        }
        if (reply.silent) {
          hold = true;
          break;
        }
        if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        SendAll(c, "HTTP/1.1 " + std::to_string(reply.status) + " Stub\r\nContent-Type: application/json\r\n" +
                       "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body);
      }
      if (hold) held.push_back(c);
      else close(c);
    }
    for (int c : held) close(c);
  }

  std::vector<Reply> replies_;
  std::vector<std::string> requests_;
  std::mutex mutex_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  int fd_ = -1;
  int port_ = 0;
};

struct Response {
  int status = 0;
  std::string body;
};

// One request with "Connection: close", for reaching a server around the client under test.
inline Response Request(int port, const std::string& method, const std::string& path,
                        const std::vector<std::string>& headers, const std::string& body = {}) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return {};
  }
  std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const auto& h : headers) text += h + "\r\n";
  if (!body.empty()) text += "Content-Type: application/json\r\n";
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  SendAll(fd, text);
  std::string answer;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  Response r;
  if (answer.rfind("HTTP/1.1 ", 0) == 0) r.status = std::stoi(answer.substr(9, 3));
  const auto head = answer.find("\r\n\r\n");
  if (head != std::string::npos) r.body = answer.substr(head + 4);
  // Chunked answers (Express sends them for JSON): join the chunks.
  if (answer.find("Transfer-Encoding: chunked") != std::string::npos) {
    std::string joined, rest = r.body;
    for (;;) {
      const auto eol = rest.find("\r\n");
      if (eol == std::string::npos) break;
      const std::size_t size = std::stoul(rest.substr(0, eol), nullptr, 16);
      if (size == 0) break;
      joined += rest.substr(eol + 2, size);
      rest = rest.substr(eol + 2 + size + 2);
    }
    r.body = joined;
  }
  return r;
}

}  // namespace httpstub
