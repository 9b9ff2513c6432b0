/*
 * Turns a text of keyword names into bits and counts them. SetFromString cuts a private copy of
 * the text into names in place, gathers pointers to them and resolves them in batches through the
 * registry, which also registers names it hasn't seen.
 */
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include <bit>
#include <cstring>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"

namespace
{
// Texts shorter than this are split on the stack.
constexpr size_t kStackTextBytes = 2000;
constexpr int kTokenBatch = 32;
}

int ShaderKeywordSet::Count() const
{
    return std::popcount(m_Bits[0]) + std::popcount(m_Bits[1]) + std::popcount(m_Bits[2]) + std::popcount(m_Bits[3]);
}

void ShaderKeywordSet::SetFromString(const char* text, ShaderKeywordSet& set)
{
    set.Reset();
    if (text == nullptr)
        return;
    const size_t bytes = strlen(text) + 1;
    char stackBuffer[kStackTextBytes];
    // The terminator counts: 1998 characters still fit the stack buffer, 1999 go to the heap.
    char* scratch = bytes < kStackTextBytes ? stackBuffer : static_cast<char*>(ZELKO_MALLOC(kMemTempAlloc, bytes));
    memcpy(scratch, text, bytes);
    // Known names are looked up a batch at a time under one read lock; a new one registers alone.
    const char* tokens[kTokenBatch];
    int indices[kTokenBatch];
    int pending = 0;
    auto enableBatch = [&] {
        FindShaderKeywordIndices(tokens, pending, indices);
        for (int i = 0; i < pending; ++i)
        {
            bool ignored = false;
            // A new name that occurs twice in a batch is registered by the first call and found by
            // the second. An ignored name comes back with 255, another keyword's index, so its bit
            // must not be set.
            const int index = indices[i] >= 0 ? indices[i] : GetShaderKeywordIndex(tokens[i], &ignored);
            if (!ignored)
                set.Enable(index);
        }
        pending = 0;
    };
    char* const end = scratch + bytes - 1;
    for (char* token = scratch; token < end;)
    {
        char* space = static_cast<char*>(memchr(token, ' ', size_t(end - token)));
        // The last name ends at the terminator, and the step past it ends the loop. "A  B" gives A
        // at 0, an empty name at 2 and B at 3.
        if (space == nullptr)
            space = end;
        *space = '\0';
        if (space != token)
        {
            tokens[pending++] = token;
            if (pending == kTokenBatch)
                enableBatch();
        }
        token = space + 1;
    }
    if (pending > 0)
        enableBatch();
    if (scratch != stackBuffer)
        ZELKO_FREE(kMemTempAlloc, scratch);
}
