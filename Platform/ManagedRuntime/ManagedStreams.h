#pragma once
// The class library's byte stream: the abstract base that streams derive from, and the calls of
// its virtual members from C++. Managed C++ classes on the runtime's rules; a stream is used by
// one thread at a time.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include <cstdint>

namespace System
{
    struct ObjectDisposedException : InvalidOperationException
    {
        ZELKO_MANAGED_CLASS();
    };

    namespace IO
    {
        struct IOException : SystemException
        {
            ZELKO_MANAGED_CLASS();
        };

        // Whole-file operations on the file system (a relative path is relative to the working
        // folder); any thread.
        struct File : ManagedObject
        {
            // Creates the file or truncates an existing one and writes every byte. A null path or
            // array raises ArgumentNullException, an empty path ArgumentException, a file that
            // cannot be opened or written IOException naming the path and the system's reason.
            static void WriteAllBytes(ManagedString* path, ManagedArray* bytes);
            ZELKO_MANAGED_CLASS();
        };

        // A sequence of bytes. Streams override what they can do; the base answers that it can
        // neither read nor seek, and its reads, seeks and length raise NotSupportedException.
        struct Stream : ManagedObject
        {
            void Ctor() {}
            bool get_CanRead() { return false; }
            bool get_CanSeek() { return false; }
            bool get_CanWrite() { return false; }
            int64_t get_Length();
            // Reads up to count bytes into buffer from offset; the number read, 0 at the end. A
            // stream may deliver fewer bytes than asked for before its end.
            int32_t Read(ManagedArray* buffer, int32_t offset, int32_t count);
            // origin: 0 the start, 1 the current position, 2 the end. The new position.
            int64_t Seek(int64_t offset, int32_t origin);
            void Write(ManagedArray* buffer, int32_t offset, int32_t count);
            // Releases what the stream holds; later reads and writes raise ObjectDisposedException.
            void Dispose() {}
            ZELKO_MANAGED_CLASS();
        };

        // Bytes in memory: expandable and writable when made empty; over a given array fixed in
        // size (it reads and overwrites that array).
        struct MemoryStream : Stream
        {
            ManagedArray* m_Buffer; // bytes; m_Length of them are the stream's
            int32_t m_Length;
            int32_t m_Position;
            bool m_Expandable;
            bool m_Open;

            void Ctor();
            void Ctor(ManagedArray* buffer);
            bool get_CanRead() { return m_Open; }
            bool get_CanSeek() { return m_Open; }
            bool get_CanWrite() { return m_Open; }
            int64_t get_Length();
            int32_t Read(ManagedArray* buffer, int32_t offset, int32_t count);
            int64_t Seek(int64_t offset, int32_t origin);
            void Write(ManagedArray* buffer, int32_t offset, int32_t count);
            void Dispose() { m_Open = false; }
            // A copy of the stream's bytes; also after Dispose.
            ManagedArray* ToArray();
            ZELKO_MANAGED_CLASS();
        };

        // The stream's overrides (a null stream raises NullReferenceException).
        bool StreamCanRead(Stream* stream);
        bool StreamCanSeek(Stream* stream);
        bool StreamCanWrite(Stream* stream);
        int64_t StreamLength(Stream* stream);
        int32_t StreamRead(Stream* stream, ManagedArray* buffer, int32_t offset, int32_t count);
        int64_t StreamSeek(Stream* stream, int64_t offset, int32_t origin);
        void StreamWrite(Stream* stream, ManagedArray* buffer, int32_t offset, int32_t count);
        void StreamDispose(Stream* stream);
        // Raises ArgumentNullException or ArgumentOutOfRangeException unless offset and count
        // lie inside the buffer.
        void CheckStreamRange(ManagedArray* buffer, int32_t offset, int32_t count);
    }
}
