/*
 * Builds render surfaces through the device's platform calls and checks what comes out: the
 * textures, their formats, the ids' records, the labels and the attachments of a pass. A surface
 * starts as a Shape, which Make copies into a fresh record before the platform call creates the
 * textures. Describe then turns a texture into a short string that a table row can state. The
 * results also depend on shared state, the GraphicsCaps singleton and the current Metal device, so
 * a test sets the capabilities it relies on before it makes the surface. The later tests go on to
 * bind surfaces as targets and look at their flags and at the pass descriptor.
 */
#include <gtest/gtest.h>
#include <string>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// The textures behind render surfaces: sample counts as the device offers them, multisample and
// resolve textures, memoryless storage, levels, usage and types from the surface's flags and
// dimension, depth with stencil and their resolves by the device's depth resolve, and the
// surfaces that get nothing.
namespace
{
using namespace metalsw;

class MetalRenderSurfaces : public MetalDeviceFixture
{
protected:
    // The inputs of one surface, with defaults that give a plain single-sample 2D colour surface.
    // The table below fills it by position, so the order of the fields matters: {false, 4, 0, 4,
    // 2, 1, 2} is a 4-sample depth surface with no creation flags, surface flag 4, dimension 2,
    // depth 1 and format 2. A field added anywhere but at the end would shift those rows.
    struct Shape
    {
        bool isColor = true;
        uint32_t samples = 1;
        uint32_t flags = 0;
        uint32_t surfaceFlags = 0;
        uint32_t dimension = 2;
        uint32_t depth = 1;
        int format = 0;
        TextureID id = 0;
    };
    // A surface of the shape made as the engine makes one (its record, then the platform part).
    RenderSurfaceMetal* Make(const Shape& shape)
    {
        // The record carries all the inputs, so each field has to be filled in before the platform
        // call reads them.
        RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(device->AllocRenderSurface(shape.isColor));
        s->textureID = shape.id;
        // The fixed size of 32 x 16 is what the count of mip levels further down rests on.
        s->width = 32;
        s->height = 16;
        s->samples = shape.samples;
        s->flags = shape.flags;
        s->surfaceFlags = shape.surfaceFlags;
        s->dimension = shape.dimension;
        s->depth = shape.depth;
        s->format = shape.format;
        // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function
        // that returns a value. The surface is returned even when creation reports failure.
        EXPECT_TRUE(shape.isColor ? device->CreateColorRenderSurfacePlatform(s, 0) : device->CreateDepthRenderSurfacePlatform(s, 0));
        return s;
    }
    void Destroy(RenderSurfaceMetal* s)
    {
        // The textures go first, while the record that holds them still exists; the record itself
        // is given back after.
        device->DestroyRenderSurfacePlatform(s);
        device->DeallocRenderSurface(s);
    }
    // Gives type, sample count, pixel format number and storage, such as "2DMS x4 f<format>
    // memoryless", or "none" for a null texture. One string comparison thus checks four
    // properties, and a failure prints them all.
    static std::string Describe(const MTLTexture* t)
    {
        if (t == nullptr)
            return "none";
        std::string kind;
        switch (t->textureType())
        {
        case MTLTextureType2D: kind = "2D"; break;
        case MTLTextureType2DMultisample: kind = "2DMS"; break;
        case MTLTextureType2DArray: kind = "2DArray"; break;
        case MTLTextureTypeCube: kind = "Cube"; break;
        case MTLTextureType3D: kind = "3D"; break;
        // An unexpected type keeps its number in the string, so the failure message still tells
        // which one it was.
        default: kind = "type" + std::to_string(t->textureType()); break;
        }
        // Only memoryless and private storage get a suffix. A row that expects no suffix therefore
        // also checks that the texture is neither of the two.
        const char* storage = t->storageMode() == MTLStorageModeMemoryless ? " memoryless" : t->storageMode() == MTLStorageModePrivate ? " private" : "";
        return kind + " x" + std::to_string(t->sampleCount()) + " f" + std::to_string(t->pixelFormat()) + storage;
    }
};
}  // namespace

