#include "Platform/ManagedRuntime/ManagedStreams.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#define CORLIB "mscorlib.dll"

namespace System
{
    namespace IO
    {
        int64_t Stream::get_Length() { RaiseManagedExceptionByName("System", "NotSupportedException", "Stream does not support seeking."); }

        int32_t Stream::Read(ManagedArray*, int32_t, int32_t)
        {
            RaiseManagedExceptionByName("System", "NotSupportedException", "Stream does not support reading.");
        }

        int64_t Stream::Seek(int64_t, int32_t) { RaiseManagedExceptionByName("System", "NotSupportedException", "Stream does not support seeking."); }

        bool StreamCanRead(Stream* stream)
        {
            return CallManagedVirtual<bool>(stream, FindManagedMethod(&Stream::s_ManagedClass, "get_CanRead", 0));
        }

        bool StreamCanSeek(Stream* stream)
        {
            return CallManagedVirtual<bool>(stream, FindManagedMethod(&Stream::s_ManagedClass, "get_CanSeek", 0));
        }

        int64_t StreamLength(Stream* stream)
        {
            return CallManagedVirtual<int64_t>(stream, FindManagedMethod(&Stream::s_ManagedClass, "get_Length", 0));
        }

        int32_t StreamRead(Stream* stream, ManagedArray* buffer, int32_t offset, int32_t count)
        {
            return CallManagedVirtual<int32_t>(stream, FindManagedMethod(&Stream::s_ManagedClass, "Read", 3), buffer, offset, count);
        }

        int64_t StreamSeek(Stream* stream, int64_t offset, int32_t origin)
        {
            return CallManagedVirtual<int64_t>(stream, FindManagedMethod(&Stream::s_ManagedClass, "Seek", 2), offset, origin);
        }
    }
}

ZELKO_BEGIN_MANAGED_CLASS(System::IO::Stream, CORLIB, "System.IO", "Stream", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_CanRead, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_CanSeek, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_Length, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Read, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Seek, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
