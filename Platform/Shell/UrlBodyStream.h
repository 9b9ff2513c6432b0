#pragma once
#include <cstddef>
#include <mutex>

// The bounded pipe of a streamed request body: the writer (the connection's delegate) puts bytes
// into a buffer of fixed capacity and closes it at the end; the connection takes them out and
// sends them chunked. The writer never holds more than the capacity in it. Writer and reader may
// be on different threads; every member is used under the lock.
class UrlBodyStream
{
public:
    static constexpr size_t kCapacity = 1024;

    // How many bytes of data were taken (fewer when the buffer fills), -1 once closed.
    long Write(const void* data, size_t length);
    void Close();
    // Takes up to capacity bytes out; 0 when empty.
    size_t Read(void* data, size_t capacity);
    bool IsClosed() const;
    size_t Buffered() const;

private:
    mutable std::mutex m_Mutex;
    unsigned char m_Buffer[kCapacity];
    size_t m_Length = 0;
    bool m_Closed = false;
};
