#pragma once
#include <cstddef>
#include <rapidjson/fwd.h>

// Allocator of every JSON value, string and printer stack: the calling thread's temporary memory
// (label TempAlloc, 16-byte aligned). Stateless; values are freed recursively when destroyed, so
// a JSON tree must be destroyed on the thread that built it.
class JSONAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size);
    void* Realloc(void* pointer, size_t oldSize, size_t newSize);
    static void Free(void* pointer);
};

typedef rapidjson::GenericValue<rapidjson::UTF8<char>, JSONAllocator> JSONValue;
typedef rapidjson::GenericDocument<rapidjson::UTF8<char>, JSONAllocator, JSONAllocator> JSONDocument;
