#pragma once
#include <type_traits>
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Utilities/DynamicArray.h"

template<class T>
concept BlobOffsetPointer = requires { T::kIsOffsetPtr; typename T::value_type; };

// Computes how many bytes a structure takes in a blob: the same placement rules as
// BlobWriteTransfer, with offset pointers 8 or 4 bytes wide. One pass, one thread.
class BlobSizeTransfer
{
public:
    static constexpr int kTransferKind = -1;
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;

    explicit BlobSizeTransfer(bool wideOffsets) : m_Size(0), m_WideOffsets(wideOffsets) {}

    template<class T>
    void Transfer(T& data, const char* name = nullptr, uint32_t metaFlags = 0);
    template<class T>
    void TransferOffsetArray(T& pointer, uint32_t count, const char* name = nullptr);
    void Align() {}
    void SetVersion(int) {}
    uint64_t GetSize() const { return m_Size; }
    void AlignTo(uint64_t alignment) { m_Size = (m_Size + alignment - 1) & ~(alignment - 1); }

private:
    uint64_t m_Size;
    bool m_WideOffsets;
};

// Flattens a tree of plain structures connected by offset pointers into one position-independent
// byte blob: each structure is copied with its in-memory layout into a block, every offset pointer
// holds the distance from itself to its target's copy (0 for null), blocks follow depth first, and
// padding is zero. The output array is the caller's. One pass, one thread.
class BlobWriteTransfer
{
public:
    static constexpr int kTransferKind = -1;
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;

    BlobWriteTransfer(uint32_t flags, dynamic_array<uint8_t>* output, int32_t buildTarget);

    void PushBlock(uint64_t size, const void* source, uint64_t alignment);
    void WriteOffsetPointer(bool present, uint64_t alignment);
    void PopBlock();

    template<class T>
    void Transfer(T& data, const char* name = nullptr, uint32_t metaFlags = 0);
    // An offset pointer to count values stored beside it.
    template<class T>
    void TransferOffsetArray(T& pointer, uint32_t count, const char* name = nullptr);
    void Align() {}
    void SetVersion(int) {}
    bool HasWideOffsets() const { return m_WideOffsets; }
    // Off unless asked for: an appended array whose bytes equal an earlier run of the blob (at a
    // multiple of the element's alignment) is dropped and its pointer aims at the earlier run.
    // Arrays whose elements hold offset pointers are never shared (their offsets are relative).
    void SetShareIdenticalBlocks(bool share) { m_ShareIdenticalBlocks = share; }
    uint32_t GetFlags() const { return m_Flags; }
    // The caller's context for the records it transfers (the animation readers' allocator).
    void SetUserData(void* userData) { m_UserData = userData; }
    void* GetUserData() const { return m_UserData; }

    template<class T>
    uint64_t BlobSize(T& data)
    {
        BlobSizeTransfer size(m_WideOffsets);
        size.Transfer(data);
        return size.GetSize();
    }

private:
    struct Block
    {
        uint64_t start;
        uint64_t writeOffset;
        const void* source;
        uint64_t size;
    };

    void AlignWrite(uint64_t alignment);
    void PlaceBytes(const void* data, uint64_t size, uint64_t alignment);
    // The run appended after previousEnd, when an earlier run holds its bytes: dropped, and the
    // offset pointer at slot aimed at the earlier one. False when there is none.
    bool ShareIdenticalBlock(uint64_t previousEnd, uint64_t slot, uint64_t alignment);

    uint32_t m_Flags;
    void* m_UserData;
    dynamic_array<uint8_t>* m_Output;
    [[maybe_unused]] int32_t m_BuildTarget;
    bool m_NewBlockNeeded;
    bool m_WideOffsets;
    bool m_ShareIdenticalBlocks = false;
    uint64_t m_OffsetPointersWritten = 0;
    dynamic_array<Block> m_Blocks;
};

template<class T>
void BlobSizeTransfer::Transfer(T& data, const char*, uint32_t)
{
    if constexpr (std::is_array_v<T>)
    {
        for (auto& element : data)
            Transfer(element);
    }
    else if constexpr (SerializeBasicType<T>)
    {
        AlignTo(alignof(T));
        m_Size += sizeof(T);
    }
    else if constexpr (BlobOffsetPointer<T>)
    {
        AlignTo(8);
        m_Size += m_WideOffsets ? 8 : 4;
    }
    else
    {
        AlignTo(alignof(T));
        SerializeTraits<T>::Transfer(data, *this);
        AlignTo(alignof(T));
    }
}

template<class T>
void BlobSizeTransfer::TransferOffsetArray(T& pointer, uint32_t, const char*)
{
    Transfer(pointer);
}

template<class T>
void BlobWriteTransfer::Transfer(T& data, const char*, uint32_t)
{
    if constexpr (std::is_array_v<T>)
    {
        const bool opened = m_NewBlockNeeded;
        if (opened)
            PushBlock(BlobSize(data), &data, alignof(T));
        for (auto& element : data)
            Transfer(element);
        if (opened)
            PopBlock();
    }
    else if constexpr (SerializeBasicType<T>)
        PlaceBytes(&data, sizeof(T), alignof(T));
    else if constexpr (BlobOffsetPointer<T>)
    {
        const bool opened = m_NewBlockNeeded;
        if (opened)
            PushBlock(8, &data, 8);
        AlignWrite(8);
        typename T::value_type* target = data.Get();
        WriteOffsetPointer(target != nullptr, alignof(typename T::value_type));
        if (target != nullptr)
            Transfer(*target);
        if (opened)
            PopBlock();
    }
    else
    {
        const bool opened = m_NewBlockNeeded;
        if (opened)
            PushBlock(BlobSize(data), &data, alignof(T));
        AlignWrite(alignof(T));
        SerializeTraits<T>::Transfer(data, *this);
        AlignWrite(alignof(T));
        if (opened)
            PopBlock();
    }
}

template<class T>
void BlobWriteTransfer::TransferOffsetArray(T& pointer, uint32_t count, const char*)
{
    typedef typename T::value_type Element;
    const bool opened = m_NewBlockNeeded;
    if (opened)
        PushBlock(8, &pointer, 8);
    AlignWrite(8);
    Element* first = pointer.Get();
    const bool present = first != nullptr && count > 0;
    const uint64_t slot = m_Blocks.empty() ? 0 : m_Blocks.back().start + m_Blocks.back().writeOffset;
    WriteOffsetPointer(present, alignof(Element));
    if (present)
    {
        const uint64_t previousEnd = m_Output->size();
        const uint64_t pointersBefore = m_OffsetPointersWritten;
        PushBlock(uint64_t(count) * BlobSize(first[0]), first, alignof(Element));
        for (uint32_t i = 0; i < count; ++i)
            Transfer(first[i]);
        PopBlock();
        if (m_ShareIdenticalBlocks && m_OffsetPointersWritten == pointersBefore)
            ShareIdenticalBlock(previousEnd, slot, alignof(Element));
    }
    m_NewBlockNeeded = false;
    if (opened)
        PopBlock();
}
