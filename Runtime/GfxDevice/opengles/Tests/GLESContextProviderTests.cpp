#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESContextProvider.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/ShellRendering.h"

// The OpenGL ES device reaches the shell's contexts, displays and present only through the
// provider the player's start-up installs: what it installs, the device's calls through it from
// creation to its end, and a device with no platform behind it.
namespace
{
std::vector<std::string>* s_Calls = nullptr;
// The provider the scope replaced, which the recording one forwards to.
GLESContextProvider s_Platform;

void Record(std::string call)
{
    if (s_Calls != nullptr)
        s_Calls->push_back(std::move(call));
}

// For one test, every entry but the current handle (asked at any GL state sync) records its call
// and forwards it to the provider installed before; the installed one comes back at the end.
class RecordingProviderScope
{
public:
    RecordingProviderScope() : m_Saved(GetGLESContextProvider())
    {
        s_Platform = m_Saved;
        s_Calls = &calls;
        GLESContextProvider& provider = GetGLESContextProvider();
        provider.selectedRenderingAPI = [] {
            Record("selectedRenderingAPI");
            return s_Platform.selectedRenderingAPI();
        };
        provider.createMasterContext = [](int majorVersion) {
            Record("createMasterContext " + std::to_string(majorVersion));
            return s_Platform.createMasterContext(majorVersion);
        };
        provider.acquireContext = [] {
            Record("acquireContext");
            return s_Platform.acquireContext();
        };
        provider.releaseContext = [] {
            Record("releaseContext");
            s_Platform.releaseContext();
        };
        provider.isContextLost = [](bool* lost) {
            Record("isContextLost");
            return s_Platform.isContextLost(lost);
        };
        provider.destroyContexts = [] {
            Record("destroyContexts");
            s_Platform.destroyContexts();
        };
        provider.releaseDisplaySurfaces = [] {
            Record("releaseDisplaySurfaces");
            s_Platform.releaseDisplaySurfaces();
        };
        provider.presentFrame = [](const ZelkoPresentRecord& record) {
            Record("presentFrame " + std::to_string(record.presents));
            s_Platform.presentFrame(record);
        };
        provider.releaseFrameRecord = [] {
            Record("releaseFrameRecord");
            s_Platform.releaseFrameRecord();
        };
        provider.deviceGeneration = [] {
            Record("deviceGeneration");
            return s_Platform.deviceGeneration();
        };
        provider.graphicsMemoryMB = [] {
            Record("graphicsMemoryMB");
            return s_Platform.graphicsMemoryMB();
        };
    }
    ~RecordingProviderScope()
    {
        GetGLESContextProvider() = m_Saved;
        s_Calls = nullptr;
    }
    RecordingProviderScope(const RecordingProviderScope&) = delete;
    RecordingProviderScope& operator=(const RecordingProviderScope&) = delete;

    std::vector<std::string> calls;

private:
    GLESContextProvider m_Saved;
};

// A provider with nothing of a platform installed, for one test.
class EmptyProviderScope
{
public:
    EmptyProviderScope() : m_Saved(GetGLESContextProvider()) { GetGLESContextProvider() = GLESContextProvider(); }
    ~EmptyProviderScope() { GetGLESContextProvider() = m_Saved; }
    EmptyProviderScope(const EmptyProviderScope&) = delete;
    EmptyProviderScope& operator=(const EmptyProviderScope&) = delete;

private:
    GLESContextProvider m_Saved;
};
}

TEST(GLESContextProvider, TheStartUpHandsTheDeviceTheShellsContextsDisplaysAndFacts)
{
    const GLESContextProvider& provider = GetGLESContextProvider();
    EXPECT_EQ(provider.selectedRenderingAPI, &ZelkoSelectedRenderingAPI);
    EXPECT_EQ(provider.createMasterContext, &CreateMasterGraphicsContext);
    EXPECT_EQ(provider.acquireContext, &AcquireGLESContext);
    EXPECT_EQ(provider.releaseContext, &ReleaseGLESContext);
    EXPECT_EQ(provider.isContextLost, &IsGLESContextLost);
    EXPECT_EQ(provider.destroyContexts, &ZelkoDestroyGLESContexts);
    EXPECT_EQ(provider.currentContext, &ZelkoGetCurrentGLESContext);
    EXPECT_EQ(provider.releaseDisplaySurfaces, &ZelkoReleaseDisplaySurfacesGLES);
    EXPECT_EQ(provider.presentFrame, &PresentFrameGLES);
    EXPECT_EQ(provider.releaseFrameRecord, &ReleaseGLESFrameRecord);
    EXPECT_EQ(provider.deviceGeneration, &ZelkoGetDeviceGeneration);
    EXPECT_EQ(provider.graphicsMemoryMB, &GetGraphicsMemoryMB);
}

TEST(GLESContextProvider, TheDeviceAsksItsProviderFromCreationToItsEndInTheShellsOrder)
{
    RecordingProviderScope provider;
    {
        MesaDevice mesa(kZelkoApiOpenGLES3);
        ASSERT_NE(mesa.device, nullptr) << mesa.log.Text();
        mesa->PresentFrame();
        EXPECT_EQ(GetLastGLESFrameRecord().presents, 1);
        EXPECT_TRUE(mesa->HandleInvalidState());
        mesa->ReleaseThreadOwnership();
        EXPECT_EQ(ZelkoGetCurrentGLESContext(), 0u);
        mesa->AcquireThreadOwnership();
        EXPECT_NE(ZelkoGetCurrentGLESContext(), 0u);
    }
    EXPECT_EQ(GetLastGLESFrameRecord().presents, 0);
    const std::vector<std::string> expected = {
        "selectedRenderingAPI", "createMasterContext 3", "deviceGeneration", "graphicsMemoryMB", "presentFrame 1",
        "isContextLost", "releaseContext", "acquireContext", "acquireContext", "releaseDisplaySurfaces",
        "releaseFrameRecord", "destroyContexts",
    };
    EXPECT_EQ(provider.calls, expected);
}

TEST(GLESContextProvider, WithNoPlatformBehindItNoContextIsCurrentAndNoDeviceIsMade)
{
    EmptyProviderScope empty;
    const GLESContextProvider& provider = GetGLESContextProvider();
    EXPECT_EQ(provider.selectedRenderingAPI(), 0);
    EXPECT_FALSE(provider.createMasterContext(3));
    EXPECT_FALSE(provider.acquireContext());
    EXPECT_EQ(provider.currentContext(), 0u);
    bool lost = true;
    EXPECT_TRUE(provider.isContextLost(&lost));
    EXPECT_FALSE(lost);
    EXPECT_TRUE(provider.isContextLost(nullptr));
    EXPECT_EQ(provider.deviceGeneration(), 0);
    EXPECT_EQ(provider.graphicsMemoryMB(), 0);
    EXPECT_EQ(GetCurrentGLESContextHandle(), kGLESInvalidContextHandle);

    LogCapture log;
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    EXPECT_EQ(device, nullptr);
    EXPECT_NE(log.Text().find("OpenGL ES: no GL context could be made current; the device cannot be created"), std::string::npos)
        << log.Text();
    if (device != nullptr)
        ZELKO_DELETE(device, kMemGfxDevice);
}
