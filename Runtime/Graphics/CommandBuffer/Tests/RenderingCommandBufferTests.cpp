// The command stream's layouts (every kind's size against the engine's table, the 4-byte starts,
// the pointer-aligned arguments with and without a gap, truncated streams), the buffer's copy,
// Clear and release by several holders, and the event lists of cameras and lights.
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/Tests/RenderCommandTestWriter.h"
#include "Runtime/Graphics/GpuFencePool.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace
{
// One row of the expected layouts, written out by hand so that the table under test is compared
// with numbers that do not come from it.
struct RenderingCommandBufferCase
{
    // Passed to GetRenderCommandLayout, so the row has to carry the same number as the kind it
    // describes.
    uint32_t id;
    const char* name;
    // Distance from the id to the end of the arguments; for pointer-aligned kinds, from the
    // aligned argument start.
    size_t size;
    // When set, the arguments begin at the next 8-byte boundary after the 4-byte id, so the gap
    // between id and arguments depends on where the id falls.
    bool pointerAligned;
    // Bytes of one element of the variable-length kinds.
    size_t elementBytes;
};

// For kinds that are not pointer-aligned the size includes the 4-byte id: SetGlobalFloat is 4 + 8
// = 12, SetInvertCulling is 4 + 1 = 5. Array kinds list only the fixed part, 12 for id and two
// ints, with the elements added on top.
constexpr RenderingCommandBufferCase kRenderingCommandBufferCases[] = {
    {0, "DrawRenderer", 16, false, 0}, {1, "DrawMesh", 84, false, 0}, {2, "DrawProcedural", 92, false, 0},
    {3, "DrawProceduralIndirect", 92, false, 0}, {4, "DrawMeshInstanced", 20, false, 0},
    {5, "DrawMeshInstancedIndirect", 28, false, 0}, {6, "SetComputeParam", 16, false, 1},
    {7, "SetComputeTextureParam", 28, false, 0}, {8, "SetComputeBufferParam", 20, false, 0},
    {9, "DispatchCompute", 32, false, 0}, {10, "CopyCounterValue", 24, true, 0}, {11, "SetRenderTarget", 32, false, 0},
    {12, "SetRenderTargetMulti", 148, false, 0}, {13, "SetRandomWriteTarget", 20, false, 0},
    {14, "SetRandomWriteTargetBuffer", 16, true, 0}, {15, "ClearRandomWriteTargets", 4, false, 0},
    {16, "SetViewport", 20, false, 0}, {17, "EnableScissorRect", 20, false, 0}, {18, "DisableScissorRect", 4, false, 0},
    {19, "CopyTexture", 72, false, 0}, {20, "ConvertTexture", 20, false, 0}, {21, "Blit", 52, false, 0},
    {22, "ClearRenderTarget", 32, false, 0}, {23, "GetTemporaryRT", 60, false, 0}, {24, "ReleaseTemporaryRT", 8, false, 0},
    {25, "SetGlobalFloat", 12, false, 0}, {26, "SetGlobalVector", 24, false, 0}, {27, "SetGlobalMatrix", 72, false, 0},
    {28, "SetGlobalTexture", 20, false, 0}, {29, "SetGlobalBuffer", 12, false, 0},
    {30, "SetGlobalFloatArray", 12, false, 4}, {31, "SetGlobalVectorArray", 12, false, 16},
    {32, "SetGlobalMatrixArray", 12, false, 64}, {33, "SetShaderKeyword", 12, false, 0},
    {34, "SetViewProjectionMatrices", 136, false, 0}, {35, "SetGlobalDepthBias", 12, false, 0},
    {36, "SetShadowSamplingMode", 20, false, 0}, {37, "IssuePluginEvent", 16, true, 0},
    {38, "ReservedCommand38", 8, true, 0}, {39, "ReservedCommand39", 8, true, 0}, {40, "InsertGpuFence", 16, true, 0},
    {41, "WaitOnGpuFence", 16, true, 0}, {42, "GenerateMips", 8, false, 0}, {43, "IssuePluginEventAndData", 24, true, 0},
    {44, "IssuePluginCustomBlit", 48, true, 0}, {45, "IssuePluginCustomTextureUpdate", 16, true, 0},
    {46, "SetInvertCulling", 5, false, 0}, {47, "RequestAsyncReadbackBuffer", 24, true, 0},
    {48, "RequestAsyncReadbackTexture", 48, true, 0},
};

// Appends one command of the case; the variable kinds carry three elements. Returns the id offset.
size_t RenderingCommandBufferAppend(RenderCommandTestWriter& writer, const RenderingCommandBufferCase& c)
{
    // Has to match the factor 3 that the size test uses for its variable part; changing one
    // without the other breaks the expected ends.
    constexpr int kElements = 3;
    if (c.elementBytes == 0)
        return writer.Append(c.id);
    // Large enough for three of the largest elements, the 64-byte ones of SetGlobalMatrixArray.
    const uint8_t bytes[3 * 64] = {};
    // This kind has three ints before its data, which gives its fixed size of 4 + 12 = 16; the
    // array kinds have two. The element count comes last in both, and here an element is a single
    // byte, so three elements add 3 bytes.
    if (c.id == kRenderCommandSetComputeParam)
        return writer.AppendVariable(c.id, {0, 0, kElements}, bytes, kElements * c.elementBytes);
    return writer.AppendVariable(c.id, {0, kElements}, bytes, kElements * c.elementBytes);
}

TEST(RenderingCommandBuffer, EveryKindHasItsSizeAndStartsWhereItsArgumentsMayBegin)
{
    // A kind added to the engine without a row here fails at once instead of going untested.
    ASSERT_EQ(std::size(kRenderingCommandBufferCases), size_t(kRenderCommandCount));
    for (const RenderingCommandBufferCase& c : kRenderingCommandBufferCases)
    {
        // Names the failing kind in the output, since all kinds run through the same assertions.
        SCOPED_TRACE(c.name);
        const RenderCommandLayout* layout = GetRenderCommandLayout(c.id);
        ASSERT_NE(layout, nullptr);
        EXPECT_STREQ(layout->name, c.name);
        EXPECT_EQ(layout->pointerAligned, c.pointerAligned);
        const size_t variable = c.elementBytes * 3;
        // The id on an 8-byte boundary, then 4 bytes past one (after a 4-byte command).
        for (const size_t lead : {size_t(0), size_t(4)})
        {
            RenderingCommandBuffer buffer(kMemDefault, "layouts");
            RenderCommandTestWriter writer(buffer);
            // This command is only its 4-byte id, so the next id lands at offset 4, off the 8-byte
            // boundary.
            if (lead != 0)
                writer.Append(kRenderCommandDisableScissorRect);
            const size_t start = RenderingCommandBufferAppend(writer, c);
            ASSERT_EQ(start, lead);
            size_t arguments = start + 4;
            // Offset 8 is right for both leads: an id at 0 ends at 4 and leaves a 4-byte gap,
            // while an id at 4 ends exactly at 8 with none.
            if (c.pointerAligned)
                arguments = 8;
            // CopyCounterValue ends at 8 + 24 = 32 with either lead. SetGlobalVectorArray after a
            // lead of 4 ends at 4 + 12 + 3 * 16 = 64.
            const size_t expectedEnd = (c.pointerAligned ? arguments : start) + c.size + variable;
            EXPECT_EQ(buffer.GetStreamSize(), expectedEnd) << "lead " << lead;

            RenderCommandSpan span;
            // The reader must arrive at the same argument start and end as the writer, because the
            // stream stores neither a gap nor a length.
            ASSERT_EQ(ReadRenderCommandSpan(buffer.GetStreamData(), buffer.GetStreamSize(), start, span), kRenderCommandRead);
            EXPECT_EQ(span.id, c.id);
            EXPECT_EQ(span.arguments, arguments) << "lead " << lead;
            EXPECT_EQ(span.end, expectedEnd) << "lead " << lead;

            // One byte short: the command reaches past the stream's end.
            RenderCommandTestWriter(buffer).Truncate(buffer.GetStreamSize() - 1);
            // For kinds of size 4 the cut goes through the id itself, and the result is expected
            // to be the same.
            EXPECT_EQ(ReadRenderCommandSpan(buffer.GetStreamData(), buffer.GetStreamSize(), start, span), kRenderCommandTruncated);
        }
    }
}

TEST(RenderingCommandBuffer, CommandsStartOnFourByteBoundariesAndUnknownIdsAreNotRead)
{
    RenderingCommandBuffer buffer(kMemDefault, "starts");
    RenderCommandTestWriter writer(buffer);
    // Ends at offset 5, so the next command cannot follow directly: its id is moved up to 8.
    writer.Append(kRenderCommandSetInvertCulling, {1});
    const size_t second = writer.Append(kRenderCommandSetGlobalFloat, {7, 0.5f});
    EXPECT_EQ(second, 8u);

    RenderCommandSpan span;
    ASSERT_EQ(ReadRenderCommandSpan(buffer.GetStreamData(), buffer.GetStreamSize(), 0, span), kRenderCommandRead);
    // The end is that of the arguments and leaves out the 3 padding bytes.
    EXPECT_EQ(span.end, 5u);
    // Reading resumes at 5, not 8: the reader rounds up to the next 4-byte start itself, so a
    // caller can pass the previous end unchanged.
    ASSERT_EQ(ReadRenderCommandSpan(buffer.GetStreamData(), buffer.GetStreamSize(), span.end, span), kRenderCommandRead);
    EXPECT_EQ(span.id, uint32_t(kRenderCommandSetGlobalFloat));
    EXPECT_EQ(span.arguments, 12u);
    float value;
    // The float follows the 4-byte first argument, at 12 + 4 = 16; the command therefore ends at
    // 20.
    std::memcpy(&value, buffer.GetStreamData() + span.arguments + 4, 4);
    EXPECT_EQ(value, 0.5f);
    // Nothing is left at offset 20, which is reported as the regular end of the stream and kept
    // apart from a truncated command.
    EXPECT_EQ(ReadRenderCommandSpan(buffer.GetStreamData(), buffer.GetStreamSize(), span.end, span), kRenderCommandStreamEnd);

    // One past the last kind, as the ids run from 0 to 48.
    const uint32_t unknown = 49;
    writer.AppendBytes(&unknown, 4);
    // The id is still handed back on failure, so a caller can report which one it met.
    EXPECT_EQ(ReadRenderCommandSpan(buffer.GetStreamData(), buffer.GetStreamSize(), 20, span), kRenderCommandInvalidId);
    EXPECT_EQ(span.id, 49u);
    EXPECT_EQ(GetRenderCommandLayout(49), nullptr);

    // Element counts that reach past the end, or are negative, are refused before any element is read.
    for (const int count : {4, -1, 0x40000000})
    {
        // The stream holds 12 + 3 * 4 = 24 bytes, while a count of 4 needs 28. The count
        // 0x40000000 times 4 is 2^32, which wraps to 0 in 32 bits and would then seem to fit, so
        // the length has to be worked out in a wider type or checked by division.
        RenderingCommandBuffer arrays(kMemDefault, "arrays");
        const float elements[3] = {1.0f, 2.0f, 3.0f};
        RenderCommandTestWriter(arrays).AppendVariable(kRenderCommandSetGlobalFloatArray, {5, count}, elements, sizeof(elements));
        EXPECT_EQ(ReadRenderCommandSpan(arrays.GetStreamData(), arrays.GetStreamSize(), 0, span), kRenderCommandTruncated) << count;
    }
    // Three bytes of an id.
    RenderingCommandBuffer partial(kMemDefault, "partial");
    RenderCommandTestWriter(partial).AppendBytes(&unknown, 3);
    EXPECT_EQ(ReadRenderCommandSpan(partial.GetStreamData(), partial.GetStreamSize(), 0, span), kRenderCommandTruncated);
}

// Holds one sheet and one fence whose reference counts show from outside when a buffer takes or
// gives back its references, even after the buffer itself is gone.
class RenderingCommandBufferHolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture keeps this first reference, so a count of 1 in the tests means that no
        // buffer holds the sheet any more.
        m_Sheet = ZELKO_NEW(ShaderPropertySheet, kMemDefault)(kMemDefault);
        m_Fence = GpuFencePool::Acquire(&m_Pool);
    }
    void TearDown() override
    {
        GpuFencePool::Poll(&m_Pool);
        m_Sheet->Release();
    }
    // A buffer with one of everything the arrays hold and a draw command.
    RenderingCommandBuffer* MakeBuffer(const char* name)
    {
        // The caller owns the one reference a new buffer starts with and has to release it.
        RenderingCommandBuffer* buffer = ZELKO_NEW(RenderingCommandBuffer, kMemDefault)(kMemDefault, name);
        RenderCommandTestWriter writer(*buffer);
        // The returned index, not the instance id 11, is what the draw record and the draw command
        // refer to.
        const int material = writer.AddMaterial(11);
        writer.AddTexture(12);
        writer.AddRenderTexture(13);
        const int record = writer.AddDrawRecord(14, 15, material, 1);
        // Takes a reference of the buffer's own, raising the sheet's count from 1 to 2.
        writer.AddPropertySheet(m_Sheet);
        writer.AddFence(m_Fence);
        writer.AddManagedHandle();
        writer.Append(kRenderCommandDrawRenderer, {material, 0, -1, record});
        return buffer;
    }

    GpuFencePool m_Pool;
    ShaderPropertySheet* m_Sheet = nullptr;
    GpuFence* m_Fence = nullptr;
};

