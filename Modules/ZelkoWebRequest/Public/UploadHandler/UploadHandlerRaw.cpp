/*
 * Serves a request body from one copied array and a read position. Read copies bytes out and moves
 * on, while PeekData lends a pointer into the array and leaves the move to a later Advance; both
 * take their limit from GetRemaining.
 */
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandlerRaw.h"
#include "Runtime/Memory/MemoryManager.h"
#include <algorithm>
#include <cstring>

UploadHandlerRaw* UploadHandlerRaw::Create(ScriptingObjectPtr wrapper, const uint8_t* bytes, uint64_t length)
{
    UploadHandlerRaw* handler = ZELKO_NEW(UploadHandlerRaw, kMemWebRequest)(bytes, length);
    handler->SetScriptingObject(wrapper);
    return handler;
}

UploadHandlerRaw::UploadHandlerRaw(const uint8_t* bytes, uint64_t length)
    : m_Payload(kMemWebRequest)
{
    if (bytes != nullptr && length != 0)
        m_Payload.assign(bytes, bytes + length);
}

uint64_t UploadHandlerRaw::Read(void* destination, uint64_t itemSize, uint64_t count)
{
    // Tested before the remaining count, so an empty payload answers kReadAborted while a payload
    // read to its end answers 0.
    if (m_Payload.empty())
        return kReadAborted;
    const uint64_t remaining = GetRemaining();
    if (remaining == 0)
        return 0;
    // A product that overflows asks for more than is left anyway.
    uint64_t wanted = 0;
    if (__builtin_mul_overflow(itemSize, count, &wanted))
        wanted = remaining;
    const uint64_t length = std::min(wanted, remaining);
    memcpy(destination, m_Payload.data() + m_Position, size_t(length));
    m_Position += length;
    return length;
}

const uint8_t* UploadHandlerRaw::PeekData(uint64_t& length)
{
    const uint64_t remaining = GetRemaining();
    if (m_Payload.empty() || remaining == 0)
    {
        length = 0;
        return nullptr;
    }
    // With 10 bytes and position 8, a caller that wants 4 is told 2.
    length = std::min(remaining, length);
    return m_Payload.data() + m_Position;
}

uint64_t UploadHandlerRaw::GetRemaining() const
{
    // Advance adds its count unclamped, so the comparison keeps this unsigned subtraction from
    // wrapping.
    return m_Position < m_Payload.size() ? m_Payload.size() - m_Position : 0;
}

float UploadHandlerRaw::GetProgress() const
{
    if (m_Payload.empty())
        return 1.0f;
    return float(double(m_Position) / double(m_Payload.size()));
}
