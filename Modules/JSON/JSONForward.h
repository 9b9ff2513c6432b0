#pragma once
#include <cstddef>
#include <rapidjson/fwd.h>

// Allocator of every JSON value, string and printer stack: the calling thread's temporary memory
// (label TempAlloc, 16-byte aligned). A document that outlives the work that made it (a tool's
// parsed sources kept for a whole run) takes LongLived(), whose values go to the default label
// instead, so they neither fill the thread's scratch block nor overflow into the temporary
// overflow's tracked blocks. Free and Realloc accept a block of either kind, whichever allocator
// made it, so trees of both kinds may be mixed. Values are freed recursively when destroyed, so a
// JSON tree must be destroyed on the thread that built it.
class JSONAllocator
{
public:
    static const bool kNeedFree = true;
    JSONAllocator() = default;
    void* Malloc(size_t size);
    void* Realloc(void* pointer, size_t oldSize, size_t newSize);
    static void Free(void* pointer);

    // The allocator of long-lived documents: JSONDocument document(&JSONAllocator::LongLived()).
    static JSONAllocator& LongLived();

private:
    bool m_LongLived = false;
};

typedef rapidjson::GenericValue<rapidjson::UTF8<char>, JSONAllocator> JSONValue;
typedef rapidjson::GenericDocument<rapidjson::UTF8<char>, JSONAllocator, JSONAllocator> JSONDocument;
