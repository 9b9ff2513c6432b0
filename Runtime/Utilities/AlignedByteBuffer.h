#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"

// A byte stream whose storage is 64-byte aligned, allocated with the buffer's label. The last
// word belongs to the owner and is copied along. Invariant: size <= capacity. One thread at a
// time.
class AlignedByteBuffer
{
public:
    static constexpr size_t kAlignment = 64;

    explicit AlignedByteBuffer(MemLabelId memoryLabel) : label(memoryLabel), data(nullptr), capacity(0), size(0), ownerWord(0) {}
    AlignedByteBuffer(const AlignedByteBuffer& other);
    AlignedByteBuffer& operator=(const AlignedByteBuffer&) = delete;
    ~AlignedByteBuffer();

    // Capacity of at least bytes, content kept.
    void Reserve(size_t bytes);
    // Size of bytes, growing the capacity to at least twice its old value when it must grow.
    void Resize(size_t bytes);

    uint8_t* GetData() const { return data; }
    size_t GetSize() const { return size; }
    size_t GetCapacity() const { return capacity; }
    MemLabelId GetMemoryLabel() const { return label; }
    uint64_t GetOwnerWord() const { return ownerWord; }
    void SetOwnerWord(uint64_t word) { ownerWord = word; }

private:
    MemLabelId label;
    uint8_t* data;
    uint64_t capacity;
    uint64_t size;
    uint64_t ownerWord;
};