TEST_F(RenderingCommandBufferHolders, CopySharesSheetsAndFencesAndRunsOnTheGraphicsQueue)
{
    RenderingCommandBuffer* source = MakeBuffer("source");
    RenderCommandTestWriter(*source).SetQueueType(1);
    // Taken while the source already holds the fence, so once both buffers are gone the count is
    // one below this value.
    const int32_t fenceRefs = m_Fence->referenceCount.load();
    EXPECT_EQ(m_Sheet->GetRefCount(), 2);

    RenderingCommandBuffer* copy = ZELKO_NEW(RenderingCommandBuffer, kMemDefault)(*source, kMemDefault);
    EXPECT_EQ(copy->GetRefCount(), 1);
    // The queue type is not carried over: the source was set to 1, yet the copy goes to the
    // graphics queue.
    EXPECT_EQ(copy->GetQueueType(), RenderingCommandBuffer::kGraphicsQueue);
    EXPECT_EQ(source->GetQueueType(), 1);
    EXPECT_EQ(std::string(copy->GetName().c_str()), "source");
    ASSERT_EQ(copy->GetStreamSize(), source->GetStreamSize());
    EXPECT_NE(copy->GetStreamData(), source->GetStreamData());
    EXPECT_EQ(std::memcmp(copy->GetStreamData(), source->GetStreamData(), source->GetStreamSize()), 0);
    // Argument offsets are aligned relative to the stream's start, so they are aligned addresses
    // only if the copied block itself starts on a suitable boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy->GetStreamData()) % 64, 0u);
    ASSERT_EQ(copy->GetDrawRecords().size(), 1u);
    EXPECT_EQ(copy->GetDrawRecords()[0].mesh.GetInstanceID(), 15);
    EXPECT_EQ(copy->GetDrawRecords()[0].flags, 1);
    EXPECT_EQ(copy->GetMaterialRefs()[0].GetInstanceID(), 11);
    EXPECT_EQ(copy->GetTextureRefs()[0].GetInstanceID(), 12);
    EXPECT_EQ(copy->GetRenderTextureRefs()[0].GetInstanceID(), 13);
    EXPECT_EQ(copy->GetPropertySheets()[0], m_Sheet);
    EXPECT_EQ(copy->GetFences()[0], m_Fence);
    // Managed handles stay with the source alone, unlike sheets and fences, which both buffers
    // hold.
    EXPECT_EQ(copy->GetManagedHandleCount(), 0u);
    EXPECT_EQ(source->GetManagedHandleCount(), 1u);
    // Fixture, source and copy hold one reference each.
    EXPECT_EQ(m_Sheet->GetRefCount(), 3);
    EXPECT_EQ(m_Fence->referenceCount.load(), fenceRefs + 1);

    // Clear gives back what the buffer held and keeps it alive.
    source->Clear();
    EXPECT_EQ(source->GetStreamSize(), 0u);
    EXPECT_TRUE(source->GetDrawRecords().empty());
    EXPECT_TRUE(source->GetMaterialRefs().empty());
    EXPECT_TRUE(source->GetTextureRefs().empty());
    EXPECT_TRUE(source->GetRenderTextureRefs().empty());
    EXPECT_TRUE(source->GetPropertySheets().empty());
    EXPECT_TRUE(source->GetFences().empty());
    EXPECT_EQ(source->GetManagedHandleCount(), 0u);
    EXPECT_EQ(source->GetRefCount(), 1);
    EXPECT_EQ(m_Sheet->GetRefCount(), 2);
    EXPECT_EQ(m_Fence->referenceCount.load(), fenceRefs);

    // The cleared source has nothing left to give back, so the counts below drop through the
    // copy's release.
    source->Release();
    copy->Release();
    EXPECT_EQ(m_Sheet->GetRefCount(), 1);
    EXPECT_EQ(m_Fence->referenceCount.load(), fenceRefs - 1);
}