// Runs each row against a device and capabilities of its own, so the same shape can be seen with
// and without a capability.
TEST_F(MetalRenderSurfaces, TexturesFollowTheSurfacesSamplesFlagsAndTheDevicesCapabilities)
{
    // The colour format comes from the engine's own mapping, so the expected strings follow it if
    // the mapping changes. The second argument picks the sRGB variant, off here.
    const uint64_t color = RenderTextureFormatToPixelFormat(0, false);
    const std::string f = " f" + std::to_string(color), depth = " f" + std::to_string(MTLPixelFormatDepth32Float),
                      stencil = " f" + std::to_string(MTLPixelFormatStencil8);
    struct Case
    {
        const char* name;
        Shape shape;
        uint32_t sampleCounts;  // the device's, bit n for n samples
        bool depthResolve, memorylessTargets;
        std::string texture, resolve, stencilTexture, depthResolveTexture, stencilResolveTexture;
    };
    // One bit for each of 1, 2, 4 and 8 samples. A row takes a count away by clearing its bit: all
    // & ~4u clears bit 2, so the device no longer offers 2 samples, and a surface that asks for 2
    // is expected to get 4.
    const uint32_t all = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8);
    // After the shape come the device's sample counts, the depth resolve and memoryless
    // capabilities, then the five expected textures in the order of the struct's last line. For a
    // depth surface the "resolve" column is "none", since its resolves have columns of their own.
    const Case cases[] = {
        {"one sample", {}, all, true, true, "2D x1" + f, "none", "none", "none", "none"},
        {"4 samples", {true, 4}, all, true, true, "2DMS x4" + f, "2D x1" + f, "none", "none", "none"},
        {"8 samples made as 4", {true, 8}, all, true, true, "2DMS x4" + f, "2D x1" + f, "none", "none", "none"},
        {"2 samples unsupported", {true, 2}, all & ~4u, true, true, "2DMS x4" + f, "2D x1" + f, "none", "none", "none"},
        {"memoryless MSAA", {true, 4, 0x2000}, all, true, true, "2DMS x4" + f + " memoryless", "2D x1" + f + " private", "none", "none", "none"},
        {"memoryless without the capability", {true, 4, 0x2000}, all, true, false, "2DMS x4" + f, "2D x1" + f, "none", "none", "none"},
        {"resolving itself", {true, 4, 0, 4}, all, true, true, "2D x1" + f, "2D x1" + f, "none", "none", "none"},
        {"no storage", {true, 1, 0x40}, all, true, true, "none", "none", "none", "none", "none"},
        {"cube", {true, 1, 0, 0, 4}, all, true, true, "Cube x1" + f, "none", "none", "none", "none"},
        {"2D array", {true, 1, 0, 0, 5, 3}, all, true, true, "2DArray x1" + f, "none", "none", "none", "none"},
        {"volume", {true, 1, 0, 0, 3, 4}, all, true, true, "3D x1" + f, "none", "none", "none", "none"},
        {"depth format 2", {false, 1, 0, 0, 2, 1, 2}, all, true, true, "2D x1" + depth, "none", "2D x1" + stencil, "none", "none"},
        {"depth format 1", {false, 1, 0, 0, 2, 1, 1}, all, true, true, "2D x1" + depth, "none", "none", "none", "none"},
        {"depth as a volume is 2D", {false, 1, 0, 0, 3, 4, 1}, all, true, true, "2D x1" + depth, "none", "none", "none", "none"},
        {"4-sample depth, depth resolve", {false, 4, 0, 0, 2, 1, 2}, all, true, true, "2DMS x4" + depth, "none", "2DMS x4" + stencil,
         "2D x1" + depth, "2D x1" + stencil},
        {"4-sample depth, no depth resolve", {false, 4, 0, 0, 2, 1, 2}, all, false, true, "2DMS x4" + depth, "none", "2DMS x4" + stencil, "none",
         "none"},
        {"4-sample depth resolving itself, no depth resolve", {false, 4, 0, 4, 2, 1, 2}, all, false, true, "2D x1" + depth, "none",
         "2D x1" + stencil, "2D x1" + depth, "2D x1" + stencil},
        {"no resolve flag, depth resolve", {false, 4, 0x4000, 0, 2, 1, 2}, all, true, true, "2DMS x4" + depth, "none", "2DMS x4" + stencil,
         "none", "none"},
        {"no resolve flag, resolving itself", {false, 4, 0x4000, 4, 2, 1, 2}, all, false, true, "2D x1" + depth, "none", "2D x1" + stencil,
         "none", "none"},
        {"depth without storage", {false, 1, 0x40, 0, 2, 1, 2}, all, true, true, "none", "none", "none", "none", "none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MTLDeviceProbes probes;
        probes.sampleCounts = c.sampleCounts;
        // The probes are set before the device is created, so that the device made next reports
        // this row's sample counts.
        SetDeviceProbes(probes);
        MTLDevice* probed = MTLCreateSystemDefaultDevice();
        SetMetalDevice(probed);
        // Both capabilities are written for each row, so no row inherits a value from the one
        // before.
        GraphicsCaps::Instance().metalHasDepthResolve = c.depthResolve;
        GraphicsCaps::Instance().hasMemorylessRenderTextures = c.memorylessTargets;
        RenderSurfaceMetal* s = Make(c.shape);
        EXPECT_EQ(Describe(s->texture), c.texture);
        // The resolve texture is looked at only on colour surfaces and the stencil texture only on
        // depth ones; for the other kind the check sees null and expects "none".
        EXPECT_EQ(Describe(s->isColor ? s->resolveTexture : nullptr), c.resolve);
        EXPECT_EQ(Describe(s->isColor ? nullptr : s->stencilTexture), c.stencilTexture);
        EXPECT_EQ(Describe(s->depthResolveTexture), c.depthResolveTexture);
        EXPECT_EQ(Describe(s->stencilResolveTexture), c.stencilResolveTexture);
        EXPECT_EQ(SurfaceStencilPixelFormat(s), s->isColor || s->stencilTexture == nullptr ? 0u : uint64_t(MTLPixelFormatStencil8));
        // The surface goes while its own device is still current; then the fixture's device is put
        // back before the probed one is released.
        Destroy(s);
        SetMetalDevice(shell.device);
        Release(probed);
    }
}

