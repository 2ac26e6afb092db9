#pragma once
// One accepted TCP connection as a cpp-httplib stream, with a read buffer and time-outs; used by the
// content server, which runs its connections itself so that it can close them on demand.

#include <httplib.h>

#include <chrono>

namespace skiff::tools {

class HttpConnectionStream final : public httplib::Stream {
public:
    HttpConnectionStream(int socket, std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* data, size_t size) override;
    ssize_t write(const char* data, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return mSocket; }

    // Waits up to `limit` for the next request to begin; true when bytes are there.
    bool WaitForRequest(std::chrono::milliseconds limit) const;
    // True when the peer has closed its side (nothing more will come from it).
    bool PeerClosed() const;

private:
    bool WaitFor(short events, std::chrono::milliseconds limit) const;

    int mSocket;
    std::chrono::milliseconds mReadTimeout;
    std::chrono::milliseconds mWriteTimeout;
    char mBuffer[16 * 1024];
    size_t mBufferStart = 0;
    size_t mBufferEnd = 0;
};

} // namespace skiff::tools
