#pragma once
// The calls the engine makes by name to read a managed stream: each checks its arguments, then
// stores the stream's answer at the address the engine gives. Checks, in order: a zero address
// (ArgumentException, "returnValueAddress"), a null stream (ArgumentNullException, "stream"), a
// stream that cannot read, then one that cannot seek (ArgumentException, "stream"). Main thread.
#include "Platform/ManagedRuntime/ManagedStreams.h"

namespace ZelkoEngine
{
    struct ManagedStreamHelpers : ManagedObject
    {
        static void ValidateLoadFromStream(System::IO::Stream* stream, void* returnValueAddress);
        // Stores the number of bytes read as a 32-bit integer.
        static void ManagedStreamRead(ManagedArray* buffer, int32_t offset, int32_t count, System::IO::Stream* stream,
                                      void* returnValueAddress);
        // Stores the new position as a 64-bit integer.
        static void ManagedStreamSeek(int64_t offset, uint32_t origin, System::IO::Stream* stream, void* returnValueAddress);
        // Stores the length as a 64-bit integer.
        static void ManagedStreamLength(System::IO::Stream* stream, void* returnValueAddress);
        ZELKO_MANAGED_CLASS();
    };
}
