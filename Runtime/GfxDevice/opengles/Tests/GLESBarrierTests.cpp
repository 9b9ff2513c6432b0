/*
 * Pins the counter arithmetic that decides when glMemoryBarrier is called. A shader write stamps
 * its resource with the counter plus one; an issued barrier stores the counter for the kinds it
 * covers and then raises it; a use needs a barrier while its kind's stored value is below the
 * stamp. The first tests set stamps and pending bits by hand over a scripted driver. The last two
 * stamp textures on a Mesa device and reach the same bookkeeping through binding, uploads and
 * grabs, some of which queue a bit for the next flush while others issue it at once.
 */
#include <gtest/gtest.h>
// First: it declares the GL functions the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESScriptedLayer.h"

// The barrier bookkeeping of the state record over a scripted driver (barriers are issued only for
// kinds whose resources were written since that kind's last barrier, a flush issues one call), and
// the bits the device's texture paths ask for on Mesa.
namespace
{
struct BarrierFixture
{
    // Must stay the first member: the buffer manager and the state record are built on its layer.
    GLESScriptedLayer s;
    GLESBufferManager buffers{s.layer};
    GLESStateRecord record{s.layer, buffers};

    // Returns the bits of the barriers issued since the fixture was made, in call order. The log
    // is not cleared in between, so the tests watch the size grow.
    std::vector<int64_t> Barriers() const
    {
        std::vector<int64_t> bits;
        for (const GLCallLog::Call& call : s.log.CallsOf("glMemoryBarrier"))
            bits.push_back(call.arguments.at(0));
        return bits;
    }
};
}

TEST(GLESBarriers, EnsureBarrierIssuesOnlyForWritesSinceTheKindsLastBarrier)
{
    BarrierFixture f;
    // The counter starts at 1 while the stored values start at 0. A stamp of 0, meaning never
    // written, is thus covered from the beginning, and the first real stamp is 2.
    EXPECT_EQ(f.record.barrierCounter, 1u);
    EXPECT_EQ(f.record.barrierMask, kGLESBarrierMaskDraw);

    f.record.EnsureBarrier(0, kGLESBarrierFramebuffer);
    EXPECT_TRUE(f.Barriers().empty()) << "nothing was ever written";

    // An image write stamps barrierCounter + 1: the first use of each kind needs its barrier.
    const uint64_t written = f.record.barrierCounter + 1;
    // Two bits are pending so that the call below can be seen to clear its own and keep the other.
    f.record.pendingBarriers = GL_FRAMEBUFFER_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT;
    f.record.EnsureBarrier(written, kGLESBarrierFramebuffer);
    EXPECT_EQ(f.Barriers(), (std::vector<int64_t>{GL_FRAMEBUFFER_BARRIER_BIT}));
    // The stored 0 was below the stamp 2, so a barrier went out, 1 was stored and the counter rose
    // to 2.
    EXPECT_EQ(f.record.lastBarrier[kGLESBarrierFramebuffer], 1u);
    EXPECT_EQ(f.record.barrierCounter, 2u);
    EXPECT_EQ(f.record.pendingBarriers, uint32_t(GL_TEXTURE_FETCH_BARRIER_BIT)) << "only the issued bit is cleared";

    // The barrier issued at counter 1 does not cover a write stamped 2: the stamp is the value the
    // counter has when the writing draw runs, after the barrier.
    f.record.EnsureBarrier(written, kGLESBarrierFramebuffer);
    EXPECT_EQ(f.Barriers().size(), 2u);
    // The stored 1 was still below 2, so a second barrier went out and stored 2. From here 2 is no
    // longer below 2, and the third call issues nothing.
    EXPECT_EQ(f.record.lastBarrier[kGLESBarrierFramebuffer], 2u);
    f.record.EnsureBarrier(written, kGLESBarrierFramebuffer);
    EXPECT_EQ(f.Barriers().size(), 2u) << "covered now";

    // Another kind has its own entry.
    f.record.EnsureBarrier(written, kGLESBarrierPixelBuffer);
    // The pixel buffer entry is still 0 although the framebuffer entry has reached 2, so the same
    // write needs a barrier of its own here.
    EXPECT_EQ(f.Barriers().back(), GL_PIXEL_BUFFER_BARRIER_BIT);
}

