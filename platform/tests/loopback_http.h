// A small HTTP server on the loopback interface for the tests of the
// WinINet part of the layer and of its callers.  It answers every request with one canned response (or not at all)
// and keeps the requests it saw.
#ifndef TESSEL_PLATFORM_TESTS_LOOPBACK_HTTP_H
#define TESSEL_PLATFORM_TESTS_LOOPBACK_HTTP_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessel::testing {

enum class Behaviour {
    Answer,      // status line, headers and the whole body
    Silent,      // accepts the connection and never says anything
    StallInBody, // promises the body's length, sends part of it, then waits
    Redirect,    // sends the first request on to "/moved", answers the others
};

struct Response {
    int status = 200;
    std::string body;
    Behaviour behaviour = Behaviour::Answer;
};

class LoopbackServer {
public:
    explicit LoopbackServer(Response response);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:port", for http_proxy.
    std::string address() const;
    // The head (request line and headers) of each request received.
    std::vector<std::string> requests();

private:
    void run();
    void serve(int connection);

    Response response_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A loopback port nothing listens on: connections to it are refused.
int refusingPort();

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string name_;
    bool had_;
    std::string old_;
};

// The server: one thread, one connection at a time, bounded waits so a test
// never hangs on it.

namespace detail {

constexpr int kPollMs = 50;

inline const char *reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

inline int listenOnLoopback(int &port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

inline bool waitReadable(int fd, const std::atomic<bool> &stopping) {
    pollfd p{fd, POLLIN, 0};
    while (!stopping) {
        const int ready = poll(&p, 1, kPollMs);
        if (ready > 0) return true;
        if (ready < 0) return false;
    }
    return false;
}

inline void sendAll(int fd, const std::string &data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

} // namespace detail

inline LoopbackServer::LoopbackServer(Response response) : response_(std::move(response)) {
    listener_ = detail::listenOnLoopback(port_);
    if (listener_ >= 0) thread_ = std::thread([this] { run(); });
}

inline LoopbackServer::~LoopbackServer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
}

inline std::string LoopbackServer::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

inline std::vector<std::string> LoopbackServer::requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

inline void LoopbackServer::run() {
    while (detail::waitReadable(listener_, stopping_)) {
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        serve(connection);
        close(connection);
    }
}

inline void LoopbackServer::serve(int connection) {
    std::string head;
    char buffer[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (!detail::waitReadable(connection, stopping_)) return;
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        head.append(buffer, size_t(n));
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.push_back(head);
    }
    if (response_.behaviour == Behaviour::Silent) {
        detail::waitReadable(connection, stopping_); // until the client gives up or the test ends
        return;
    }
    if (response_.behaviour == Behaviour::Redirect && requests().size() == 1) {
        detail::sendAll(connection, "HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\n"
                                    "Connection: close\r\n\r\n");
        return;
    }
    const std::string status = "HTTP/1.1 " + std::to_string(response_.status) + " " + detail::reason(response_.status);
    detail::sendAll(connection, status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                    std::to_string(response_.body.size()) + "\r\nConnection: close\r\n\r\n");
    if (response_.behaviour == Behaviour::StallInBody) {
        detail::sendAll(connection, response_.body.substr(0, response_.body.size() / 2));
        detail::waitReadable(connection, stopping_);
        return;
    }
    detail::sendAll(connection, response_.body);
}

inline int refusingPort() {
    int port = 0;
    const int fd = detail::listenOnLoopback(port);
    if (fd >= 0) close(fd); // nothing listens there any more
    return port;
}

inline ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name) {
    const char *old = std::getenv(name);
    had_ = old != nullptr;
    old_ = old ? old : "";
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

inline ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

} // namespace tessel::testing

#endif
