/*
 * Keeps text as UTF-16 units in a buffer the string allocates with its own label, built from UTF-8
 * or copied from another string. Both copying paths go through one helper, and an empty string
 * holds no buffer.
 */
#include "Runtime/Utilities/UTF16String.h"
#include <cstring>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/UnicodeConversion.h"

UTF16String::UTF16String(const char* utf8, MemLabelId memoryLabel) : data(nullptr), length(0), owns(false), label(memoryLabel)
{
    size_t bytes = utf8 != nullptr ? strlen(utf8) : 0;
    if (bytes == 0)
        return;
    // One unit per byte is enough, as no UTF-8 sequence gives more units than it has bytes.
    data = static_cast<uint16_t*>(ZELKO_MALLOC_ALIGNED(label, bytes * sizeof(uint16_t), 16));
    owns = true;
    size_t units = 0;
    if (!UTF8ToUTF16(utf8, bytes, data, &units))
    {
        // Malformed text gives an empty string rather than a partial one.
        FreeOwned();
        return;
    }
    length = int32_t(units);
}

UTF16String::UTF16String(const UTF16String& other, MemLabelId memoryLabel) : data(nullptr), length(0), owns(false), label(memoryLabel)
{
    CopyUnits(other);
}

UTF16String::~UTF16String()
{
    FreeOwned();
}

void UTF16String::Assign(const UTF16String& other)
{
    // Without this exit the units about to be copied would be freed first.
    if (this == &other)
        return;
    FreeOwned();
    CopyUnits(other);
}

void UTF16String::FreeOwned()
{
    if (owns && data != nullptr)
        ZELKO_FREE(label, data);
    data = nullptr;
    length = 0;
    owns = false;
}

// Overwrites data without freeing it, so the string must be empty on entry.
void UTF16String::CopyUnits(const UTF16String& other)
{
    if (other.data == nullptr || other.length == 0)
        return;
    data = static_cast<uint16_t*>(ZELKO_MALLOC_ALIGNED(label, size_t(other.length) * sizeof(uint16_t), 16));
    memcpy(data, other.data, size_t(other.length) * sizeof(uint16_t));
    length = other.length;
    owns = true;
}
