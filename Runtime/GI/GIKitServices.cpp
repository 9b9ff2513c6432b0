#include "Runtime/GI/GIKitServices.h"

#include "Platform/GIKit/GIKit.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Stateless: the kit may call it from any thread.
class EngineGIAllocator : public gikit::Geo::AnsiAllocator
{
public:
    void* MallocAligned(size_t size, size_t alignment, const char*) override
    {
        return MallocWithLabel(size, alignment, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    }
    void FreeAligned(void* memory, size_t, const char*) override { FreeWithLabel(memory, kMemGI); }
};

EngineGIAllocator s_Allocator;

void ReportKitError(int32_t, const char* message)
{
    DebugStringToFile(message, __FILE__, __LINE__, kError);
}

void PrintKitLine(const char* text)
{
    PrintfConsole("%s", text);
}

void InitializeCallback(void*)
{
    InstallGIKitServices();
}

void CleanupCallback(void*)
{
    RemoveGIKitServices();
}

InitCleanupRegistry::Node s_Node;
RegisterInitCleanup s_Registration(s_Node, &InitializeCallback, &CleanupCallback, 0);
} // namespace

void InstallGIKitServices()
{
    gikit::Geo::GeoInstallAllocator(&s_Allocator);
    gikit::Geo::GeoInstallErrorHandler(&ReportKitError);
    gikit::Geo::GeoInstallPrintHandler(&PrintKitLine);
}

void RemoveGIKitServices()
{
    // The allocator stays: a kit block freed after the clean-up still goes back where it came
    // from, never to the C library.
    gikit::Geo::GeoInstallErrorHandler(nullptr);
    gikit::Geo::GeoInstallPrintHandler(nullptr);
}
