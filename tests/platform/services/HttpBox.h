// A stand-in, on loopback, for what may answer the game in place of its server: a proxy, a captive
// portal, a server that drips or floods. Each connection's request is read, then the handler
// writes whatever such a box would.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace hd {

class HttpBox {
public:
    class Connection {
    public:
        Connection(int fd, const std::atomic<bool>& stopping, std::atomic<std::size_t>& sent)
            : fd_(fd), stopping_(stopping), sent_(sent) {}
        // False once the peer is gone or the box stops.
        bool Send(std::string_view bytes);
        // Sends one byte at a time, `pause` apart.
        bool Drip(std::string_view bytes, std::chrono::milliseconds pause);
        bool Stopping() const { return stopping_.load(); }

    private:
        int fd_;
        const std::atomic<bool>& stopping_;
        std::atomic<std::size_t>& sent_;
    };
    // Given the request's head and body as read.
    using Handler = std::function<void(Connection&, const std::string& request)>;

    explicit HttpBox(Handler handler);
    ~HttpBox();
    HttpBox(const HttpBox&) = delete;
    HttpBox& operator=(const HttpBox&) = delete;

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::size_t Connections() const { return connections_.load(); }
    // Bytes the handlers could hand to the kernel, all connections together.
    std::size_t BytesSent() const { return sent_.load(); }

    // A whole answer with its length.
    static std::string Answer(int status, const std::string& body);

private:
    void Accept();
    void Serve(int fd);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> connections_{0};
    std::atomic<std::size_t> sent_{0};
    std::mutex mutex_;
    std::vector<std::thread> served_;
    std::thread acceptor_;
};

}  // namespace hd
