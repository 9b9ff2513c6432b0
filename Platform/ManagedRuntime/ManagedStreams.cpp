/*
 * Implements managed byte streams and whole-file writing. The base stream refuses length, read,
 * seek and write, and the memory stream overrides them over one byte array with a length and a
 * position, growing the array on write when it owns an expandable one. Range and open checks run
 * before any state changes, so a refused call leaves the stream as it was. The free functions at
 * the end let C++ code call any stream through its virtual methods, so overrides in derived
 * classes are used. Failures surface as managed exceptions.
 */
#include "Platform/ManagedRuntime/ManagedStreams.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#define CORLIB "mscorlib.dll"

namespace System
{
    namespace IO
    {
        // The base versions only raise, so a derived stream overrides just the operations it
        // supports. The raise never returns, which is why no value is given back.
        int64_t Stream::get_Length() { RaiseManagedExceptionByName("System", "NotSupportedException", "Stream does not support seeking."); }

        int32_t Stream::Read(ManagedArray*, int32_t, int32_t)
        {
            RaiseManagedExceptionByName("System", "NotSupportedException", "Stream does not support reading.");
        }

        int64_t Stream::Seek(int64_t, int32_t) { RaiseManagedExceptionByName("System", "NotSupportedException", "Stream does not support seeking."); }

        void Stream::Write(ManagedArray*, int32_t, int32_t)
        {
            RaiseManagedExceptionByName("System", "NotSupportedException", "Stream does not support writing.");
        }

        // Shared check that offset and count lie within the buffer. It subtracts count from the
        // length because offset + count could overflow. For a length of 10 and a count of 4,
        // offset 6 passes and 7 is refused; a count above the length makes the right side
        // negative, so every offset fails.
        void CheckStreamRange(ManagedArray* buffer, int32_t offset, int32_t count)
        {
            if (buffer == nullptr)
                RaiseManagedExceptionByName("System", "ArgumentNullException", "buffer");
            if (offset < 0 || count < 0 || offset > buffer->length - count)
                RaiseManagedExceptionByName("System", "ArgumentOutOfRangeException", "Offset and length were out of bounds for the array.");
        }

        namespace
        {
        // Called by the memory stream's length, read, seek and write before they touch the buffer
        // or position.
        void CheckOpen(const MemoryStream* stream)
        {
            if (!stream->m_Open)
                RaiseManagedException(CreateManagedException(&ObjectDisposedException::s_ManagedClass, "Cannot access a closed Stream."));
        }

        [[noreturn]] void RaiseIO(const char* message)
        {
            RaiseManagedException(CreateManagedException(&IOException::s_ManagedClass, message));
        }

        // Takes the error number as an argument because later library calls, such as closing the
        // file, may overwrite errno.
        [[noreturn]] void RaiseWriteFailure(const std::string& path, int error)
        {
            const std::string message = "Could not write the file \"" + path + "\": " + std::strerror(error);
            RaiseIO(message.c_str());
        }

        // Views the elements as raw bytes without checking the element type, so offsets and counts
        // are right only for byte arrays.
        uint8_t* BytesOf(ManagedArray* array) { return static_cast<uint8_t*>(array->Elements()); }
        }

        // Replaces the whole file with the array's bytes. The arguments are checked before the
        // file is opened, because opening with "wb" already empties an existing file.
        void File::WriteAllBytes(ManagedString* path, ManagedArray* bytes)
        {
            if (path == nullptr)
                RaiseManagedArgumentNull("path");
            if (bytes == nullptr)
                RaiseManagedArgumentNull("bytes");
            if (path->length == 0)
                RaiseManagedExceptionByName("System", "ArgumentException", "Empty path name is not legal.");
            const std::string name = ManagedStringToUtf8(path);
            FILE* file = std::fopen(name.c_str(), "wb");
            if (file == nullptr)
                RaiseWriteFailure(name, errno);
            const size_t count = size_t(bytes->length);
            // An empty array skips the write and leaves a file of zero bytes. A short write counts
            // as a failure.
            const bool written = count == 0 || std::fwrite(BytesOf(bytes), 1, count, file) == count;
            // Saved now, since the close below can change errno.
            const int writeError = errno;
            // Closed even after a failed write, so the handle is not leaked. The close flushes
            // buffered bytes, so an error such as a full disk may show up only here.
            const bool closed = std::fclose(file) == 0;
            // Reports the write's error if the write failed, otherwise the one set by the close.
            if (!written || !closed)
                RaiseWriteFailure(name, written ? errno : writeError);
        }

