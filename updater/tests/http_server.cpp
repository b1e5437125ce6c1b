// The loopback HTTP server of the tests: one thread, one connection at a
// time, bounded waits so a test never hangs on it.
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace updater::testing {
namespace {

// While waiting, the server thread looks at stopping_ at least this often, so shutdown does not
// block on an idle socket.
constexpr int kPollMs = 50;

// Other codes get a generic reason phrase; the status number still goes out unchanged.
const char *reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// The zeroed address asks the kernel for a free loopback port, which getsockname then reads back.
// port is written only on success, and any failure closes the socket and returns -1.
int listenOnLoopback(int &port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(fd, 8) != 0 || getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Returns true once the socket is readable, which includes the peer having closed it so that recv
// returns 0. Returns false when stopping_ is set or poll fails.
bool waitReadable(int fd, const std::atomic<bool> &stopping)
{
    pollfd p{fd, POLLIN, 0};
    while (!stopping) {
        const int ready = poll(&p, 1, kPollMs);
        if (ready > 0)
            return true;
        if (ready < 0)
            return false;
    }
    return false;
}

// Loops over partial sends. MSG_NOSIGNAL turns a write to a closed peer into an error instead of a
// SIGPIPE that would kill the test process. On error the rest of the data is dropped.
void sendAll(int fd, const std::string &data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

}  // namespace

LoopbackServer::LoopbackServer(Response response) : response_(std::move(response))
{
    // If listening failed, no thread runs and port_ stays 0.
    listener_ = listenOnLoopback(port_);
    if (listener_ >= 0)
        thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer()
{
    // stopping_ is set before the join so every wait in the thread ends. The listener is closed
    // only after the join, because run still uses it.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        close(listener_);
}

std::string LoopbackServer::address() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> LoopbackServer::requests()
{
    // Returns a copy under the lock, since the server thread appends concurrently.
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

void LoopbackServer::run()
{
    // Connections are served one at a time; a second client waits in the listen backlog.
    while (waitReadable(listener_, stopping_)) {
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        serve(connection);
        close(connection);
    }
}

void LoopbackServer::serve(int connection)
{
    std::string head;
    char buffer[1024];
    // Reads until the blank line ending the head, or until 64 KiB. A request body is never read,
    // and bytes past the blank line may end up in head.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (!waitReadable(connection, stopping_))
            return;
        const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        head.append(buffer, size_t(n));
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The head is recorded before responding, so requests to a Silent server are counted too.
        requests_.push_back(head);
    }
    if (response_.behaviour == Behaviour::Silent) {
        // Returns when the client closes the connection or the test stops the server.
        waitReadable(connection, stopping_);   // until the client gives up or the test ends
        return;
    }
    const std::string status = "HTTP/1.1 " + std::to_string(response_.status) + " " + reason(response_.status);
    // Content-Length gives the full body size, so a StallInBody client is left waiting for bytes
    // that never come.
    sendAll(connection, status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                            std::to_string(response_.body.size()) + "\r\nConnection: close\r\n\r\n");
    if (response_.behaviour == Behaviour::StallInBody) {
        // For example, the 8-byte body "11111111" sends "1111" and then stalls.
        sendAll(connection, response_.body.substr(0, response_.body.size() / 2));
        waitReadable(connection, stopping_);
        return;
    }
    sendAll(connection, response_.body);
}

int refusingPort()
{
    int port = 0;
    // Binds to get a free port and then closes it, so connecting to that port is refused.
    const int fd = listenOnLoopback(port);
    if (fd >= 0)
        close(fd);   // nothing listens there any more
    return port;
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name)
{
    // had_ separates an unset variable from one set to an empty string, so the destructor restores
    // the exact prior state. A null value unsets the variable.
    const char *old = std::getenv(name);
    had_ = old != nullptr;
    old_ = old ? old : "";
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

}  // namespace updater::testing
