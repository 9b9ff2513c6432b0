#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <cstring>
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

namespace TablesHelpers
{
inline ManagedString* Entry(const char* const* table, int32_t count, int32_t index)
{
    if (index < 0 || index >= count)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return NewManagedString(table[index], std::strlen(table[index]));
}
}
