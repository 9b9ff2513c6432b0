#pragma once
// The one foundation of the program: the allocator and error callbacks every kit allocation and
// report goes through, and the error level that filters reports. It counts the physics and
// cooking objects made from it and refuses to be released while any exists. Created and released
// on the program's thread; Report may be called from a step's thread.
#include "Platform/PhysicsKit/PhysicsKit.h"

namespace physkit
{
namespace internal
{
class FoundationImpl final : public PxFoundation
{
public:
    FoundationImpl(PxAllocatorCallback& allocator, PxErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors) {}

    void setErrorLevel(PxErrorCode mask) override { m_Level = mask; }
    PxErrorCode getErrorLevel() const override { return m_Level; }
    PxErrorCallback& getErrorCallback() override { return m_Errors; }
    PxAllocatorCallback& getAllocatorCallback() override { return m_Allocator; }
    void release() override;

    void Report(PxErrorCode code, const char* file, int line, const char* message)
    {
        if ((PxI32(code) & PxI32(m_Level)) != 0)
            m_Errors.reportError(code, message, file, line);
    }

    PxAllocatorCallback& m_Allocator;
    PxErrorCallback& m_Errors;
    PxErrorCode m_Level = eMASK_ALL;
    PxU32 m_Children = 0;
};

// Whether the program names the kit's version; false with a report naming the operation.
bool CheckVersion(PxU32 version, const char* operation);
}
}
