#pragma once
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Utilities/DynamicArray.h"

// Decides what happens to each visited reference: collect, mark or map it. Owned by the user of
// the remap transfer; one thread.
class GenerateIDFunctor
{
public:
    virtual int32_t RemapID(int32_t instanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

// Visits the object references of an object and hands each instance ID, with the meta flags in
// force at its field, to the functor; with write-back the functor's result replaces the stored
// ID. The meta-flag stack keeps its bottom 0 entry; every push is popped before the visit of a
// field returns. One object at a time, one thread.
class PPtrRemapTransfer
{
public:
    static constexpr int kTransferKind = kTransferKindPPtrRemap;
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;

    PPtrRemapTransfer(uint32_t flags, bool writeBack);

    uint32_t GetFlags() const { return m_Flags; }
    bool IsWriteBack() const { return m_WriteBack; }
    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    uint32_t GetMetaFlags() const { return m_CurrentMetaFlags; }

    void PushMetaFlag(uint32_t metaFlags);
    void PopMetaFlag();
    // The remap of one reference field with meta flags m (pushed around the call when not 0).
    void RemapInstanceID(int32_t& instanceID, uint32_t metaFlags);
    void Align() {}
    void SetVersion(int) {}

private:
    uint32_t m_Flags;
    void* m_UserData;
    GenerateIDFunctor* m_Functor;
    dynamic_array<uint32_t> m_MetaFlagStack;
    uint32_t m_CurrentMetaFlags;
    bool m_WriteBack;
};