TEST_F(RenderingCommandBufferHolders, EventListsHoldReferencesAndTheLastReleaseDestroys)
{
    // Valid events are 0 to 24; the calls below try both ends and the first value outside each.
    CommandBufferEventArray camera(25);
    CommandBufferEventArray other(25);
    RenderingCommandBuffer* buffer = MakeBuffer("shared");
    EXPECT_TRUE(camera.AddCommandBuffer(3, buffer, 0x5u));
    // The same buffer under a second event is a separate entry with its own reference.
    EXPECT_TRUE(camera.AddCommandBuffer(24, buffer));
    EXPECT_TRUE(other.AddCommandBuffer(0, buffer));
    EXPECT_FALSE(camera.AddCommandBuffer(25, buffer));
    EXPECT_FALSE(camera.AddCommandBuffer(-1, buffer));
    EXPECT_FALSE(camera.AddCommandBuffer(1, nullptr));
    buffer->Release();
    // One from creation plus three successful adds, minus the release above. The refused adds must
    // not have taken a reference. From here on the pointer is valid only while a list holds the
    // buffer.
    EXPECT_EQ(buffer->GetRefCount(), 3);
    EXPECT_EQ(camera.GetCommandBufferCount(), 2);
    EXPECT_EQ(camera.GetMasks(3)[0], 0x5u);

    camera.RemoveCommandBuffers(3);
    EXPECT_EQ(camera.GetCommandBufferCount(), 1);
    // Masks are kept beside the buffers of an event and have to be removed with them, or later
    // entries would pair with the wrong mask.
    EXPECT_TRUE(camera.GetMasks(3).empty());
    camera.RemoveAllCommandBuffers();
    EXPECT_EQ(camera.GetCommandBufferCount(), 0);
    // The other list still holds it: the buffer and its sheet reference live on.
    EXPECT_EQ(buffer->GetRefCount(), 1);
    EXPECT_EQ(m_Sheet->GetRefCount(), 2);
    other.RemoveCommandBuffers(0);
    // The buffer is destroyed by now and must not be touched, so its end is read from the sheet's
    // count, back at the fixture's one.
    EXPECT_EQ(m_Sheet->GetRefCount(), 1);

    // Out-of-range events are left alone.
    other.RemoveCommandBuffers(25);
    other.RemoveCommandBuffers(-1);
    const CommandBufferEventArray none(0);
    EXPECT_EQ(none.GetCommandBufferCount(), 0);
    // A negative event count gives an empty list.
    EXPECT_EQ(CommandBufferEventArray(-3).GetEventCount(), 0);
}

