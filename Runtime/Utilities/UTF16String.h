#pragma once
#include <cstdint>
#include "Runtime/Memory/MemoryLabels.h"

// A UTF-16 copy of a text, owned (allocated with the label, 16-byte aligned) or borrowed; no
// terminating zero. One thread at a time.
class UTF16String
{
public:
    UTF16String(const char* utf8, MemLabelId label);
    UTF16String(const UTF16String& other, MemLabelId label);
    UTF16String(const UTF16String& other) : UTF16String(other, other.label) {}
    ~UTF16String();
    UTF16String& operator=(const UTF16String& other) { Assign(other); return *this; }

    // Keeps this string's label.
    void Assign(const UTF16String& other);

    uint16_t* data;
    int32_t length;
    bool owns;
    MemLabelId label;

private:
    void FreeOwned();
    void CopyUnits(const UTF16String& other);
};
