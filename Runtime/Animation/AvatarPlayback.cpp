#include "Runtime/Animation/AvatarPlayback.h"
#include <cstring>
#include "Runtime/Animation/Morvane/AvatarMemory.h"
#include "Runtime/Animation/Morvane/ControllerMemory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BlobWriteTransfer.h"

namespace anim = Morvane::animation;

namespace
{
template<class T>
T* CopyMemoryBlock(const T& memory, RuntimeBaseAllocator& allocator, uint32_t& size)
{
    // Wide offsets and no shared runs: the copy is a tree of its own, relocatable as one block.
    dynamic_array<uint8_t> blob(kMemDynamicArray);
    BlobWriteTransfer writer(0, &blob, -2);
    writer.SetShareIdenticalBlocks(false);
    writer.Transfer(const_cast<T&>(memory));
    size = uint32_t(blob.size());
    void* block = allocator.Allocate(blob.size(), 16);
    if (block == nullptr)
        return nullptr;
    memcpy(block, blob.data(), blob.size());
    return static_cast<T*>(block);
}
} // namespace

AvatarPlayback::AvatarPlayback(MemLabelId label) : m_Frames(label), m_Allocator(label)
{
}

AvatarPlayback::~AvatarPlayback()
{
    Clear();
}

anim::AvatarMemory* AvatarPlayback::CopyAvatarMemory(const anim::AvatarMemory& memory, RuntimeBaseAllocator& allocator, uint32_t& size)
{
    return CopyMemoryBlock(memory, allocator, size);
}

anim::ControllerMemory* AvatarPlayback::CopyControllerMemory(const anim::ControllerMemory& memory, RuntimeBaseAllocator& allocator, uint32_t& size)
{
    return CopyMemoryBlock(memory, allocator, size);
}

void AvatarPlayback::FreeFrame(Frame& frame)
{
    Morvane::memory::DeallocateIfAny(m_Allocator, frame.avatar);
    Morvane::memory::DeallocateIfAny(m_Allocator, frame.controller);
    frame = Frame();
}

void AvatarPlayback::Clear()
{
    for (Frame& frame : m_Frames)
        FreeFrame(frame);
    m_Frames.clear();
    m_StartIndex = m_EndIndex = m_Cursor = -1;
}

void AvatarPlayback::StartRecording(int32_t capacity)
{
    Clear();
    m_FrameCapacity = capacity < -1 ? -1 : capacity;
    // A ring writes its slots by index: they exist from the start.
    if (m_FrameCapacity > 0)
        m_Frames.resize_initialized(size_t(m_FrameCapacity));
}

int32_t AvatarPlayback::Next(int32_t index) const
{
    return m_FrameCapacity > 0 ? (index + 1) % m_FrameCapacity : index + 1;
}

void AvatarPlayback::RecordFrame(const anim::AvatarMemory& avatar, const anim::ControllerMemory* controller, float deltaTime)
{
    if (m_FrameCapacity == -1)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    const float time = m_Cursor == -1 ? 0.0f : m_Frames[m_Cursor].time + deltaTime;
    Frame frame;
    frame.time = time;
    uint32_t size = 0;
    frame.avatar = CopyAvatarMemory(avatar, m_Allocator, size);
    if (controller != nullptr)
        frame.controller = CopyControllerMemory(*controller, m_Allocator, size);

    m_Cursor = Next(m_Cursor);
    if (m_StartIndex == -1 || m_StartIndex == m_Cursor)
        m_StartIndex = m_StartIndex == -1 ? 0 : Next(m_StartIndex);
    m_EndIndex = m_Cursor;
    if (m_FrameCapacity > 0)
    {
        FreeFrame(m_Frames[m_Cursor]);
        m_Frames[m_Cursor] = frame;
    }
    else
    {
        // After a seek the cursor stands before the end: the new frame still goes last.
        m_Frames.push_back(frame);
        m_Cursor = m_EndIndex = int32_t(m_Frames.size() - 1);
    }
}

float AvatarPlayback::Seek(float time, anim::AvatarMemory*& avatar, anim::ControllerMemory*& controller)
{
    if (m_StartIndex == -1)
        return 0.0f;
    int32_t chosen = m_StartIndex;
    for (int32_t index = m_StartIndex;; index = Next(index))
    {
        if (m_Frames[index].time <= time)
            chosen = index;
        else
            break;
        if (index == m_EndIndex)
            break;
    }
    m_Cursor = chosen;
    const Frame& frame = m_Frames[chosen];
    avatar = frame.avatar;
    controller = frame.controller;
    if (controller != nullptr)
    {
        // The restored machines start their sub-graph over.
        for (uint32_t i = 0; i < controller->m_StateMachineCount; ++i)
        {
            if (anim::StateMachineMemory* machine = controller->m_StateMachineMemory.Get()[i].Get())
                machine->m_ResetPlayableGraph = true;
        }
    }
    return frame.time;
}

float AvatarPlayback::GetCursorTime() const
{
    return m_Cursor == -1 ? -1.0f : m_Frames[m_Cursor].time;
}

float AvatarPlayback::GetEndTime() const
{
    return m_Cursor == -1 ? -1.0f : m_Frames[m_EndIndex].time;
}
