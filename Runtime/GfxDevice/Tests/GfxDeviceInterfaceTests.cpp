/*
 * Checks that the free accessor functions return the installed device itself, converted to one of
 * its interfaces, and that calls made through them change that device. The fixture installs two
 * recording devices, one as the current and one as the real device, so a call that went to the
 * wrong one shows in its address or its state. The renderer test keeps the same split, giving the
 * two devices different renderers to see which of them answers.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxBufferInterface.h"
#include "Runtime/GfxDevice/GfxComputeInterface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDrawInterface.h"
#include "Runtime/GfxDevice/GfxFrameInterface.h"
#include "Runtime/GfxDevice/GfxProgramInterface.h"
#include "Runtime/GfxDevice/GfxRenderStateInterface.h"
#include "Runtime/GfxDevice/GfxRenderTargetInterface.h"
#include "Runtime/GfxDevice/GfxTextureInterface.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
// A client standing in front of a real device, as the threaded mode installs them; both are
// removed again whatever the test did.
class ClientAndRealDevices : public ::testing::Test
{
protected:
    ClientAndRealDevices()
    {
        SetRealGfxDevice(&m_Real);
        SetCurrentGfxDevice(&m_Client);
    }
    // The destructor body runs before the members are destroyed, so neither global entry is left
    // pointing at a recording device that has ended.
    ~ClientAndRealDevices() override { SetGfxDevice(nullptr); }

    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Client;
    RecordingGfxDevice m_Real;
};
}

TEST_F(ClientAndRealDevices, EachConcernAccessorIsTheCurrentDeviceSeenThroughItsInterface)
{
    // An interface pointer may differ from the address of the whole object when a class has
    // several bases, so each comparison converts the device to the same interface type first.
    GfxDevice& current = m_Client;
    EXPECT_EQ(&GetGfxRenderStateInterface(), static_cast<GfxRenderStateInterface*>(&current));
    EXPECT_EQ(&GetGfxDrawInterface(), static_cast<GfxDrawInterface*>(&current));
    EXPECT_EQ(&GetGfxBufferInterface(), static_cast<GfxBufferInterface*>(&current));
    EXPECT_EQ(&GetGfxProgramInterface(), static_cast<GfxProgramInterface*>(&current));
    EXPECT_EQ(&GetGfxTextureInterface(), static_cast<GfxTextureInterface*>(&current));
    EXPECT_EQ(&GetGfxRenderTargetInterface(), static_cast<GfxRenderTargetInterface*>(&current));
    EXPECT_EQ(&GetGfxComputeInterface(), static_cast<GfxComputeInterface*>(&current));
    EXPECT_EQ(&GetGfxFrameInterface(), static_cast<GfxFrameInterface*>(&current));
}

TEST_F(ClientAndRealDevices, RealAccessorsReachTheRealDeviceAndNotTheClient)
{
    GfxDevice& real = m_Real;
    EXPECT_EQ(&GetRealGfxComputeInterface(), static_cast<GfxComputeInterface*>(&real));
    EXPECT_EQ(&GetRealGfxFrameInterface(), static_cast<GfxFrameInterface*>(&real));
    EXPECT_NE(&GetRealGfxFrameInterface(), &GetGfxFrameInterface());
}

TEST_F(ClientAndRealDevices, CallsThroughAnInterfaceChangeTheDeviceBehindIt)
{
    // The shared bodies live in GfxDevice and the device's own ones in the recording device: a
    // call through either kind of interface entry lands on the current device's state.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(3.0f, -1.0f, 2.0f));
    GetGfxRenderStateInterface().SetViewMatrix(view);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m_Client.GetViewMatrix()[i], view[i]) << "element " << i;
    // Element 12 holds the x translation, 3 in this view; the real device must not have received
    // it.
    EXPECT_NE(m_Real.GetViewMatrix()[12], 3.0f);

    const TextureID texture = GetGfxTextureInterface().CreateTextureID();
    EXPECT_NE(texture, TextureID(0));
    GetGfxTextureInterface().FreeTextureID(texture);

    const auto batches = m_Client.GetFrameStats().batches;
    GetGfxFrameInterface().SaveFrameStats();
    // The batch added between saving and restoring takes the counter from n to n + 1. Without that
    // asserted step, the return to n would also hold if neither call did anything.
    m_Client.AddBatchStatistic();
    ASSERT_EQ(m_Client.GetFrameStats().batches, batches + 1);
    GetGfxFrameInterface().RestoreFrameStats();
    EXPECT_EQ(m_Client.GetFrameStats().batches, batches);
}

TEST(GfxDeviceRenderer, IsTheCurrentDevicesRendererAndNullWithoutADevice)
{
    SetGfxDevice(nullptr);
    EXPECT_EQ(GetGfxDeviceRenderer(), int(kGfxRendererNull));

    GraphicsCapsScope caps;
    const int renderers[] = {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererMetal, kGfxRendererNull};
    for (int renderer : renderers)
    {
        RecordingGfxDevice client;
        RecordingGfxDevice real;
        client.SetRendererForTests(renderer);
        // This renderer is not in the list, so an answer taken from the real device would fail in
        // each round.
        real.SetRendererForTests(kGfxRendererOpenGLESExtra);
        SetRealGfxDevice(&real);
        SetCurrentGfxDevice(&client);
        EXPECT_EQ(GetGfxDeviceRenderer(), renderer);
        // Both devices are locals of the loop body and must be uninstalled before the round ends.
        SetGfxDevice(nullptr);
    }
    EXPECT_EQ(GetGfxDeviceRenderer(), int(kGfxRendererNull));
}
