#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Runtime/Memory/MemoryManager.h"
#include <algorithm>
#include <cstring>

DownloadHandlerBuffer* DownloadHandlerBuffer::Create(ScriptingObjectPtr wrapper)
{
    DownloadHandlerBuffer* handler = ZELKO_NEW(DownloadHandlerBuffer, kMemWebRequest)();
    handler->SetScriptingObject(wrapper);
    return handler;
}

DownloadHandlerBuffer::DownloadHandlerBuffer()
    : m_Data(kMemWebRequest)
{
}

uint64_t DownloadHandlerBuffer::ReceiveData(const uint8_t* bytes, uint64_t length)
{
    if (length == 0)
        return 0;
    // The room grows to the larger of twice itself and what is needed.
    uint8_t* destination = m_Data.grow_uninitialized(size_t(length));
    memcpy(destination, bytes, size_t(length));
    AddReceivedBytes(length);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    m_ExpectedLength = length;
    m_Data.reserve(size_t(std::min(length, kMaxReservation)));
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    const uint64_t expected = m_ExpectedLength != 0 ? m_ExpectedLength : m_Data.capacity();
    if (expected == 0)
        return 0.0f;
    return std::min(1.0f, float(double(m_Data.size()) / double(expected)));
}