TEST_F(RenderingCommandBufferHolders, ACopiedLightRecordHoldsCopiesOfItsBuffers)
{
    SharedLightData* light = ZELKO_NEW(SharedLightData, kMemDefault)(kMemDefault);
    RenderingCommandBuffer* buffer = MakeBuffer("shadows");
    RenderCommandTestWriter(*buffer).SetQueueType(0);
    light->commandBuffers.AddCommandBuffer(2, buffer, 0x3u);
    // The light's list is now the only holder, so the pointer may be used below only until the
    // light is released.
    buffer->Release();
    EXPECT_EQ(light->commandBuffers.GetEventCount(), kLightEventCount);

    SharedLightData* copy = ZELKO_NEW(SharedLightData, kMemDefault)(kMemDefault, *light);
    ASSERT_EQ(copy->commandBuffers.GetCommandBufferCount(), 1);
    const RenderingCommandBuffer* copied = copy->commandBuffers.GetCommandBuffers(2)[0];
    // Copying a light duplicates its buffers instead of sharing them, so changing one light's
    // buffer leaves the other's as it was. The sheets inside are still shared.
    EXPECT_NE(copied, buffer);
    EXPECT_EQ(copied->GetRefCount(), 1);
    EXPECT_EQ(copied->GetQueueType(), RenderingCommandBuffer::kGraphicsQueue);
    EXPECT_EQ(copied->GetStreamSize(), buffer->GetStreamSize());
    EXPECT_EQ(copy->commandBuffers.GetMasks(2)[0], 0x3u);
    // Fixture, original buffer and copied buffer.
    EXPECT_EQ(m_Sheet->GetRefCount(), 3);

    // Destroying the light releases its list and with it the original buffer, while the copy keeps
    // its own reference to the sheet.
    light->Release();
    EXPECT_EQ(m_Sheet->GetRefCount(), 2);
    copy->Release();
    EXPECT_EQ(m_Sheet->GetRefCount(), 1);
}
} // namespace
