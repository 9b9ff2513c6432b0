#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/DynamicArray.h"

// The read-only table of common strings: 106 zero-terminated strings back to back, the empty
// string last. Offsets into it are part of the serialized data format.
const size_t kCommonStringTableSize = 1122;
const size_t kCommonStringEmptyOffset = 1121;
extern const char kCommonStringTable[kCommonStringTableSize];

inline bool IsCommonString(const char* text)
{
    return text >= kCommonStringTable && text < kCommonStringTable + kCommonStringTableSize;
}

// Index of the table by FNV-1a hash, 21 buckets. Built once by the init and cleanup registry at
// start-up and released at shutdown; read by any thread in between.
struct CommonStringIndex
{
    static const uint32_t kBucketCount = 21;
    struct Entry
    {
        uint32_t hash;
        const char* text;
    };

    CommonStringIndex();

    MemLabelId label;
    dynamic_array<Entry, 8> buckets[kBucketCount];
};

// The index; null outside start-up and shutdown.
const CommonStringIndex* GetCommonStringIndex();
// The table's copy of text, text itself when it already lies in the table, or null.
const char* FindCommonString(const char* text);
