/*
 * Covers how a graphics device is chosen, created and destroyed. Boot options, the kind of run and
 * the processor count give a threading mode; the renderer may lower it, and it also selects the
 * registered driver that makes the device, which the client modes put behind a client. Much of the
 * state involved is process-wide, so the fixture resets it around each test, and a test that
 * creates a device installs it before calling DestroyGfxDevice. The last test follows the
 * per-frame maintenance, which runs either from the player loop or from a native hook.
 */
#include <gtest/gtest.h>
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/GpuFencePool.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoopNativeHooks.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/BootConfigData.h"

namespace
{
// Each test starts from empty boot options, an interactive run on the machine's processors, mode
// 0 and the command line's answer to "-nographics", and leaves them so.
class GfxDeviceSetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before SetBatchMode below overwrites it, so that TearDown can put back the value
        // the process had.
        m_BatchMode = IsBatchMode();
        GetBootConfigData().Clear();
        SetBatchMode(false);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    void TearDown() override
    {
        // A test that stops early at an ASSERT can leave its installed device behind. It is
        // destroyed first, before the options and overrides are taken back.
        if (IsGfxDevice())
            DestroyGfxDevice();
        GetBootConfigData().Clear();
        SetBatchMode(m_BatchMode);
        // The value 0 removes the processor override, and -1 in the next line removes the forced
        // answer about graphics, for which 0 and 1 are the real answers.
        SetProcessorCountOverride(0);
        SetNoGraphicsRunOverride(-1);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        // Initialization puts a callback into this table; left there, it would be run by a later
        // test that invokes the hook.
        GetPlayerLoopNativeHooks()[kPlayerLoopNativeHookGfxDeviceFrameEnd] = nullptr;
    }
    bool m_BatchMode = false;
};
}

TEST_F(GfxDeviceSetup, ThreadingModeFromOptionsKindOfRunAndProcessors)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> options;
        bool batch;
        int processors;
        GfxThreadingMode mode;
    };
    // The cases show the precedence. An explicit force option beats everything else, and mt gives
    // way to both direct and st. After that a batch run gives the non-threaded client, even with
    // mt rendering disabled. Only an interactive run looks at the disabling option and at the
    // processor count, where a single processor means direct.
    const Case cases[] = {
        {"interactive, many processors", {}, false, 8, kGfxThreadingModeThreaded},
        {"interactive, one processor", {}, false, 1, kGfxThreadingModeDirect},
        {"batch run", {}, true, 8, kGfxThreadingModeNonThreaded},
        {"direct wins over mt", {"force-gfx-direct", "force-gfx-mt"}, false, 8, kGfxThreadingModeDirect},
        {"st wins over mt", {"force-gfx-st", "force-gfx-mt"}, true, 8, kGfxThreadingModeNonThreaded},
        {"mt even in batch", {"force-gfx-mt"}, true, 1, kGfxThreadingModeThreaded},
        {"mt rendering disabled", {"gfx-disable-mt-rendering"}, false, 8, kGfxThreadingModeDirect},
        {"disabling mt does not matter in batch", {"gfx-disable-mt-rendering"}, true, 8, kGfxThreadingModeNonThreaded},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetBootConfigData().Clear();
        for (const char* option : c.options)
            GetBootConfigData().Set(option, "1");
        SetBatchMode(c.batch);
        SetProcessorCountOverride(c.processors);
        EXPECT_EQ(ChooseGfxThreadingMode(), c.mode);
    }
    GetBootConfigData().Clear();
    // An option set to "false" counts as absent. Were its presence enough, this batch run would
    // come out as direct.
    GetBootConfigData().Set("force-gfx-direct", "false");
    SetBatchMode(true);
    EXPECT_EQ(ChooseGfxThreadingMode(), kGfxThreadingModeNonThreaded);
}

