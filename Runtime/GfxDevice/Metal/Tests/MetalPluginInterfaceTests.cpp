#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/GfxDevice/Metal/MetalPluginInterface.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Scripting/PluginInterfaces.h"

// The table native plug-ins find in the registry under both identifiers: the device's objects
// inside and outside a pass, a new descriptor copy each call, the textures behind colour and depth
// surfaces, and the display's drawable fetched once whether a plug-in or a pass asks first; and a
// plug-in's texture update through events 7 and 8.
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

namespace
{
// What the test plug-in saw at each event, and the pixels it hands over (none when empty).
struct TextureUpdatePlugin
{
    std::vector<int> events;
    PluginTextureUpdateParams atBegin = {};
    PluginTextureUpdateParams atEnd = {};
    std::vector<uint8_t> pixels;
};
TextureUpdatePlugin* s_TextureUpdatePlugin = nullptr;

void OnTextureUpdate(int eventID, void* data)
{
    PluginTextureUpdateParams* params = static_cast<PluginTextureUpdateParams*>(data);
    s_TextureUpdatePlugin->events.push_back(eventID);
    if (eventID == kPluginTextureUpdateBegin)
    {
        s_TextureUpdatePlugin->atBegin = *params;
        if (!s_TextureUpdatePlugin->pixels.empty())
            params->textureData = uint64_t(uintptr_t(s_TextureUpdatePlugin->pixels.data()));
    }
    else
        s_TextureUpdatePlugin->atEnd = *params;
}
}

TEST_F(MetalPluginInterfaceTest, ATextureUpdateTellsItsTextureAndTakesThePluginsPixelsForLevelZero)
{
    MTLTextureDescriptor d;
    d.width = 4;
    d.height = 2;
    d.mipmapLevelCount = 2;
    d.pixelFormat = MTLPixelFormatRGBA8Unorm;
    MTLTexture* texture = shell.device->newTextureWithDescriptor(&d);
    const TextureID id(9601);
    RegisterTexture(id, texture);
    TextureUpdatePlugin plugin;
    s_TextureUpdatePlugin = &plugin;
    int userData = 0;

    // Without pixels from the plug-in the texture stays as it was.
    device->UpdateTextureByPluginCallback(id, reinterpret_cast<void*>(&OnTextureUpdate), 0, &userData);
    EXPECT_EQ(plugin.events, (std::vector<int>{7, 8}));
    EXPECT_EQ(plugin.atBegin.textureData, 0u);
    EXPECT_EQ(plugin.atBegin.userData, &userData);
    EXPECT_EQ(plugin.atBegin.textureID, uint32_t(id));
    EXPECT_EQ(plugin.atBegin.format, uint32_t(kTexFormatRGBA32));
    EXPECT_EQ(plugin.atBegin.width, 4u);
    EXPECT_EQ(plugin.atBegin.height, 2u);
    EXPECT_EQ(plugin.atBegin.bytesPerPixel, 4u);
    const uint8_t* level0 = texture->imageBytes(0, 0);
    EXPECT_TRUE(std::all_of(level0, level0 + 32, [](uint8_t b) { return b == 0; }));

    // Its pixels replace the whole first level, and the other levels keep theirs.
    plugin = TextureUpdatePlugin();
    for (int i = 0; i < 32; ++i)
        plugin.pixels.push_back(uint8_t(7 * i + 1));
    device->UpdateTextureByPluginCallback(id, reinterpret_cast<void*>(&OnTextureUpdate), 0, nullptr);
    EXPECT_EQ(plugin.events, (std::vector<int>{7, 8}));
    EXPECT_EQ(plugin.atEnd.textureData, uint64_t(uintptr_t(plugin.pixels.data())));
    EXPECT_EQ(std::vector<uint8_t>(level0, level0 + 32), plugin.pixels);
    const uint8_t* level1 = texture->imageBytes(0, 1);
    EXPECT_TRUE(std::all_of(level1, level1 + 8, [](uint8_t b) { return b == 0; }));

    // No record, no callback: the plug-in hears nothing.
    plugin = TextureUpdatePlugin();
    device->UpdateTextureByPluginCallback(TextureID(9602), reinterpret_cast<void*>(&OnTextureUpdate), 0, nullptr);
    device->UpdateTextureByPluginCallback(id, nullptr, 0, nullptr);
    EXPECT_TRUE(plugin.events.empty());
    s_TextureUpdatePlugin = nullptr;
    DeleteTextureRecord(id);
    texture->release();
}
