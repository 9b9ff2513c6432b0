#include "Runtime/Utilities/AlignedByteBuffer.h"
#include <cstring>
#include "Runtime/Utilities/ContainerAllocation.h"

AlignedByteBuffer::AlignedByteBuffer(const AlignedByteBuffer& other)
    : label(other.label), data(nullptr), capacity(other.capacity), size(other.size), ownerWord(other.ownerWord)
{
    if (capacity == 0)
        return;
    data = static_cast<uint8_t*>(ContainerAllocate(capacity, kAlignment, label, __FILE__, __LINE__));
    memcpy(data, other.data, size);
}

AlignedByteBuffer::~AlignedByteBuffer()
{
    if (data != nullptr)
        FreeWithLabel(data, label);
}

void AlignedByteBuffer::Reserve(size_t bytes)
{
    if (bytes <= capacity)
        return;
    data = static_cast<uint8_t*>(ContainerReallocate(data, bytes, kAlignment, label, __FILE__, __LINE__));
    capacity = bytes;
}

void AlignedByteBuffer::Resize(size_t bytes)
{
    if (bytes > capacity)
        Reserve(bytes < capacity * 2 ? capacity * 2 : bytes);
    size = bytes;
}