        // Starts with an empty array that the first non-empty write replaces with a larger one.
        void MemoryStream::Ctor()
        {
            m_Buffer = NewManagedArray(&ManagedCore::g_Byte, 0);
            m_Expandable = true;
            m_Open = true;
        }

        // Wraps the caller's array without copying it, so writes show up in that array. The whole
        // array counts as content from the start, and the stream is not marked expandable, so
        // writes must fit within it.
        void MemoryStream::Ctor(ManagedArray* buffer)
        {
            if (buffer == nullptr)
                RaiseManagedExceptionByName("System", "ArgumentNullException", "buffer");
            m_Buffer = buffer;
            m_Length = buffer->length;
            m_Open = true;
        }

        int64_t MemoryStream::get_Length()
        {
            CheckOpen(this);
            return m_Length;
        }

        int32_t MemoryStream::Read(ManagedArray* buffer, int32_t offset, int32_t count)
        {
            CheckStreamRange(buffer, offset, count);
            CheckOpen(this);
            // A position at or past the end leaves nothing to read, and the result is 0. With
            // length 10, position 8 and count 5, 2 bytes are read and the position becomes 10.
            const int32_t available = m_Position < m_Length ? m_Length - m_Position : 0;
            const int32_t n = count < available ? count : available;
            std::memcpy(BytesOf(buffer) + offset, BytesOf(m_Buffer) + m_Position, size_t(n));
            m_Position += n;
            return n;
        }

        int64_t MemoryStream::Seek(int64_t offset, int32_t origin)
        {
            CheckOpen(this);
            // Origin 0 counts from the start, 1 from the current position and 2 from the end.
            // Position and length are never negative, so -1 can only mean an unknown origin.
            const int64_t base = origin == 0 ? 0 : origin == 1 ? m_Position : origin == 2 ? m_Length : -1;
            if (base < 0)
                RaiseManagedExceptionByName("System", "ArgumentException", "Invalid seek origin.");
            const int64_t position = base + offset;
            // The position is stored in 32 bits, hence the upper bound. Going past the length is
            // allowed: neither the length nor the buffer changes until something is written there.
            if (position < 0 || position > INT32_MAX)
                RaiseIO("An attempt was made to move the position before the beginning of the stream.");
            m_Position = int32_t(position);
            return position;
        }

        void MemoryStream::Write(ManagedArray* buffer, int32_t offset, int32_t count)
        {
            CheckStreamRange(buffer, offset, count);
            CheckOpen(this);
            // Added in 64 bits so that the 32-bit sum below cannot overflow.
            if (int64_t(m_Position) + count > INT32_MAX)
                RaiseIO("Stream was too long.");
            const int32_t end = m_Position + count;
            if (end > m_Buffer->length)
            {
                if (!m_Expandable)
                    RaiseManagedExceptionByName("System", "NotSupportedException", "Memory stream is not expandable.");
                // Doubling keeps the number of copies low over many small writes, with 256 bytes
                // as the smallest step. A full 256-byte buffer needing 300 grows to 512; one
                // needing 1000 gets exactly 1000.
                int64_t capacity = m_Buffer->length < 256 ? 256 : int64_t(m_Buffer->length) * 2;
                if (capacity < end)
                    capacity = end;
                // Array lengths are 32-bit, and doubling can pass that limit although the needed
                // end does not.
                if (capacity > INT32_MAX)
                    capacity = INT32_MAX;
                ManagedArray* grown = NewManagedArray(&ManagedCore::g_Byte, int32_t(capacity));
                if (grown == nullptr)
                    RaiseManagedExceptionByName("System", "OutOfMemoryException", "Memory stream");
                // Only the bytes in use are copied. The old buffer stays in place until this is
                // done, so a failed allocation loses nothing.
                std::memcpy(BytesOf(grown), BytesOf(m_Buffer), size_t(m_Length));
                m_Buffer = grown;
            }
            // With length 4 and position 10, bytes 4 to 9 are cleared. This must come before the
            // length is raised below, as the old length marks where the gap starts.
            if (m_Position > m_Length) // a write past a seek beyond the end fills the gap with zeros
                std::memset(BytesOf(m_Buffer) + m_Length, 0, size_t(m_Position - m_Length));
            std::memcpy(BytesOf(m_Buffer) + m_Position, BytesOf(buffer) + offset, size_t(count));
            m_Position = end;
            // Overwriting in the middle keeps the length. A write of zero bytes after a seek past
            // the end still extends it to the position.
            if (end > m_Length)
                m_Length = end;
        }