TEST_F(GfxDeviceSetup, PerRendererAdjustmentAndTheAPIToRendererTable)
{
    struct Case
    {
        int mode;
        int renderer;
        int adjusted;
    };
    // The columns are the requested mode, the renderer and the resulting mode. Renderers 5, 8, 11
    // and 17 drop to 0, direct. Renderer 16 keeps modes 1 to 3 but turns 4 into 3, and renderer 22
    // turns 4 into 2, while 13 and 21 keep 4.
    const Case cases[] = {
        {2, 11, 0}, {2, 8, 0}, {2, 17, 0}, {2, 16, 2}, {1, 16, 1}, {4, 16, 3}, {3, 16, 3}, {4, 13, 4},
        {4, 22, 2}, {3, 8, 0}, {2, 4, 2},  {2, 5, 0},  {4, 21, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdjustGfxThreadingModeForRenderer(GfxThreadingMode(c.mode), c.renderer), c.adjusted) << c.mode << " " << c.renderer;
    EXPECT_EQ(GetRendererForRenderingAPI(2), 8);
    EXPECT_EQ(GetRendererForRenderingAPI(3), 11);
    EXPECT_EQ(GetRendererForRenderingAPI(4), 16);
    // API values without a renderer of their own, such as 0 and 7, give renderer 4, the null
    // renderer.
    EXPECT_EQ(GetRendererForRenderingAPI(0), 4);
    EXPECT_EQ(GetRendererForRenderingAPI(7), 4);
    EXPECT_TRUE(IsGfxThreadingModeThreaded(2));
    EXPECT_TRUE(IsGfxThreadingModeThreaded(4));
    EXPECT_FALSE(IsGfxThreadingModeThreaded(1));
    EXPECT_FALSE(IsGfxThreadingModeThreaded(5));
}

TEST_F(GfxDeviceSetup, TheOpenGLESDeviceRunsDirectAndAnAPIWhoseDeviceIsNotBuiltFallsBackToTheNullDevice)
{
    {
        LogCapture log;
        // Asks for more than the device accepts, so that the change to direct can be seen after
        // creation.
        SetGfxThreadingMode(kGfxThreadingModeThreaded);
        GfxDevice* gles = CreateGfxDeviceForRenderer(kGfxRendererOpenGLES3x, 0);
        ASSERT_NE(gles, nullptr);
        EXPECT_NE(dynamic_cast<GfxDeviceGLES*>(gles), nullptr);
        // The OpenGL ES device always runs direct.
        EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);
        EXPECT_EQ(log.CountLines("the run uses the null graphics device"), 0);
        EXPECT_EQ(log.CountLines("OPENGL LOG: Creating OpenGL ES "), 1);
        EXPECT_EQ(log.CountLines("creating device client"), 0);
        EXPECT_TRUE(IsRealGfxDevicePresent());
        EXPECT_TRUE(IsRenderThread());
        // DestroyGfxDevice takes no argument and works on the installed device, so the created one
        // is installed first.
        SetGfxDevice(gles);
        DestroyGfxDevice();
    }
    {
        // A forced client mode is kept for the OpenGL ES device.
        LogCapture log;
        GetBootConfigData().Set("force-gfx-st", "1");
        EXPECT_TRUE(IsGfxThreadingModeForced());
        SetGfxThreadingMode(kGfxThreadingModeNonThreaded);
        GfxDevice* device = CreateGfxDeviceForRenderer(kGfxRendererOpenGLES3x, 0);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(log.CountLines("GfxDevice: creating device client; threaded=0"), 1);
        EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeNonThreaded);
        GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
        ASSERT_NE(client, nullptr);
        EXPECT_NE(dynamic_cast<GfxDeviceGLES*>(&client->GetRealDevice()), nullptr);
        // Sets the current entry only. The real entry has to go on naming the OpenGL ES device
        // behind the client.
        SetCurrentGfxDevice(device);
        DestroyGfxDevice();
        EXPECT_FALSE(IsRealGfxDevicePresent());
        GetBootConfigData().Set("force-gfx-direct", "1");
        // Direct wins over st, and "forced" refers to a client mode, so adding the direct option
        // turns the answer to false although st is still set.
        EXPECT_FALSE(IsGfxThreadingModeForced());
        // The Metal block below must not see a forced mode.
        GetBootConfigData().Clear();
    }
    {
        LogCapture log;
        SetGfxThreadingMode(kGfxThreadingModeThreaded);
        // The Metal device is built: without a Metal device from the shell it makes none, and the
        // run does not fall back to the null device.
        GfxDevice* metal = CreateGfxDeviceForRenderer(kGfxRendererMetal, 0);
        EXPECT_EQ(metal, nullptr);
        // The client's line comes before the real device is asked for; without it the earlier
        // mode comes back.
        EXPECT_EQ(log.CountLines("GfxDevice: creating device client; threaded=0"), 1);
        EXPECT_EQ(log.CountLines("the run uses the null graphics device"), 0);
        EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    }
}

