#pragma once
#include <cstdint>
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Utilities/DynamicArray.h"

// The callback of a reference walk: sees every referenced instance ID with the meta flags in
// force at its field and returns the ID to store (used only with write back).
class GenerateIDFunctor
{
public:
    virtual int32_t RemapID(int32_t instanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

// Visits every object reference of an object in transfer order and hands its instance ID to the
// functor; fields that hold no references do nothing. The meta-flag stack keeps its bottom 0
// entry, and every push is popped before the field's transfer returns. One walk, one thread.
class PPtrRemapTransfer
{
public:
    static constexpr int kTransferKind = kTransferKindPPtrRemap;
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;

    PPtrRemapTransfer(uint32_t flags, bool writeBack);

    uint32_t GetFlags() const { return m_Flags; }
    // The caller's context for the records it transfers (the animation readers' allocator).
    void SetUserData(void* userData) { m_UserData = userData; }
    void* GetUserData() const { return m_UserData; }
    bool IsWriteBack() const { return m_WriteBack; }
    void SetFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetFunctor() const { return m_Functor; }
    uint32_t GetMetaFlags() const { return m_CurrentMetaFlags; }
    void PushMetaFlag(uint32_t metaFlags);
    void PopMetaFlag();

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    void Align() {}
    void SetVersion(int) {}
    void TransferTypelessSize(int32_t&, const char*, uint32_t = 0) {}
    template<class T>
    void TransferTypelessBytes(int32_t, T*) {}

    // One reference: the functor's answer replaces the ID when writing back.
    void TransferObjectReference(int32_t& instanceID, uint32_t metaFlags);

private:
    uint32_t m_Flags;
    void* m_UserData;
    GenerateIDFunctor* m_Functor;
    dynamic_array<uint32_t> m_MetaFlagStack;
    uint32_t m_CurrentMetaFlags;
    bool m_WriteBack;
};

template<class T>
void PPtrRemapTransfer::Transfer(T& data, const char*, uint32_t metaFlags)
{
    if constexpr (SerializeBasicType<T> || SerializeStringType<T>)
        return;
    else if constexpr (SerializeObjectReference<T>)
    {
        int32_t id = data.GetInstanceID();
        TransferObjectReference(id, metaFlags);
        data.SetInstanceID(id);
    }
    else if constexpr (SerializeMapType<T>)
    {
        if (metaFlags != 0)
            PushMetaFlag(metaFlags);
        for (auto& entry : data)
        {
            typename T::key_type key = entry.first;
            Transfer(key, "first");
            Transfer(entry.second, "second");
        }
        if (metaFlags != 0)
            PopMetaFlag();
    }
    else if constexpr (SerializeArrayType<T>)
    {
        if (metaFlags != 0)
            PushMetaFlag(metaFlags);
        for (auto& element : data)
            Transfer(element, "data");
        if (metaFlags != 0)
            PopMetaFlag();
    }
    else if constexpr (SerializePairType<T>)
    {
        if (metaFlags != 0)
            PushMetaFlag(metaFlags);
        Transfer(data.first, "first");
        Transfer(data.second, "second");
        if (metaFlags != 0)
            PopMetaFlag();
    }
    else
    {
        if (metaFlags != 0)
            PushMetaFlag(metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        if (metaFlags != 0)
            PopMetaFlag();
    }
}
