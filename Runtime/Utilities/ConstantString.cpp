#include "Runtime/Utilities/ConstantString.h"
#include <cstring>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CommonStrings.h"

namespace
{
const size_t kHeaderSize = 8;

int32_t* ReferenceCount(const char* text) { return reinterpret_cast<int32_t*>(const_cast<char*>(text) - kHeaderSize); }
MemLabelId BlockLabel(const char* text)
{
    MemLabelId label;
    memcpy(&label, text - kHeaderSize + sizeof(int32_t), sizeof(label));
    return label;
}

void Retain(const char* text)
{
    if (text != nullptr && !IsCommonString(text))
        __atomic_fetch_add(ReferenceCount(text), 1, __ATOMIC_RELAXED);
}
}

void ConstantString::Release()
{
    const char* text = m_Buffer;
    m_Buffer = nullptr;
    if (text == nullptr || IsCommonString(text))
        return;
    if (__atomic_sub_fetch(ReferenceCount(text), 1, __ATOMIC_ACQ_REL) == 0)
        FreeWithLabel(const_cast<char*>(text - kHeaderSize), BlockLabel(text));
}

void ConstantString::Create(const char* text, MemLabelId label)
{
    if (text == nullptr)
    {
        Release();
        return;
    }
    // The new text is made before the old is released: text may be this handle's own.
    const char* created = FindCommonString(text);
    if (created == nullptr)
    {
        size_t length = strlen(text);
        char* block = static_cast<char*>(MallocWithLabel(length + kHeaderSize + 1, 16, label, kAllocateOptionNone, __FILE__, __LINE__));
        if (block == nullptr)
        {
            Release();
            return;
        }
        int32_t count = 1;
        memcpy(block, &count, sizeof(count));
        memcpy(block + sizeof(count), &label, sizeof(label));
        memcpy(block + kHeaderSize, text, length + 1);
        created = block + kHeaderSize;
    }
    Release();
    m_Buffer = created;
}

void ConstantString::Assign(const ConstantString& other)
{
    // Taken before the old text is released, so that assigning a handle to itself keeps its block.
    const char* text = other.m_Buffer;
    Retain(text);
    Release();
    m_Buffer = text;
}

void ConstantString::Reset()
{
    Release();
    m_Buffer = kCommonStringTable + kCommonStringEmptyOffset;
}

bool ConstantString::operator==(const ConstantString& other) const
{
    if (m_Buffer == other.m_Buffer)
        return true;
    if (IsCommonString(m_Buffer) && IsCommonString(other.m_Buffer))
        return false;
    return strcmp(c_str(), other.c_str()) == 0;
}
