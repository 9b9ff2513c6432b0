/*
 * The read, seek and length calls share one shape: run the common validation, ask the stream, hold
 * the answer in a local of fixed width, then copy its bytes to the untyped result address.
 * Validation failures leave by a managed exception, so the result address is written only after
 * the stream has answered. The class table at the end registers the methods under their C++ names.
 */
#include "ScriptingAPI/CoreModule/ManagedStreamHelpers.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

#include <cstring>

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // Creation takes only the message, so the parameter name is set on the object afterwards.
        // Control does not come back from here, which lets the checks below stand without a
        // return.
        [[noreturn]] void RaiseArgument(const char* message, const char* parameterName)
        {
            ManagedObject* exception = CreateManagedException(&System::ArgumentException::s_ManagedClass, message);
            // With no exception object there is nowhere to put the name; the raise is still made,
            // with null.
            if (exception != nullptr)
                static_cast<System::ArgumentException*>(exception)->m_ParamName = NewManagedString(parameterName, std::strlen(parameterName));
            RaiseManagedException(exception);
        }
    }

    void ManagedStreamHelpers::ValidateLoadFromStream(System::IO::Stream* stream, void* returnValueAddress)
    {
        if (returnValueAddress == nullptr)
            RaiseArgument("Return value address cannot be 0.", "returnValueAddress");
        if (stream == nullptr)
            RaiseManagedArgumentNull("stream");
        // Asked only after the null test, since this query and the next take the stream itself.
        if (!System::IO::StreamCanRead(stream))
            RaiseArgument("Stream was not readable.", "stream");
        if (!System::IO::StreamCanSeek(stream))
            RaiseArgument("Stream was not seekable.", "stream");
    }

    void ManagedStreamHelpers::ManagedStreamRead(ManagedArray* buffer, int32_t offset, int32_t count, System::IO::Stream* stream,
                                                 void* returnValueAddress)
    {
        ValidateLoadFromStream(stream, returnValueAddress);
        // By the managed stream contract the result can be smaller than the count asked for, and 0
        // means the end of the stream.
        const int32_t read = System::IO::StreamRead(stream, buffer, offset, count);
        std::memcpy(returnValueAddress, &read, sizeof(read));
    }

    void ManagedStreamHelpers::ManagedStreamSeek(int64_t offset, uint32_t origin, System::IO::Stream* stream, void* returnValueAddress)
    {
        ValidateLoadFromStream(stream, returnValueAddress);
        // In managed SeekOrigin numbering 0 is the start, 1 the current position and 2 the end, so
        // origin 2 with offset -4 asks for 4 bytes before the end.
        const int64_t position = System::IO::StreamSeek(stream, offset, int32_t(origin));
        std::memcpy(returnValueAddress, &position, sizeof(position));
    }

    void ManagedStreamHelpers::ManagedStreamLength(System::IO::Stream* stream, void* returnValueAddress)
    {
        ValidateLoadFromStream(stream, returnValueAddress);
        const int64_t length = System::IO::StreamLength(stream);
        std::memcpy(returnValueAddress, &length, sizeof(length));
    }
}

using namespace ZelkoEngine;

// Sealed together with abstract is how managed metadata describes a static class.
ZELKO_BEGIN_MANAGED_CLASS(ManagedStreamHelpers, CORE_MODULE, "ZelkoEngine", "ManagedStreamHelpers", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(ValidateLoadFromStream, kManagedMethodPrivate)
    ZELKO_METHOD(ManagedStreamRead, kManagedMethodPrivate)
    ZELKO_METHOD(ManagedStreamSeek, kManagedMethodPrivate)
    ZELKO_METHOD(ManagedStreamLength, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
