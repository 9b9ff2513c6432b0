#pragma once
// The Animator's frame recorder: recording stores, once per update, a snapshot of the avatar
// memory and of the controller memory (each one block written by the blob writer) with the
// recording time; playback seeks a time and hands back that frame's snapshots, which the caller
// restores in place of running the state machines. Frames are appended (capacity 0) or kept in a
// ring of the last capacity frames; with capacity -1 (until a recording is started) nothing is
// stored. The snapshot blocks come from the recorder's own allocator and go with it. Main thread.
#include <cstdint>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace Morvane::animation
{
struct AvatarMemory;
struct ControllerMemory;
}

class AvatarPlayback
{
public:
    struct Frame
    {
        Morvane::animation::AvatarMemory* avatar = nullptr;
        Morvane::animation::ControllerMemory* controller = nullptr;
        float time = 0.0f;
    };

    explicit AvatarPlayback(MemLabelId label);
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // Drops what was recorded and takes the capacity: -1 none, 0 unbounded, n > 0 a ring of n
    // frames (its storage made now).
    void StartRecording(int32_t capacity);
    void RecordFrame(const Morvane::animation::AvatarMemory& avatar, const Morvane::animation::ControllerMemory* controller, float deltaTime);
    // The time of the frame chosen for time (0 and the outputs untouched when nothing is recorded).
    float Seek(float time, Morvane::animation::AvatarMemory*& avatar, Morvane::animation::ControllerMemory*& controller);
    float GetCursorTime() const;
    float GetEndTime() const;
    void Clear();

    int32_t GetFrameCapacity() const { return m_FrameCapacity; }
    int32_t GetStartIndex() const { return m_StartIndex; }
    int32_t GetEndIndex() const { return m_EndIndex; }
    int32_t GetCursor() const { return m_Cursor; }
    const dynamic_array<Frame>& GetFrames() const { return m_Frames; }

    // One block of the allocator holding a copy of the memory; null (with the size it needs) when
    // the allocator cannot provide it.
    static Morvane::animation::AvatarMemory* CopyAvatarMemory(const Morvane::animation::AvatarMemory& memory, RuntimeBaseAllocator& allocator,
                                                              uint32_t& size);
    static Morvane::animation::ControllerMemory* CopyControllerMemory(const Morvane::animation::ControllerMemory& memory, RuntimeBaseAllocator& allocator,
                                                                      uint32_t& size);

private:
    void FreeFrame(Frame& frame);
    int32_t Next(int32_t index) const;

    dynamic_array<Frame> m_Frames;
    int32_t m_FrameCapacity = -1;
    int32_t m_StartIndex = -1;
    int32_t m_EndIndex = -1;
    int32_t m_Cursor = -1;
    Morvane::memory::HeapAllocator m_Allocator;
};
