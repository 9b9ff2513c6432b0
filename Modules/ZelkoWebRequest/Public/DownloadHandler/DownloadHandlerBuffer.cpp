#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threading/Mutex.h"

namespace
{
// The one block a finished large download leaves for the next; handlers end on any thread.
struct RecycledBlock
{
    Mutex mutex;
    dynamic_array<uint8_t> block{kMemWebRequest};
};

// Made by the first handler that leaves a block; the clean-up pass frees it.
LazyStaticObject<RecycledBlock> s_Recycled(kMemWebRequest, nullptr, nullptr, false);
}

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

DownloadHandlerBuffer::~DownloadHandlerBuffer()
{
    // The holder is made where large blocks are asked for, never here: a handler released after
    // the clean-up pass frees its block as any other.
    const uint64_t capacity = m_Data.capacity();
    RecycledBlock* recycled = capacity >= kRecycledMinimum && capacity <= kMaxReservation ? s_Recycled.Get() : nullptr;
    if (recycled == nullptr)
        return;
    Mutex::AutoLock lock(recycled->mutex);
    // The larger block stays; the other goes with this handler's array.
    if (m_Data.capacity() > recycled->block.capacity())
    {
        m_Data.clear();
        recycled->block.swap(m_Data);
    }
}

void DownloadHandlerBuffer::EnsureBlock(uint64_t bytes)
{
    if (m_Data.capacity() >= bytes)
        return;
    if (m_Data.empty() && bytes >= kRecycledMinimum)
    {
        RecycledBlock& recycled = s_Recycled.GetOrCreate();
        Mutex::AutoLock lock(recycled.mutex);
        if (recycled.block.capacity() >= bytes)
        {
            recycled.block.swap(m_Data);
            return;
        }
    }
    m_Data.reserve(size_t(bytes));
}

uint64_t DownloadHandlerBuffer::ReceiveData(const uint8_t* bytes, uint64_t length)
{
    if (length == 0)
        return 0;
    const uint64_t needed = m_Data.size() + length;
    // The room grows to the larger of twice itself and what is needed.
    if (needed > m_Room)
        m_Room = std::max(2 * m_Room, needed);
    EnsureBlock(m_Room);
    uint8_t* destination = m_Data.grow_uninitialized(size_t(length));
    memcpy(destination, bytes, size_t(length));
    AddReceivedBytes(length);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    m_ExpectedLength = length;
    const uint64_t reservation = std::min(length, kMaxReservation);
    if (reservation > m_Room)
        m_Room = reservation;
    EnsureBlock(reservation);
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    const uint64_t expected = m_ExpectedLength != 0 ? m_ExpectedLength : m_Room;
    if (expected == 0)
        return 0.0f;
    return std::min(1.0f, float(double(m_Data.size()) / double(expected)));
}

uint64_t DownloadHandlerBuffer::GetRecycledCapacityForTests()
{
    RecycledBlock* recycled = s_Recycled.Get();
    if (recycled == nullptr)
        return 0;
    Mutex::AutoLock lock(recycled->mutex);
    return recycled->block.capacity();
}