// Levels, usage and the sRGB format come from the flags; a surface's id samples its texture with
// the resolve texture as its resolved copy; a surface made again keeps its texture and makes a
// new resolve, labelled after the texture; the pass formats of the kinds of surface.
TEST_F(MetalRenderSurfaces, FlagsLevelsAndTheIdsTexturesAndLabels)
{
    Shape mips;
    // Together these flags ask for a full mip chain, shader writes and the sRGB format. The chain
    // of a 32 x 16 surface runs 32, 16, 8, 4, 2, 1 on its longer side, which makes six levels.
    mips.flags = 0x2 | 0x10 | 0x4;
    RenderSurfaceMetal* s = Make(mips);
    ASSERT_NE(s->texture, nullptr);
    EXPECT_EQ(s->texture->mipmapLevelCount(), 6u);  // 32 x 16
    EXPECT_EQ(s->texture->usage(), NSUInteger(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget | MTLTextureUsageShaderWrite));
    EXPECT_EQ(s->texture->pixelFormat(), RenderTextureFormatToPixelFormat(0, true));
    EXPECT_EQ(SurfaceColorPixelFormat(s), RenderTextureFormatToPixelFormat(0, true));
    Destroy(s);

    Shape msaa;
    msaa.samples = 4;
    // With an id set, creation also registers a texture record under it, which is what the checks
    // below look up.
    msaa.id = device->CreateTextureID();
    s = Make(msaa);
    const MetalTextureRecord* record = GetMetalTextureRecord(msaa.id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->texture, s->texture);
    EXPECT_EQ(record->resolvedTexture, s->resolveTexture);
    device->SetRenderSurfaceName(s, "Scene");
    EXPECT_EQ(s->texture->label(), "Scene MSAA");
    EXPECT_EQ(s->resolveTexture->label(), "Scene MSAA resolved");
    MTLTexture* kept = s->texture;
    // Holding the old resolve keeps its memory in use, so the new texture cannot land at the same
    // address and make the comparison below fail by chance.
    MTLTexture* oldResolve = Retain(s->resolveTexture);
    ASSERT_TRUE(device->CreateColorRenderSurfacePlatform(s, 0));
    EXPECT_EQ(s->texture, kept);
    EXPECT_NE(s->resolveTexture, oldResolve);
    EXPECT_EQ(s->resolveTexture->label(), "Scene MSAA resolved");
    // The record has to follow the new resolve; left alone it would still point at the one that
    // was replaced.
    EXPECT_EQ(GetMetalTextureRecord(msaa.id)->resolvedTexture, s->resolveTexture);
    Release(oldResolve);
    Destroy(s);
    // Destroying the surface also removes the record of its id, so the id no longer leads to a
    // texture that is gone.
    EXPECT_EQ(GetMetalTextureRecord(msaa.id), nullptr);

    // A depth surface's id samples its depth texture, whose resolve (not the stencil's) is the
    // id's resolved copy.
    GraphicsCaps::Instance().metalHasDepthResolve = true;
    Shape depth;
    depth.isColor = false;
    depth.samples = 4;
    depth.format = 2;
    depth.id = device->CreateTextureID();
    s = Make(depth);
    EXPECT_EQ(GetMetalTextureRecord(depth.id)->texture, s->texture);
    EXPECT_EQ(GetMetalTextureRecord(depth.id)->resolvedTexture, s->depthResolveTexture);
    EXPECT_EQ(SurfaceStencilPixelFormat(s), uint64_t(MTLPixelFormatStencil8));
    // For a depth surface the colour format query answers with the depth format.
    EXPECT_EQ(SurfaceColorPixelFormat(s), uint64_t(MTLPixelFormatDepth32Float));
    Destroy(s);

    // A surface without storage counts as a back-buffer surface, and having no texture it reports
    // format 0, as a null surface does.
    Shape proxy;
    proxy.flags = 0x40;
    s = Make(proxy);
    EXPECT_TRUE(IsBackBufferSurface(*s));
    EXPECT_EQ(SurfaceColorPixelFormat(s), 0u);
    Destroy(s);
    EXPECT_EQ(SurfaceColorPixelFormat(nullptr), 0u);
}

