#include <gtest/gtest.h>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalBoundProgramFixture.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

// Random-write targets: indices outside 0-7 (scripts pass negative ones too) refused with the
// error, a target replacing the other kind at its index, and the next draw binding a texture at
// its fragment slot and a buffer at its fragment buffer index, marked as written by the frame's
// command buffer; a buffer deleted while set binds nothing.
namespace
{
using namespace metalsw;

class MetalRandomWriteTargets : public MetalBoundProgramFixture
{
};
}

TEST_F(MetalRandomWriteTargets, IndicesOutsideTheTableAreRefusedAndAKindReplacesTheOther)
{
    EXPECT_FALSE(device->HasRandomWriteTargets());
    for (int index : {-1, 8, -2147483647 - 1})
    {
        LogCapture log;
        device->SetRandomWriteTargetTexture(index, TextureID(5));
        device->SetRandomWriteTargetBuffer(index, nullptr);
        EXPECT_EQ(log.CountLines("Random write target index out of bounds"), 2) << index;
    }
    EXPECT_FALSE(device->HasRandomWriteTargets());

    device->BeginFrame();
    device->SetBlendState(device->CreateBlendState(GfxBlendState()));
    device->SetRasterState(device->CreateRasterState(GfxRasterState()));
    device->SetDepthState(device->CreateDepthState(GfxDepthState()));
    Bind();
    MTLTextureDescriptor d;
    d.width = d.height = 4;
    MTLTexture* texture = shell.device->newTextureWithDescriptor(&d);
    const TextureID id(9301);
    RegisterTexture(id, texture);
    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = 0x4;
    desc.id = 9302;
    GfxBuffer* buffer = device->CreateBuffer(desc);
    device->UpdateBuffer(buffer, nullptr, 0);

    // Texture at 1, buffer at 3 after a texture there: only the buffer stays at 3.
    device->SetRandomWriteTargetTexture(1, id);
    device->SetRandomWriteTargetTexture(3, id);
    device->SetRandomWriteTargetBuffer(3, buffer);
    EXPECT_TRUE(device->HasRandomWriteTargets());
    DrawTriangle();
    const MTLDrawRecord& draw = device->GetCommandBuffer()->renderPasses().back()->draws.back();
    EXPECT_EQ(draw.state.textures[1][1], texture);
    EXPECT_EQ(draw.state.textures[1][3], nullptr);
    BufferMetal* metal = static_cast<BufferMetal*>(buffer);
    EXPECT_EQ(draw.state.buffers[1][3], metal->GetNativeBuffer());
    EXPECT_EQ(metal->GetLastContentWriter(), device->GetCommandBuffer());

    // A buffer deleted while set is looked up by its id: the next draw finds none and binds
    // nothing for it (a kept pointer would be read after the buffer was freed).
    device->DeleteBuffer(buffer);
    DrawTriangle();
    EXPECT_EQ(device->FindComputeBuffer(9302), nullptr);
    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasRandomWriteTargets());
    device->SetRandomWriteTargetBuffer(2, nullptr);
    EXPECT_TRUE(device->HasRandomWriteTargets());
    DeleteTextureRecord(id);
    texture->release();
}
