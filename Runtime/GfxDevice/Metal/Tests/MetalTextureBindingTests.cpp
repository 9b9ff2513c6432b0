/*
 * Drives the texture and sampler binding path at two levels. The first two tests call a
 * TextureBindingState directly and read back its samplers, slots and dirty and bound ranges. The
 * other two go through the device's SetTextures with a program bound, and count the encoder calls
 * recorded for the pass to see what was really sent. Texture ids reach their textures through the
 * records that RegisterTexture makes, so each of those tests registers its ids first and deletes
 * them at its end.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalBoundProgramFixture.h"
#include "Runtime/GfxDevice/Metal/TextureBindingState.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace metalsw;

namespace
{
class MetalTextureBindings : public MetalBoundProgramFixture
{
protected:
    // The caller owns the returned reference and releases it at the end of its test. The 2 x 2
    // size keeps these textures apart from the transparent default, which is 4 wide.
    MTLTexture* NewTexture()
    {
        MTLTextureDescriptor descriptor;
        descriptor.width = descriptor.height = 2;
        return shell.device->newTextureWithDescriptor(&descriptor);
    }
    // Matches by prefix, so the end of the string matters: "setFragmentTexture " with its space
    // counts single binds only, "setFragmentTextures" ranged ones only, and "setFragmentTexture"
    // both.
    int CountCalls(const std::string& prefix)
    {
        const std::vector<std::string>& calls = Pass().calls;
        return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.compare(0, prefix.size(), prefix) == 0; }));
    }
};
}  // namespace

// Each case gives a six-byte key and the sampler it must produce; asking twice with the same key
// must return the same object.
TEST_F(MetalTextureBindings, SamplerStatesFollowTheirKeyAndAreMadeOncePerKey)
{
    TextureBindingState state;
    struct Case
    {
        // In order: filter, wrap for s, t and r, anisotropy, flags. In the cases below wrap 0
        // repeats, 1 clamps, and 2 and 3 both mirror. Filter 1 is linear within a level but
        // nearest between levels; 2 is linear in both.
        uint8_t key[6];
        MTLSamplerMinMagFilter filter;
        MTLSamplerMipFilter mip;
        MTLSamplerAddressMode s, t, r;
        // The value expected after clamping: a key byte of 0 gives 1, 8 stays 8 and 40 comes down
        // to 16.
        NSUInteger anisotropy;
        const char* label;
    };
    const Case cases[] = {
        {{0, 1, 1, 1, 0, 0}, MTLSamplerMinMagFilterNearest, MTLSamplerMipFilterNearest, MTLSamplerAddressModeClampToEdge,
         MTLSamplerAddressModeClampToEdge, MTLSamplerAddressModeClampToEdge, 1, "Sampler_flt0_wrap111"},
        {{2, 0, 3, 2, 8, 1}, MTLSamplerMinMagFilterLinear, MTLSamplerMipFilterLinear, MTLSamplerAddressModeRepeat,
         MTLSamplerAddressModeMirrorRepeat, MTLSamplerAddressModeMirrorRepeat, 8, "Sampler_flt2_wrap032"},
        {{1, 0, 0, 0, 40, 0}, MTLSamplerMinMagFilterLinear, MTLSamplerMipFilterNearest, MTLSamplerAddressModeRepeat,
         MTLSamplerAddressModeRepeat, MTLSamplerAddressModeRepeat, 16, "Sampler_flt1_wrap000"},
    };
    for (const Case& c : cases)
    {
        MTLSamplerState* sampler = state.GetSamplerState(c.key);
        ASSERT_NE(sampler, nullptr) << c.label;
        EXPECT_EQ(sampler->minFilter, c.filter) << c.label;
        EXPECT_EQ(sampler->magFilter, c.filter) << c.label;
        EXPECT_EQ(sampler->mipFilter, c.mip) << c.label;
        EXPECT_EQ(sampler->sAddressMode, c.s) << c.label;
        EXPECT_EQ(sampler->tAddressMode, c.t) << c.label;
        EXPECT_EQ(sampler->rAddressMode, c.r) << c.label;
        EXPECT_EQ(sampler->maxAnisotropy, c.anisotropy) << c.label;
        EXPECT_EQ(sampler->label(), c.label);
        EXPECT_EQ(state.GetSamplerState(c.key), sampler) << "cached";
    }
    // The flags byte is part of the key.
    const uint8_t flagged[6] = {0, 1, 1, 1, 0, 1};
    // This key differs from the first case in its last byte alone, and the label shows only filter
    // and wrap, so the pointers are compared.
    EXPECT_NE(state.GetSamplerState(flagged), state.GetSamplerState(cases[0].key));
    // Three cases plus the flagged key; the repeated lookups added nothing.
    EXPECT_EQ(state.GetSamplerCacheSize(), 4u);
}

TEST_F(MetalTextureBindings, IdsWithoutATextureBindTheTransparentDefaultAndIdZeroBindsNothing)
{
    TextureBindingState state;
    EXPECT_FALSE(state.SetTexture(2, 0, 0, 0));
    // A first slot of -1 means that the stage has nothing bound.
    EXPECT_EQ(state.GetTextureRange(2).boundFirst, -1);
    ASSERT_TRUE(state.SetTexture(2, 3, 1, 777));
    MTLTexture* fallback = state.GetTexture(2, 3);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->width(), 4u);
    EXPECT_EQ(fallback->pixelFormat(), MTLPixelFormatRGBA8Unorm);
    const uint8_t* bytes = fallback->imageBytes(0, 0);
    // 64 bytes are 4 rows of 4 pixels at 4 bytes each.
    EXPECT_TRUE(std::all_of(bytes, bytes + 64, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(state.GetSampler(2, 1)->label(), "Sampler_flt0_wrap111");
    {
        LogCapture log;
        // The id is one past the last the record map takes, so the lookup logs an error, yet the
        // slot still gets the default. A sampler slot of -1 is accepted here, unlike the texture
        // slot of -1 refused below.
        EXPECT_TRUE(state.SetTexture(2, 0, -1, 1u << 20));
        EXPECT_NE(log.Text().find("Resource ID out of range"), std::string::npos);
    }
    EXPECT_EQ(state.GetTexture(2, 0), fallback);
    // Slots 3 and 0 were added: one range from 0 to 3, dirty and bound.
    EXPECT_EQ(state.GetTextureRange(2).dirtyFirst, 0);
    EXPECT_EQ(state.GetTextureRange(2).dirtyLast, 3);
    EXPECT_EQ(state.GetTextureRange(2).boundLast, 3);
    EXPECT_TRUE(state.SetTexture(5, 0, 0, 777)) << "a stage above 2 changes nothing";
    // Slots from program data outside the 64 texture and 16 sampler slots are refused, logged,
    // and change nothing.
    {
        LogCapture log;
        EXPECT_FALSE(state.SetTexture(2, 64, 0, 777));
        EXPECT_FALSE(state.SetTexture(2, -1, 0, 777));
        EXPECT_FALSE(state.SetTexture(2, 1, 16, 777));
        EXPECT_EQ(CountOccurrences(log.Text(), "lies outside the 64 texture and 16 sampler slots; the binding is refused"), 3);
    }
    // The last refused call named a valid texture slot, 1, with sampler slot 16: the whole binding
    // is dropped, not just its sampler half.
    EXPECT_EQ(state.GetTexture(2, 1), nullptr);
    EXPECT_EQ(state.GetTextureRange(2).boundLast, 3);
}

TEST_F(MetalTextureBindings, ChangedSlotsGoToTheOpenEncoderInRangesAndANewEncoderGetsThemAll)
{
    device->BeginFrame();
    Bind();
    MTLTexture* first = NewTexture();
    MTLTexture* second = NewTexture();
    RegisterTexture(5001, first);
    RegisterTexture(5002, second);
    const TextureBinding bindings[2] = {{0, 0, 0, 5001}, {1, 1, 0, 5002}};
    device->SetTextures(kShaderFragment, 2, bindings);
    EXPECT_EQ(CountCalls("setFragmentTextures location=0 length=2"), 1);
    EXPECT_EQ(CountCalls("setFragmentSamplerStates location=0 length=2"), 1);
    device->SetTextures(kShaderFragment, 2, bindings);
    EXPECT_EQ(CountCalls("setFragmentTextures"), 1) << "nothing changed: nothing sent";
    const TextureBinding swap = {1, 1, 0, 5001};
    device->SetTextures(kShaderFragment, 1, &swap);
    // The trailing space leaves out the earlier ranged call.
    EXPECT_EQ(CountCalls("setFragmentTexture "), 1) << "one slot: one single bind";

    // A new pass rebinds every bound slot; a vendor without trusted range calls gets one per slot.
    GraphicsCaps::Instance().metalIsNvidia = true;
    RenderSurfaceBase* target = NewTarget(8, 8);
    device->SetRenderTargets(SetupOf(target));
    Bind();
    // No SetTextures call comes after the new target, so these binds come from the rebind alone.
    // Textures still go as one range; only the samplers are split, one call for each of the two
    // slots.
    EXPECT_EQ(CountCalls("setFragmentTextures location=0 length=2"), 1);
    EXPECT_EQ(CountCalls("setFragmentSamplerState index="), 2);
    DestroyTarget(target);
    DeleteTextureRecord(5001);
    DeleteTextureRecord(5002);
    first->release();
    second->release();
}

// Fragment slots 2 and 5 go out in one ranged call from 2 to 5; the same texture at slot 2 again
// marks nothing; an id deleted since binds the transparent default with the point, clamp sampler.
TEST_F(MetalTextureBindings, SlotsApartGoInOneRangeAndADeletedIdBindsTheDefault)
{
    device->BeginFrame();
    Bind();
    MTLTexture* first = NewTexture();
    MTLTexture* second = NewTexture();
    RegisterTexture(5011, first);
    RegisterTexture(5012, second);
    const TextureBinding bindings[2] = {{2, 2, 0, 5011}, {5, 5, 0, 5012}};
    device->SetTextures(kShaderFragment, 2, bindings);
    // From slot 2 to slot 5 is 5 - 2 + 1 = 4 entries, so the unbound slots 3 and 4 travel with
    // them.
    EXPECT_EQ(CountCalls("setFragmentTextures location=2 length=4"), 1);
    EXPECT_EQ(CountCalls("setFragmentSamplerStates location=2 length=4"), 1);
    device->SetTextures(kShaderFragment, 1, &bindings[0]);
    // Without a trailing space the prefix also matches the ranged call, which is the one counted.
    EXPECT_EQ(CountCalls("setFragmentTexture"), 1) << "slot 2 holds that texture already";
    DeleteTextureRecord(5011);
    // The binding is the same as before, but its id now resolves to the default texture, so slot 2
    // changes and is sent alone.
    device->SetTextures(kShaderFragment, 1, &bindings[0]);
    EXPECT_EQ(CountCalls("setFragmentTexture "), 1);
    const MTLRenderState& state = device->GetRenderEncoder()->currentState();
    ASSERT_NE(state.textures[1][2], nullptr);
    // The test still holds its reference to the first texture, so no new texture can have taken
    // its address and the comparison is sound.
    EXPECT_NE(state.textures[1][2], first);
    EXPECT_EQ(state.textures[1][2]->width(), 4u);
    EXPECT_EQ(state.samplers[1][2]->label(), "Sampler_flt0_wrap111");
    DeleteTextureRecord(5012);
    first->release();
    second->release();
}