// A flush issues the pending bits that are in the mask and keeps the rest for a later flush with a
// wider mask. The mask holds for one flush and then falls back to the draw set.
TEST(GLESBarriers, FlushIssuesOneCallForThePendingBitsTheMaskAllows)
{
    struct Case
    {
        const char* what;
        uint32_t pending;
        uint32_t mask;
        int64_t issued;  // 0: no call
        uint32_t left;
    };
    // In the third row the texture update and uniform bits are pending, but the draw set holds
    // only the uniform bit of the two. That one is issued and the update bit stays. The command
    // bit goes out once the mask is the indirect set, not before.
    const Case cases[] = {
        {"nothing pending", 0, kGLESBarrierMaskDraw, 0, 0},
        {"fetch and image access before a draw", GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, kGLESBarrierMaskDraw,
         GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, 0},
        {"texture update waits outside the draw set", GL_TEXTURE_UPDATE_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT, kGLESBarrierMaskDraw,
         GL_UNIFORM_BARRIER_BIT, GL_TEXTURE_UPDATE_BARRIER_BIT},
        {"command only for indirect draws", GL_COMMAND_BARRIER_BIT, kGLESBarrierMaskDraw, 0, GL_COMMAND_BARRIER_BIT},
        {"command with the indirect set", GL_COMMAND_BARRIER_BIT, kGLESBarrierMaskIndirectDraw, GL_COMMAND_BARRIER_BIT, 0},
        {"the dispatch set leaves vertex attributes", GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT,
         kGLESBarrierMaskDispatch, GL_SHADER_STORAGE_BARRIER_BIT, GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new record per row, so the counter starts at 1 and the values checked below do not
        // depend on the order of the rows.
        BarrierFixture f;
        f.record.pendingBarriers = c.pending;
        f.record.barrierMask = c.mask;
        f.record.FlushPendingBarriers();
        EXPECT_EQ(f.Barriers(), c.issued != 0 ? std::vector<int64_t>{c.issued} : std::vector<int64_t>{});
        EXPECT_EQ(f.record.pendingBarriers, c.left);
        EXPECT_EQ(f.record.barrierMask, kGLESBarrierMaskDraw) << "every flush resets the mask";
        // The counter moves only when a call was really made; an empty flush must not make older
        // writes look covered.
        EXPECT_EQ(f.record.barrierCounter, c.issued != 0 ? 2u : 1u);
        // Kinds whose bit was issued store 1, the counter at the time of the call, and the others
        // keep their 0. One call can cover several kinds, as in the second row.
        for (int kind = 0; kind < kGLESBarrierKindCount; ++kind)
            EXPECT_EQ(f.record.lastBarrier[kind], (uint64_t(c.issued) & kGLESBarrierBits[kind]) != 0 ? 1u : 0u) << "kind " << kind;
    }
}

// This is the delayed counterpart of EnsureBarrier: the same comparison of stamp and stored value,
// but the bit is only noted and goes out with the next flush.
TEST(GLESBarriers, APendingBitIsAddedOnlyForAnUncoveredWrite)
{
    BarrierFixture f;
    f.record.AddPendingBarrierIfNeeded(0, kGLESBarrierTextureFetch);
    EXPECT_EQ(f.record.pendingBarriers, 0u);
    f.record.AddPendingBarrierIfNeeded(2, kGLESBarrierTextureFetch);
    EXPECT_EQ(f.record.pendingBarriers, uint32_t(GL_TEXTURE_FETCH_BARRIER_BIT));
    f.record.FlushPendingBarriers();
    f.record.FlushPendingBarriers();
    EXPECT_EQ(f.Barriers().size(), 1u) << "a second flush with nothing written issues none";
    // Flushed at counter 1, so a write stamped 1 is covered, one stamped 2 is not.
    f.record.AddPendingBarrierIfNeeded(1, kGLESBarrierTextureFetch);
    EXPECT_EQ(f.record.pendingBarriers, 0u);
}

using GLESBarriersOnMesa = MesaDeviceTest;

TEST_F(GLESBarriersOnMesa, TexturePathsAskForTheBarriersOfAWrittenTexture)
{
    GLESStateRecord& record = device->GetStateRecord();
    // 64 bytes: 4 by 4 texels of 4 bytes each.
    const std::vector<uint8_t> texels(4 * 4 * 4, 0);
    const TextureID id = device->CreateTextureID();
    device->UploadTexture2D(id, 2, 8, texels.data(), texels.size(), 4, 4, 1, 0);
    EXPECT_EQ(record.pendingBarriers, 0u) << "nothing was written by a shader";
    const TextureBinding binding = {0, 0, 0, id};
    device->SetTextures(kShaderFragment, 1, &binding);
    EXPECT_EQ(record.pendingBarriers, 0u);

    // As an image binding stamps it: the next sampling and the next upload need their barriers.
    GetTextureRecordGLES(id)->lastWriteStamp = record.barrierCounter + 1;
    // The binding is the same as before, yet the stamp must be looked at again. Skipping the check
    // for an unchanged texture would let the shader sample old contents.
    device->SetTextures(kShaderFragment, 1, &binding);
    EXPECT_EQ(record.pendingBarriers, uint32_t(GL_TEXTURE_FETCH_BARRIER_BIT));
    device->UploadTexture2D(id, 2, 8, texels.data(), texels.size(), 4, 4, 1, 0);
    // The upload adds its own bit to the one left by the sampling; neither path issues a barrier
    // itself.
    EXPECT_EQ(record.pendingBarriers, uint32_t(GL_TEXTURE_FETCH_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT));
    // The log is attached just before the flush, so the count below covers the flush alone.
    GLCallLog calls(device->GetApi());
    record.FlushPendingBarriers();
    ASSERT_EQ(calls.Count("glMemoryBarrier"), 1);
    EXPECT_EQ(calls.CallsOf("glMemoryBarrier")[0].arguments[0], GL_TEXTURE_FETCH_BARRIER_BIT) << "texture update is outside the draw set";
    device->DeleteTexture(id);
    device->FreeTextureID(id);
}

// A grab issues its barrier at once instead of queuing it. With the counter at n the stamp is n +
// 1: the first grab stores n, which is still below the stamp, the second stores n + 1, and the
// third finds the write covered.
TEST_F(GLESBarriersOnMesa, AGrabIntoAWrittenTextureWaitsForItsUpdateBarrierUntilTheCounterPassesItsStamp)
{
    GLESStateRecord& record = device->GetStateRecord();
    RenderSurfaceBase* texture = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, 0, 0, 0);
    GetTextureRecordGLES(texture->textureID)->lastWriteStamp = record.barrierCounter + 1;
    device->SetBackBufferActive();
    GLCallLog calls(device->GetApi());
    device->GrabIntoRenderTexture(texture, 0, 0, 8, 8);
    device->GrabIntoRenderTexture(texture, 0, 0, 8, 8);
    const std::vector<GLCallLog::Call> barriers = calls.CallsOf("glMemoryBarrier");
    ASSERT_EQ(barriers.size(), 2u) << "the write is covered once the counter has passed its stamp";
    EXPECT_EQ(barriers[0].arguments[0], GL_TEXTURE_UPDATE_BARRIER_BIT);
    EXPECT_EQ(barriers[1].arguments[0], GL_TEXTURE_UPDATE_BARRIER_BIT);
    // Cleared so that the count below belongs to the third grab alone.
    calls.Clear();
    device->GrabIntoRenderTexture(texture, 0, 0, 8, 8);
    EXPECT_EQ(calls.Count("glMemoryBarrier"), 0);
    // The id is copied first, because it has to be freed after the surface that holds it is gone.
    const TextureID id = texture->textureID;
    device->DestroyRenderSurface(&texture);
    device->FreeTextureID(id);
}