// Self-resolving flags: kept for a surface the current targets draw into only where the device
// stores and resolves at once; cleared when another surface takes a multisampled one's place
// (or on force), kept when it stays or its place is left empty.
TEST_F(MetalRenderSurfaces, SelfResolvingFlagsFollowTheTargets)
{
    Shape msaa;
    msaa.samples = 4;
    RenderSurfaceMetal* a = Make(msaa);
    RenderSurfaceMetal* b = Make(msaa);
    GraphicsCaps::Instance().metalHasStoreAndResolve = false;
    device->SetRenderTargets(SetupOf(a));
    // Surface a is a current target and the device cannot store and resolve at once, so bit 4 is
    // dropped and bit 1 stays: 4 | 1 becomes 1. Surface b is not bound and keeps its 4.
    device->SetRenderSurfaceFlags(a, 4 | 1);
    EXPECT_EQ(a->surfaceFlags, 1u);
    device->SetRenderSurfaceFlags(b, 4);
    EXPECT_EQ(b->surfaceFlags, 4u);
    GraphicsCaps::Instance().metalHasStoreAndResolve = true;
    device->SetRenderSurfaceFlags(a, 4);
    EXPECT_EQ(a->surfaceFlags, 4u);

    const RenderTargetSetup withA = SetupOf(a), withB = SetupOf(b);
    // A setup with no colour targets, standing for a place left empty.
    RenderTargetSetup empty = SetupOf(nullptr);
    empty.colorCount = 0;
    // Each call compares an old setup with a new one. a keeps its 4 from a to a and from a to
    // empty, and loses it from a to b. b still has the 4 set earlier, and loses it only in the
    // last call, where force clears the flag although b stays in place.
    ClearMovedSurfaceFlags(withA, withA, false);
    EXPECT_EQ(a->surfaceFlags, 4u);
    ClearMovedSurfaceFlags(withA, empty, false);
    EXPECT_EQ(a->surfaceFlags, 4u);
    ClearMovedSurfaceFlags(withA, withB, false);
    EXPECT_EQ(a->surfaceFlags, 0u);
    ClearMovedSurfaceFlags(withB, withB, true);
    EXPECT_EQ(b->surfaceFlags, 0u);
    DestroyTarget(a);
    DestroyTarget(b);
}