TEST_F(GfxDeviceSetup, EachRendererReachesTheDriverRegisteredForItsFamily)
{
    struct Case
    {
        int renderer;
        int kind;
    };
    // Renderers 5 and 2 belong to no driver family and give -1.
    const Case cases[] = {{kGfxRendererNull, kGfxDriverNull},          {kGfxRendererOpenGLES20, kGfxDriverOpenGLES},
                          {kGfxRendererOpenGLES3x, kGfxDriverOpenGLES}, {kGfxRendererOpenGLESExtra, kGfxDriverOpenGLES},
                          {kGfxRendererMetal, kGfxDriverMetal},         {5, -1},
                          {2, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GetGfxDriverKindForRenderer(c.renderer), c.kind) << "renderer " << c.renderer;

    // The program's own drivers registered themselves before main.
    const GfxDriver* gles = FindGfxDriver(kGfxDriverOpenGLES);
    ASSERT_NE(gles, nullptr);
    EXPECT_STREQ(gles->apiName, "OpenGL ES");
    EXPECT_TRUE(gles->built);
    EXPECT_NE(gles->createGlslProgram, nullptr);
    const GfxDriver* metal = FindGfxDriver(kGfxDriverMetal);
    ASSERT_NE(metal, nullptr);
    EXPECT_TRUE(metal->built);
    EXPECT_STREQ(metal->apiName, "Metal");
    ASSERT_NE(FindGfxDriver(kGfxDriverNull), nullptr);
    // Kinds on either side of the valid range, -1 and the count itself, give null and not an entry
    // outside the table.
    EXPECT_EQ(FindGfxDriver(-1), nullptr);
    EXPECT_EQ(FindGfxDriver(kGfxDriverKindCount), nullptr);

    // A stand-in in the Metal family's place gets the renderer asked for; what it cannot make falls
    // back to the null device under its own name while it is not built, and to nothing once built.
    struct RestoredAtEnd
    {
        GfxDriver saved;
        // The driver table is process-wide. The saved copy goes back in the destructor, so the
        // real Metal driver returns even when an ASSERT leaves the test early.
        ~RestoredAtEnd() { RegisterGfxDriver(kGfxDriverMetal, saved); }
    } restored{*metal};
    // Statics, because the lambda below can use them without capturing anything.
    static int s_AskedRenderer;
    static bool s_Makes;
    GfxDriver standIn;
    standIn.apiName = "stand-in";
    standIn.createDevice = [](int renderer) -> GfxDevice* {
        s_AskedRenderer = renderer;
        // Made on the heap and not as a local of the test, because DestroyGfxDevice ends its life.
        return s_Makes ? ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)() : nullptr;
    };
    RegisterGfxDriver(kGfxDriverMetal, standIn);
    {
        s_AskedRenderer = -1;
        s_Makes = true;
        GfxDevice* made = CreateGfxDeviceForRenderer(kGfxRendererMetal, 0);
        EXPECT_EQ(s_AskedRenderer, int(kGfxRendererMetal));
        // The fixture chose direct mode, so the device comes back itself and not behind a client,
        // and the cast can find it.
        ASSERT_NE(dynamic_cast<RecordingGfxDevice*>(made), nullptr);
        SetGfxDevice(made);
        DestroyGfxDevice();
    }
    {
        LogCapture log;
        s_Makes = false;
        GfxDevice* fallback = CreateGfxDeviceForRenderer(kGfxRendererMetal, 0);
        ASSERT_NE(dynamic_cast<NullGfxDevice*>(fallback), nullptr);
        EXPECT_EQ(log.CountLines("GfxDevice: the stand-in device is not built; the run uses the null graphics device"), 1);
        SetGfxDevice(fallback);
        DestroyGfxDevice();
    }
    {
        LogCapture log;
        // Only this flag differs from the block above: a driver that is built and makes no device
        // yields null, without the fallback or its log line.
        standIn.built = true;
        RegisterGfxDriver(kGfxDriverMetal, standIn);
        EXPECT_EQ(CreateGfxDeviceForRenderer(kGfxRendererMetal, 0), nullptr);
        EXPECT_EQ(log.CountLines("the run uses the null graphics device"), 0);
    }
}

