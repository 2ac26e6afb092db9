// Buffered, time-limited reads and writes on an accepted socket, as cpp-httplib expects of a stream.
#include "tools/HttpConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace skiff::tools {

namespace {

// An address family other than IPv4 and IPv6 leaves `port` as it was and sets `ip` to an empty
// string. The buffer has the IPv6 length, which holds the shorter IPv4 text too.
void Describe(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

} // namespace

HttpConnectionStream::HttpConnectionStream(int socket, std::chrono::milliseconds readTimeout,
                                           std::chrono::milliseconds writeTimeout)
    : mSocket(socket), mReadTimeout(readTimeout), mWriteTimeout(writeTimeout) {}

// Poll also reports a hang-up or socket error that was not asked for, so true means the next call
// will not block, not that bytes are there. A time-out and a failed poll both give false.
bool HttpConnectionStream::WaitFor(short events, std::chrono::milliseconds limit) const {
    pollfd entry{mSocket, events, 0};
    while (true) {
        int ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0;
    }
}

// Buffered bytes have already left the socket, where poll cannot see them, so the buffer is asked
// first.
bool HttpConnectionStream::is_readable() const { return mBufferStart < mBufferEnd || WaitFor(POLLIN, mReadTimeout); }

bool HttpConnectionStream::is_writable() const { return WaitFor(POLLOUT, mWriteTimeout); }

bool HttpConnectionStream::WaitForRequest(std::chrono::milliseconds limit) const {
    return mBufferStart < mBufferEnd || WaitFor(POLLIN, limit);
}

bool HttpConnectionStream::PeerClosed() const {
    if (mBufferStart < mBufferEnd) return false;
    char byte;
    // Peeking leaves the byte for the next `read`, and MSG_DONTWAIT keeps the call from blocking.
    // 0 is an orderly close; "would block" or an interrupted call means still open; other errors
    // count as closed.
    ssize_t got = ::recv(mSocket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

ssize_t HttpConnectionStream::read(char* data, size_t size) {
    if (mBufferStart < mBufferEnd) {
        size_t count = std::min(size, mBufferEnd - mBufferStart);
        std::memcpy(data, mBuffer + mBufferStart, count);
        mBufferStart += count;
        return static_cast<ssize_t>(count);
    }
    if (!WaitFor(POLLIN, mReadTimeout)) return -1;
    // The request line and headers are read a byte at a time; a buffer turns that into few system calls.
    if (size >= sizeof mBuffer) return ::recv(mSocket, data, size, 0);
    ssize_t got = ::recv(mSocket, mBuffer, sizeof mBuffer, 0);
    if (got <= 0) return got;
    mBufferStart = 0;
    mBufferEnd = static_cast<size_t>(got);
    // The buffer is no longer empty, so this call takes the copying branch and goes no deeper.
    // After 300 bytes arrive, a one-byte read leaves 299 to be served without a system call.
    return read(data, size);
}

ssize_t HttpConnectionStream::write(const char* data, size_t size) {
    if (!is_writable()) return -1;
    // May send fewer bytes than asked; the count goes back to the caller. MSG_NOSIGNAL turns a
    // write to a closed peer into an error return instead of a SIGPIPE, which by default ends the
    // process.
    return ::send(mSocket, data, size, MSG_NOSIGNAL);
}

void HttpConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(mSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0) Describe(address, ip, port);
}

void HttpConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0) Describe(address, ip, port);
}

} // namespace skiff::tools
