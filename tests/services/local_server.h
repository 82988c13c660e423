// A real HTTP server of our own on a loopback address (127.0.0.1 unless told another, such as
// 127.0.0.2 for a second host), on a free port, serving from its own thread.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace qd::test {

class LocalServer {
public:
    explicit LocalServer(std::string host = "127.0.0.1") : host_(std::move(host)) {
        port_ = server_.bind_to_any_port(host_);
    }
    ~LocalServer() { Stop(); }
    httplib::Server& server() { return server_; }
    // Starts serving (register the handlers first).
    void Start() {
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Stop() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    std::string Url(const std::string& path = "/") const {
        return "http://" + host_ + ":" + std::to_string(port_) + path;
    }

private:
    std::string host_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// An address where nothing listens (port 1 needs root to bind).
inline std::string DeadUrl() { return "http://127.0.0.1:1/"; }

}  // namespace qd::test
