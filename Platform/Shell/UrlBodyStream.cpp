#include "Platform/Shell/UrlBodyStream.h"
#include <algorithm>
#include <cstring>

long UrlBodyStream::Write(const void* data, size_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Closed)
        return -1;
    const size_t take = std::min(length, kCapacity - m_Length);
    memcpy(m_Buffer + m_Length, data, take);
    m_Length += take;
    return long(take);
}

void UrlBodyStream::Close()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Closed = true;
}

size_t UrlBodyStream::Read(void* data, size_t capacity)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const size_t take = std::min(capacity, m_Length);
    memcpy(data, m_Buffer, take);
    memmove(m_Buffer, m_Buffer + take, m_Length - take);
    m_Length -= take;
    return take;
}

bool UrlBodyStream::IsClosed() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Closed;
}

size_t UrlBodyStream::Buffered() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Length;
}