TEST_F(GfxDeviceSetup, RendererFourIsTheNullDeviceOnlyInARunWithoutGraphics)
{
    // A mode other than the default, so that a failed creation that forgot to put it back would be
    // noticed.
    SetGfxThreadingMode(kGfxThreadingModeNonThreaded);
    // An override of 0 stands for a run with graphics, where the null renderer is refused; 1
    // stands for "-nographics".
    SetNoGraphicsRunOverride(0);
    EXPECT_EQ(CreateGfxDeviceForRenderer(kGfxRendererNull, 0), nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeNonThreaded);
    EXPECT_EQ(CreateGfxDeviceForRenderer(5, 0), nullptr);

    // API 0 without "-nographics": no device, and the mode chosen before stays.
    EXPECT_EQ(InitializeGfxDevice(), nullptr);
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeNonThreaded);

    SetNoGraphicsRunOverride(1);
    GfxDevice* device = CreateGfxDeviceForRenderer(kGfxRendererNull, 0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), int(kGfxRendererNull));
    // Mode 1 keeps its client in front of the null device.
    ASSERT_NE(dynamic_cast<GfxDeviceClient*>(device), nullptr);
    EXPECT_NE(dynamic_cast<NullGfxDevice*>(&GetRealGfxDeviceAlias()), nullptr);
    SetCurrentGfxDevice(device);
    DestroyGfxDevice();
    EXPECT_FALSE(IsRealGfxDevicePresent());
}

TEST_F(GfxDeviceSetup, InitializationRunsTheWholeSequenceAndDestructionUndoesIt)
{
    SetNoGraphicsRunOverride(1);
    GetBootConfigData().Set("force-gfx-mt", "1");
    static int s_Callbacks;
    // A static keeps its value when the test is repeated in one process, so the count starts again
    // here.
    s_Callbacks = 0;
    void (*counter)() = [] { ++s_Callbacks; };
    GetGlobalCallbacks().beforeGfxDeviceCreate.Register(counter);
    GfxDevice* device = InitializeGfxDevice();
    // Taken out before the first ASSERT, so that an early return cannot leave the counter
    // registered.
    GetGlobalCallbacks().beforeGfxDeviceCreate.Unregister(counter);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(s_Callbacks, 1);
    EXPECT_EQ(&GetGfxDevice(), device);
    // Renderer 4 keeps its client, and a threaded mode its worker.
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(&GetRealGfxDevice(), &client->GetRealDevice());
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    EXPECT_TRUE(client->IsThreaded());
    EXPECT_TRUE(IsRenderTextureRegistryCreated());
    EXPECT_EQ(GetGpuFencePool(), nullptr);
    EXPECT_TRUE(device->IsRenderingToBackBuffer());
    EXPECT_EQ(GetPlayerLoopNativeHooks()[kPlayerLoopNativeHookGfxDeviceFrameEnd], &GfxDeviceFrameEndCallback);
    // A second initialization returns the device that already exists and does not build another.
    EXPECT_EQ(InitializeGfxDevice(), device);

    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_FALSE(IsRealGfxDevicePresent());
    EXPECT_FALSE(IsRenderTextureRegistryCreated());
}

TEST_F(GfxDeviceSetup, FrameMaintenanceRunsWhereTheDeviceEndsItsFrames)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    device.GetDynamicVBO();
    const uint32_t frame = GetMeshFrameIndex();
    // When told not to run, maintenance neither notifies the device nor advances the frame index,
    // as the unchanged index passed on below confirms.
    GfxDeviceFrameMaintenance(false);
    EXPECT_EQ(device.CountCalls("NewDynamicVBOFrame"), 0);
    GfxDeviceFrameMaintenance(true);
    ASSERT_EQ(device.CountCalls("NewDynamicVBOFrame"), 1);
    // The device is given the index of the frame in progress and the index advances by one: for
    // frame n the call carries n, and n + 1 is current afterwards.
    EXPECT_EQ(device.FindCalls("NewDynamicVBOFrame")[0].args, std::to_string(frame));
    EXPECT_EQ(GetMeshFrameIndex(), frame + 1);

    // The device now says that its frames do not end in the player loop, so the same call leaves
    // the count at 1 and the hook takes over, bringing it to 2. Only one of the two paths may act
    // for a device; otherwise its frame index would advance twice per frame or not at all.
    device.SetEndsFrameInPlayerLoop(false);
    GfxDeviceFrameMaintenance(true);
    EXPECT_EQ(device.CountCalls("NewDynamicVBOFrame"), 1);
    GetPlayerLoopNativeHooks()[kPlayerLoopNativeHookGfxDeviceFrameEnd] = &GfxDeviceFrameEndCallback;
    InvokePlayerLoopNativeHook(kPlayerLoopNativeHookGfxDeviceFrameEnd);
    EXPECT_EQ(device.CountCalls("NewDynamicVBOFrame"), 2);
}