// A 4-sample depth target in a pass: resolved into its depth resolve texture where the device
// resolves depth (and cannot store and resolve at once); where it resolves itself without
// store-and-resolve, the pass renders into single-sample depth and stencil textures made then.
// Either way its multisampled contents are not stored.
TEST_F(MetalRenderSurfaces, MultisampledDepthPassesResolveOrRenderIntoSingleSampleTextures)
{
    GraphicsCaps& caps = GraphicsCaps::Instance();
    // With deferred store actions off, the store actions are expected in the pass descriptor as
    // soon as the encoder is open, which is where the checks below read them.
    caps.metalHasDeferredStoreActions = false;
    caps.metalHasStoreAndResolve = false;
    Shape color;
    RenderSurfaceMetal* target = Make(color);
    Shape depth;
    depth.isColor = false;
    depth.samples = 4;
    depth.format = 2;
    for (const bool depthResolve : {true, false})
    {
        SCOPED_TRACE(depthResolve ? "depth resolve" : "resolving itself");
        caps.metalHasDepthResolve = depthResolve;
        RenderSurfaceMetal* s = Make(depth);
        if (!depthResolve)
        {
            EXPECT_EQ(s->depthResolveTexture, nullptr) << "made only once it resolves itself";
            // The flag is set before the surface becomes a target: on a bound surface it would be
            // dropped, as store-and-resolve is off. It also comes after creation, so the
            // single-sample textures do not exist yet and opening the pass has to make them.
            device->SetRenderSurfaceFlags(s, 4);
        }
        device->SetRenderTargets(SetupOf(target, s));
        ASSERT_NE(device->EnsureRenderEncoder(), nullptr);
        const MTLRenderPassDescriptor* pass = device->GetPassDescriptor();
        ASSERT_NE(s->depthResolveTexture, nullptr);
        EXPECT_EQ(s->depthResolveTexture->sampleCount(), 1u);
        EXPECT_EQ(device->GetCurrentTargets().depthStoreAction, kGfxStoreActionDontCare);
        if (depthResolve)
        {
            EXPECT_EQ(pass->depthAttachment()->texture(), s->texture);
            // This action resolves without keeping the multisampled contents, which agrees with
            // the DontCare expected in the current targets.
            EXPECT_EQ(pass->depthAttachment()->storeAction, MTLStoreActionMultisampleResolve);
            EXPECT_EQ(pass->depthAttachment()->resolveTexture(), s->depthResolveTexture);
            EXPECT_EQ(pass->stencilAttachment()->texture(), s->stencilTexture);
        }
        else
        {
            // The pass draws straight into the single-sample texture, so there is nothing left to
            // resolve at its end.
            EXPECT_EQ(pass->depthAttachment()->texture(), s->depthResolveTexture);
            EXPECT_EQ(pass->depthAttachment()->storeAction, MTLStoreActionDontCare);
            ASSERT_NE(s->stencilResolveTexture, nullptr);
            EXPECT_EQ(pass->stencilAttachment()->texture(), s->stencilResolveTexture);
        }
        // Moves the device to the back buffer first, so that the depth surface is no longer a
        // current target when it is destroyed.
        device->SetBackBufferActive();
        DestroyTarget(s);
    }
    DestroyTarget(target);
}
