#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// The floor a remote call is measured against: plain blocking sockets on
// loopback, one server thread per connection sending back every message of
// a fixed size as it comes, Nagle off on both ends.
class TRawEchoServer
{
public:
    explicit TRawEchoServer(int messageSize) : m_messageSize(messageSize)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
            || ::listen(m_listener, 64) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            throw std::runtime_error("echo server: cannot listen");
        m_port = ntohs(a.sin_port);
        m_acceptor = std::thread([this] { Accept(); });
    }

    ~TRawEchoServer()
    {
        // Closed only here, after their threads, so no number is reused while shut down.
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_acceptor.join();
        std::lock_guard lock(m_lock);
        for (int fd : m_connections)
            ::shutdown(fd, SHUT_RDWR);
        for (std::thread &t : m_servers)
            t.join();
        for (int fd : m_connections)
            ::close(fd);
    }

    uint16_t Port() const { return m_port; }

    // A connected client socket with Nagle off.
    static int Connect(uint16_t port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            throw std::runtime_error("echo client: cannot connect");
        NoDelay(fd);
        return fd;
    }

    // Sends size bytes and reads size bytes back; false when the peer is gone.
    static bool RoundTrip(int fd, char *buffer, int size)
    {
        if (::send(fd, buffer, size_t(size), MSG_NOSIGNAL) != size)
            return false;
        return ReadFull(fd, buffer, size);
    }

private:
    static void NoDelay(int fd)
    {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }

    static bool ReadFull(int fd, char *buffer, int size)
    {
        for (int got = 0; got < size;) {
            const ssize_t n = ::recv(fd, buffer + got, size_t(size - got), 0);
            if (n <= 0)
                return false;
            got += int(n);
        }
        return true;
    }

    void Accept()
    {
        for (;;) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0 || m_stopping) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            NoDelay(fd);
            std::lock_guard lock(m_lock);
            m_connections.push_back(fd);
            m_servers.emplace_back([this, fd] {
                std::vector<char> buffer(static_cast<size_t>(m_messageSize));
                while (ReadFull(fd, buffer.data(), m_messageSize)
                       && ::send(fd, buffer.data(), size_t(m_messageSize), MSG_NOSIGNAL) == m_messageSize) {
                }
            });
        }
    }

    const int m_messageSize;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<int> m_connections;
    std::vector<std::thread> m_servers;
};
