/*
 * Listens on a loopback port the kernel picks and gives each accepted connection a thread of its
 * own, which reads the request, runs the handler and closes the socket. Waits are cut into slices
 * of PollMs with a look at stopping_ between them, so the destructor's joins end soon after it
 * sets the flag, provided the handler returns. A Connection only borrows the box's stop flag and
 * byte count, so it must not outlive the box.
 */
#include "HttpBox.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace hd {
namespace {

constexpr int PollMs = 20;
constexpr std::size_t MaxRequestBytes = 1 << 20;

// The head and as much of the body as its Content-Length says, or what came before the peer stopped.
std::string ReadRequest(int fd, const std::atomic<bool>& stopping) {
    std::string request;
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    while (!stopping && request.size() < MaxRequestBytes && (wanted == std::string::npos || request.size() < wanted)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, PollMs) <= 0) continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
        std::size_t head = request.find("\r\n\r\n");
        if (head == std::string::npos || wanted != std::string::npos) continue;
        std::size_t length = 0;
        std::size_t at = request.find("Content-Length: ");
        if (at != std::string::npos && at < head) length = std::stoul(request.substr(at + 16));
        // Set once, when the blank line is first seen: a head that ends at offset 100 with a
        // length of 20 gives 100 + 4 + 20 = 124 bytes. Without a Content-Length the head alone
        // completes the request.
        wanted = head + 4 + length;
    }
    return request;
}

}  // namespace

bool HttpBox::Connection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (stopping_) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, PollMs) <= 0) continue;
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent_ += static_cast<std::size_t>(n);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool HttpBox::Connection::Drip(std::string_view bytes, std::chrono::milliseconds pause) {
    for (char c : bytes) {
        if (!Send(std::string_view(&c, 1))) return false;
        // The pause is slept in slices of PollMs, so a stop is noticed within about 20 ms even
        // when the pause is a second.
        for (auto until = std::chrono::steady_clock::now() + pause; std::chrono::steady_clock::now() < until;) {
            if (stopping_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
        }
    }
    return true;
}

HttpBox::HttpBox(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(listener_, SOMAXCONN);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    // The address was bound with port 0, so the port is known only once getsockname has filled it
    // in.
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
}

HttpBox::~HttpBox() {
    stopping_ = true;
    // The acceptor is joined first: once it has ended, served_ can no longer grow and is walked
    // without the lock.
    acceptor_.join();
    for (std::thread& t : served_) t.join();
    ::close(listener_);
}

std::string HttpBox::Answer(int status, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) +
           " Box\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void HttpBox::Accept() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, PollMs) <= 0) continue;
        int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        ++connections_;
        std::lock_guard lock(mutex_);
        served_.emplace_back([this, fd] { Serve(fd); });
    }
}

void HttpBox::Serve(int fd) {
    std::string request = ReadRequest(fd, stopping_);
    Connection connection(fd, stopping_, sent_);
    handler_(connection, request);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace hd
