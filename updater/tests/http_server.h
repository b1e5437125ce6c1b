// A small HTTP server on the loopback interface for the update checker's
// tests.  It answers every request with one canned response (or not at all)
// and keeps the requests it saw.
#ifndef UPDATER_TESTS_HTTP_SERVER_H
#define UPDATER_TESTS_HTTP_SERVER_H

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace updater::testing {

enum class Behaviour {
    Answer,       // status line, headers and the whole body
    Silent,       // accepts the connection and never says anything
    StallInBody,  // promises the body's length, sends part of it, then waits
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

}  // namespace updater::testing

#endif
