#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace mediasw
{
// Bytes someone else owns, handed over without a copy: the deallocator runs with the bytes and
// their length when the last reference goes, on whichever thread that is. Immutable; shared
// between threads by shared pointer.
class NSData
{
public:
    typedef std::function<void(void* bytes, size_t length)> Deallocator;

    static std::shared_ptr<NSData> initWithBytesNoCopy(void* bytes, size_t length, Deallocator deallocator)
    {
        return std::shared_ptr<NSData>(new NSData(bytes, length, std::move(deallocator)));
    }
    ~NSData()
    {
        if (m_Deallocator)
            m_Deallocator(m_Bytes, m_Length);
    }
    NSData(const NSData&) = delete;
    NSData& operator=(const NSData&) = delete;

    const uint8_t* bytes() const { return static_cast<const uint8_t*>(m_Bytes); }
    size_t length() const { return m_Length; }

private:
    NSData(void* bytes, size_t length, Deallocator deallocator) : m_Bytes(bytes), m_Length(length), m_Deallocator(std::move(deallocator)) {}

    void* m_Bytes;
    size_t m_Length;
    Deallocator m_Deallocator;
};
}