        // Copies from the start up to the length, whatever the position, and leaves out spare
        // capacity. It does not ask whether the stream is open.
        ManagedArray* MemoryStream::ToArray()
        {
            ManagedArray* copy = NewManagedArray(&ManagedCore::g_Byte, m_Length);
            std::memcpy(BytesOf(copy), BytesOf(m_Buffer), size_t(m_Length));
            return copy;
        }

        // This and the following helpers look up the base class's method by name and parameter
        // count, then call the override of the object's own class. Both must match the
        // registration below. A null stream raises a null-reference exception.
        bool StreamCanRead(Stream* stream)
        {
            return CallManagedVirtual<bool>(stream, FindManagedMethod(&Stream::s_ManagedClass, "get_CanRead", 0));
        }

        bool StreamCanSeek(Stream* stream)
        {
            return CallManagedVirtual<bool>(stream, FindManagedMethod(&Stream::s_ManagedClass, "get_CanSeek", 0));
        }

        bool StreamCanWrite(Stream* stream)
        {
            return CallManagedVirtual<bool>(stream, FindManagedMethod(&Stream::s_ManagedClass, "get_CanWrite", 0));
        }

        int64_t StreamLength(Stream* stream)
        {
            return CallManagedVirtual<int64_t>(stream, FindManagedMethod(&Stream::s_ManagedClass, "get_Length", 0));
        }

        // The call casts the target to a function type built from the return type and these
        // arguments, so their types must match the registered method exactly.
        int32_t StreamRead(Stream* stream, ManagedArray* buffer, int32_t offset, int32_t count)
        {
            return CallManagedVirtual<int32_t>(stream, FindManagedMethod(&Stream::s_ManagedClass, "Read", 3), buffer, offset, count);
        }

        // The offset stays 64-bit for that reason, even though a memory stream keeps its position
        // in 32 bits.
        int64_t StreamSeek(Stream* stream, int64_t offset, int32_t origin)
        {
            return CallManagedVirtual<int64_t>(stream, FindManagedMethod(&Stream::s_ManagedClass, "Seek", 2), offset, origin);
        }

        void StreamWrite(Stream* stream, ManagedArray* buffer, int32_t offset, int32_t count)
        {
            CallManagedVirtual<void>(stream, FindManagedMethod(&Stream::s_ManagedClass, "Write", 3), buffer, offset, count);
        }

        // Goes through the virtual method too, so a derived stream's own clean-up runs.
        void StreamDispose(Stream* stream)
        {
            CallManagedVirtual<void>(stream, FindManagedMethod(&Stream::s_ManagedClass, "Dispose", 0));
        }
    }
}

// The registrations give these classes their managed names, bases and methods. The memory stream
// lists its overrides under the same names as the base, which the helpers above look up. A handler
// for InvalidOperationException also catches the closed-stream error, as that is its base. File is
// both abstract and sealed, the metadata form of a static class.
ZELKO_BEGIN_MANAGED_CLASS(System::ObjectDisposedException, CORLIB, "System", "ObjectDisposedException", System::InvalidOperationException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::IO::IOException, CORLIB, "System.IO", "IOException", System::SystemException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::IO::File, CORLIB, "System.IO", "File", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract | kManagedTypeAttrSealed)
    ZELKO_METHOD(WriteAllBytes, kManagedMethodPublic | kManagedMethodStatic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::IO::Stream, CORLIB, "System.IO", "Stream", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_CanRead, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_CanSeek, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_Length, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_CanWrite, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Read, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Seek, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Write, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Dispose, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::IO::MemoryStream, CORLIB, "System.IO", "MemoryStream", System::IO::Stream)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Buffer, kManagedFieldPrivate)
    ZELKO_FIELD(m_Length, kManagedFieldPrivate)
    ZELKO_FIELD(m_Position, kManagedFieldPrivate)
    ZELKO_FIELD(m_Expandable, kManagedFieldPrivate)
    ZELKO_FIELD(m_Open, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)()>(&Self::Ctor), ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedArray*)>(&Self::Ctor), ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_CanRead, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_CanSeek, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_CanWrite, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_Length, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Read, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Seek, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Write, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Dispose, kManagedMethodPublic)
    ZELKO_METHOD(ToArray, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
