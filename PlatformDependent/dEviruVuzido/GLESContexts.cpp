/*
 * Holds the OpenGL ES master context the engine renders with, makes it current or releases it, and
 * hands frame records to the shell's present. A makeCurrent function in s_Window means windowed
 * mode: acquiring then goes through the window and no headless master is made. Otherwise s_Master
 * is created once, by CanMakeMasterGLESContext or CreateMasterGraphicsContext, whichever runs
 * first, and kept until ZelkoDestroyGLESContexts.
 */
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "Platform/Shell/ShellGLContext.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Plain pointers and values: the contexts are released at the shell's end, never by exit-time
// destructors (the display must outlive them).
ShellGLContext* s_Master = nullptr;
// Written only by this file's headless paths, so the window's make-current leaves it unchanged and
// it can differ from what ZelkoGetCurrentGLESContext reports.
ShellGLContext* s_Current = nullptr;
ShellWindowGLESContext s_Window;
ZelkoPresentRecord s_FrameRecord;
bool s_RefuseSharedContexts = false;
}

uint64_t ZelkoGetCurrentGLESContext()
{
    return ShellGLContext::GetCurrentContextHandle();
}

void ZelkoSetWindowGLESContext(const ShellWindowGLESContext& context)
{
    s_Window = context;
}

bool ZelkoIsWindowedGLES()
{
    return s_Window.makeCurrent != nullptr;
}

bool CanMakeMasterGLESContext(int majorVersion)
{
    if (ZelkoIsWindowedGLES())
        return true;
    // An existing master is never replaced here: one of version 3 answers yes to 2 and 3, one of
    // version 2 answers no to 3.
    if (s_Master != nullptr)
        return s_Master->GetMajorVersion() >= majorVersion;
    s_Master = ShellGLContext::Create(majorVersion);
    return s_Master != nullptr;
}

ShellGLContext* ZelkoGetMasterGLESContext()
{
    return s_Master;
}

ShellGLContext* ZelkoGetGLESContext()
{
    return s_Current;
}

ShellGLContext* ZelkoMainDisplayGLESContext()
{
    return s_Master;
}

ShellGLContext* MakeSharedGLESContext(const ShellGLContext* master)
{
    ZELKO_FAIL_IF(master == nullptr || s_RefuseSharedContexts, nullptr, "EGL: no context sharing the engine's objects can be made");
    return ShellGLContext::Create(master->GetMajorVersion(), master);
}

void ZelkoReleaseSharedGLESContext(ShellGLContext* context)
{
    if (context == nullptr)
        return;
    // Cleared before the delete, so ZelkoGetGLESContext cannot hand out a freed pointer.
    if (s_Current == context)
        s_Current = nullptr;
    ZELKO_DELETE(context, kMemGfxDevice);
}

void ZelkoRefuseSharedGLESContextsForTests(bool refuse)
{
    s_RefuseSharedContexts = refuse;
}

bool ZelkoSetCurrentGLESContext(ShellGLContext* context)
{
    if (context == nullptr)
    {
        ShellGLContext::ReleaseCurrent();
        s_Current = nullptr;
        return true;
    }
    // On failure s_Current keeps its previous value.
    if (!context->MakeCurrent())
        return false;
    s_Current = context;
    return true;
}

void ZelkoInitMainDisplayRendering()
{
    // The main display's surface is made by the display manager once the device registered the
    // system framebuffer functions; here only the context has to be the main display's.
    AcquireGLESContext();
}

bool CreateMasterGraphicsContext(int apiVersion)
{
    s_FrameRecord = ZelkoPresentRecord();
    // apiVersion counts only while no master exists: 3 and above ask for version 3, anything lower
    // for 2.
    if (!ZelkoIsWindowedGLES() && s_Master == nullptr)
        s_Master = ShellGLContext::Create(apiVersion >= 3 ? 3 : 2);
    if (!ZelkoIsWindowedGLES() && s_Master == nullptr)
        return false;
    ZelkoInitMainDisplayRendering();
    // ZelkoInitMainDisplayRendering drops the result of the acquire, so success is read from
    // whether a context is now current.
    return ShellGLContext::GetCurrentContextHandle() != 0;
}

bool AcquireGLESContext()
{
    if (ZelkoIsWindowedGLES())
        return s_Window.makeCurrent(s_Window.window);
    return s_Master != nullptr && ZelkoSetCurrentGLESContext(s_Master);
}

void ReleaseGLESContext()
{
    if (ZelkoIsWindowedGLES() && s_Window.releaseCurrent != nullptr)
    {
        s_Window.releaseCurrent(s_Window.window);
        return;
    }
    ZelkoSetCurrentGLESContext(nullptr);
}

bool IsGLESContextLost(bool* lost)
{
    if (lost != nullptr)
        *lost = false;
    return true;
}

void ZelkoDestroyGLESContexts()
{
    if (s_Master == nullptr)
        return;
    ShellGLContext::ReleaseCurrent();
    ZELKO_DELETE(s_Master, kMemGfxDevice);
    s_Master = nullptr;
    s_Current = nullptr;
}

void PresentFrameGLES(const ZelkoPresentRecord& record)
{
    // Copied first, so the pointer given to ZelkoNotifyPresent refers to storage that outlives the
    // caller's record.
    s_FrameRecord = record;
    ZelkoNotifyPresent(&s_FrameRecord);
}

const ZelkoPresentRecord& GetLastGLESFrameRecord()
{
    return s_FrameRecord;
}

void ReleaseGLESFrameRecord()
{
    s_FrameRecord = ZelkoPresentRecord();
}
