#include <gtest/gtest.h>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalPluginInterface.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Scripting/PluginInterfaces.h"

// The table native plug-ins find in the registry under both identifiers: the device's objects
// inside and outside a pass, a new descriptor copy each call, the textures behind colour and depth
// surfaces, and the display's drawable fetched once whether a plug-in or a pass asks first.
namespace
{
using namespace metalsw;

class MetalPluginInterfaceTest : public MetalDeviceFixture
{
protected:
    void SetUp() override
    {
        MetalDeviceFixture::SetUp();
        PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
        ASSERT_NE(registry, nullptr);
        table = static_cast<const MetalPluginInterface*>(registry->GetInterface(kMetalPluginInterfaceGUID));
        ASSERT_NE(table, nullptr);
    }

    const MetalPluginInterface* table = nullptr;
    NSAutoreleasePool pool;
};
}

TEST_F(MetalPluginInterfaceTest, BothIdentifiersGiveTheSameFunctions)
{
    PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
    const auto* second = static_cast<const MetalPluginInterface*>(
        registry->GetInterfaceSplit(kMetalPluginInterfaceSecondGUID.high, kMetalPluginInterfaceSecondGUID.low));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, table) << "two tables";
    EXPECT_EQ(second->device, table->device);
    EXPECT_EQ(second->stencilTextureOfRenderBuffer, table->stencilTextureOfRenderBuffer);
    EXPECT_EQ(table->device(), shell.device);
    GetMetalShellProvider().metalBundle = [] { return NSBundle::metalBundle(); };
    EXPECT_EQ(table->bundle(), NSBundle::metalBundle());
}

TEST_F(MetalPluginInterfaceTest, EachEntryAnswersInsideAndOutsideAPass)
{
    device->BeginFrame();
    // Before the frame's first pass: no encoder or descriptor; the back buffer's texture fetches
    // the drawable, which the pass then draws into without asking again.
    EXPECT_EQ(table->commandEncoder(), nullptr);
    EXPECT_EQ(table->renderPassDescriptor(), nullptr);
    EXPECT_EQ(table->commandBuffer(), device->GetCommandBuffer());
    // The display's render buffer: the device's back-buffer record of the frame.
    RenderSurfaceBase* back = table->renderBufferFromHandle(device->GetBackBufferColorSurface());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back, device->GetBackBufferColorSurface());
    const int asked = shell.drawablesAsked.load();
    MTLTexture* drawable = table->textureOfRenderBuffer(back);
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(shell.drawablesAsked.load(), asked + 1);
    EXPECT_EQ(table->textureOfRenderBuffer(back), drawable);
    ASSERT_NE(device->EnsureRenderEncoder(), nullptr);
    EXPECT_EQ(shell.drawablesAsked.load(), asked + 1);
    EXPECT_EQ(device->GetPassDescriptor()->colorAttachments(0)->texture(), drawable);

    // Inside the pass: its encoder, and a new copy of its descriptor each call.
    EXPECT_EQ(table->commandEncoder(), device->GetRenderEncoder());
    MTLRenderPassDescriptor* first = table->renderPassDescriptor();
    MTLRenderPassDescriptor* again = table->renderPassDescriptor();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, again);
    EXPECT_NE(first, device->GetPassDescriptor());
    first->colorAttachments(0)->loadAction = MTLLoadActionDontCare;
    EXPECT_NE(device->GetPassDescriptor()->colorAttachments(0)->loadAction, MTLLoadActionDontCare);
    EXPECT_EQ(again->colorAttachments(0)->texture(), drawable);

    // The surfaces' textures: a colour surface has no stencil, a depth surface no resolve.
    EXPECT_EQ(table->stencilTextureOfRenderBuffer(back), nullptr);
    EXPECT_EQ(table->resolvedTextureOfRenderBuffer(back), nullptr);
    EXPECT_EQ(table->textureOfRenderBuffer(&shell.depth), shell.depth.texture);
    EXPECT_EQ(table->stencilTextureOfRenderBuffer(&shell.depth), shell.depth.stencilTexture);
    EXPECT_EQ(table->resolvedTextureOfRenderBuffer(&shell.depth), nullptr);
    RenderSurfaceBase* multisampled = NewTarget(8, 8, 4);
    EXPECT_EQ(table->resolvedTextureOfRenderBuffer(multisampled), static_cast<RenderSurfaceMetal*>(multisampled)->resolveTexture);
    DestroyTarget(multisampled);

    // Ending the pass from a plug-in leaves no encoder.
    table->endCommandEncoder();
    EXPECT_FALSE(device->IsRenderEncoderOpen());
    EXPECT_EQ(table->commandEncoder(), nullptr);
    device->EndFrame();
    device->PresentFrame();
}
