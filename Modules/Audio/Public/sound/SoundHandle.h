#pragma once
// A kit sound shared by the clips and channels that play it. The instance owns the kit sound and
// sits in exactly one of the sound manager's loading, loaded or disposed lists; a SoundHandle is a
// weak reference to it through its shared block, which turns empty once the instance is disposed.
// Dropping the last handle of a loaded or failed instance disposes it (the manager frees it in its
// next update); an instance still opening stays until it has opened. Main thread only (asserted);
// the reference counts are atomic because the kit's threads take the clip through the instance.
#include <cstdint>
#include "Platform/AudioKit/AudioKit.h"
#include "Modules/Audio/Public/sound/SoundUserData.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Utilities/ListNode.h"
#include "Runtime/Utilities/WeakPtr.h"

class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundManager;

class SoundHandle
{
public:
    class Instance;
    enum LoadState : int
    {
        kLoadNone = 0,
        kLoadOpening = 1,
        kLoadOpeningSubSound = 2,
        kLoadLoaded = 3,
        kLoadFailed = 4
    };
    // Flag bit 0: every play needs an instance of its own (streams).
    static constexpr uint32_t kFlagInstancePerPlay = 1u;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    // Drops the reference (the handle becomes empty).
    void Release();
    // The instance, null when the handle is empty or the instance is gone.
    Instance* operator->() const { return GetInstance(); }
    Instance* GetInstance() const;
    bool IsNull() const { return GetInstance() == nullptr; }
    int GetLoadState() const;
    // Empty when the handle is empty or its instance failed.
    SoundChannel CreateChannel(bool paused);

private:
    void Assign(WeakPtr<Instance>::SharedData* data);
    WeakPtr<Instance>::SharedData* m_Data = nullptr;
};

template<>
constexpr const char* SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}

class SoundHandle::Instance
{
public:
    // Load state 1 for a non-blocking mode, else 2; holds a reference on the clip's block.
    Instance(SampleClip* clip, audiokit::FMOD_MODE mode);
    // Stops its channels, releases its kit sound and leaves every list.
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    int GetLoadState() const { return m_LoadState; }
    // 0 unless loaded, else the kit's length in milliseconds.
    float GetLengthMS() const;
    // Null once the clip is gone.
    SampleClip* GetClip() const;
    audiokit::Sound* GetSound() const { return m_Sound; }
    audiokit::Sound* GetFSB() const { return m_FSB; }
    audiokit::FMOD_MODE GetMode() const { return m_Mode; }
    uint32_t GetFlags() const { return m_Flags; }
    int GetSubSoundIndex() const { return m_SubSoundIndex; }
    const StreamedResource& GetResource() const { return m_Resource; }
    bool IsDisposed() const { return m_Disposed; }
    bool IsInList() const { return m_Node.IsInList(); }
    // The other instances made for the same sound, as a ring (alone: itself).
    Instance* GetNextTwin() const { return m_TwinNext; }
    // Only the instance's own reference is left on its block.
    bool IsUnreferenced() const { return m_WeakPtr == nullptr || m_WeakPtr->GetRefCount() <= 1; }
    WeakPtr<Instance>::SharedData* GetWeakPtr() const { return m_WeakPtr; }
    const SoundUserDataGeneric* GetUserData() const { return &m_UserData; }

    void Dispose();
    void ReleaseIfNotReferenced();
    // Follows the kit's open state in states 1 and 2; a kit error is returned unchanged.
    audiokit::FMOD_RESULT UpdateLoadState();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);

private:
    friend class SoundManager;
    friend class SoundChannelInstance;
    void StopChannels();
    void JoinTwinRing(Instance* other);
    void LeaveTwinRing();
    // playSound (paused) on a channel instance that has none yet: the kit's result.
    audiokit::FMOD_RESULT StartChannel(SoundChannelInstance* channel);

    ListNode<Instance> m_Node{this};
    SoundUserDataGeneric m_UserData;
    int m_SubSoundIndex = -1;
    List m_Channels;
    audiokit::Sound* m_FSB = nullptr;
    audiokit::Sound* m_Sound = nullptr;
    int m_LoadState = kLoadNone;
    audiokit::FMOD_MODE m_Mode = 0;
    WeakPtr<SampleClip>::SharedData* m_Clip = nullptr;
    uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    List m_PendingChannels;
    Instance* m_TwinNext = this;
    Instance* m_TwinPrev = this;
    bool m_Disposed = false;
    WeakPtr<Instance>::SharedData* m_WeakPtr = nullptr;
};
using SoundHandleAPI = SoundHandle::Instance;
