#pragma once
// The class library's byte stream: the abstract base that streams derive from, and the calls of
// its virtual members from C++. Managed C++ classes on the runtime's rules; a stream is used by
// one thread at a time.
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include <cstdint>

namespace System
{
    namespace IO
    {
        // A sequence of bytes. Streams override what they can do; the base answers that it can
        // neither read nor seek, and its reads, seeks and length raise NotSupportedException.
        struct Stream : ManagedObject
        {
            void Ctor() {}
            bool get_CanRead() { return false; }
            bool get_CanSeek() { return false; }
            int64_t get_Length();
            // Reads up to count bytes into buffer from offset; the number read, 0 at the end.
            int32_t Read(ManagedArray* buffer, int32_t offset, int32_t count);
            // origin: 0 the start, 1 the current position, 2 the end. The new position.
            int64_t Seek(int64_t offset, int32_t origin);
            ZELKO_MANAGED_CLASS();
        };

        // The stream's overrides (a null stream raises NullReferenceException).
        bool StreamCanRead(Stream* stream);
        bool StreamCanSeek(Stream* stream);
        int64_t StreamLength(Stream* stream);
        int32_t StreamRead(Stream* stream, ManagedArray* buffer, int32_t offset, int32_t count);
        int64_t StreamSeek(Stream* stream, int64_t offset, int32_t origin);
    }
}
