// The draw path of the Metal device: state setters that only mark what changed, one resolution of
// pipeline, depth-stencil and raster state per draw, per-stage buffer tables sent in as few binds
// as they allow, and the draw calls with their statistics.
#include <algorithm>
#include "Runtime/GfxDevice/DrawTrace.h"
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetalBase.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/Metal/VertexDeclarationCacheMetal.h"
#include "Runtime/GfxDevice/Metal/VertexDeclarationMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace metalsw;

namespace
{
MTLPrimitiveType PrimitiveOf(int topology)
{
    // Topologies 0 and 2, and numbers not listed, come out as a plain triangle list.
    switch (topology)
    {
        case 1: return MTLPrimitiveTypeTriangleStrip;
        case 3: return MTLPrimitiveTypeLine;
        case 4: return MTLPrimitiveTypeLineStrip;
        case 5: return MTLPrimitiveTypePoint;
        default: return MTLPrimitiveTypeTriangle;
    }
}

// Primitives of n indices or vertices; the strips' counts never go below 0.
int64_t PrimitiveCount(int topology, uint32_t n)
{
    // Case 2 counts two triangles for each complete group of four: n = 10 gives 10 / 2 = 5, and
    // clearing the low bit leaves 4. An unknown topology counts as 0 here, although PrimitiveOf
    // still maps it to triangles.
    switch (topology)
    {
        case 0: return n / 3;
        case 1: return n >= 2 ? int64_t(n) - 2 : 0;
        case 2: return (n / 2) & ~uint32_t(1);
        case 3: return n / 2;
        case 4: return n >= 1 ? int64_t(n) - 1 : 0;
        case 5: return n;
        default: return 0;
    }
}

// `same` is true when the two face flips cancel out, and then engine value 1 culls front faces and
// 2 culls back faces. With one flip active the two swap, and every other value culls nothing.
MTLCullMode CullModeOf(int engineCull, bool same)
{
    if (engineCull == 1)
        return same ? MTLCullModeFront : MTLCullModeBack;
    if (engineCull == 2)
        return same ? MTLCullModeBack : MTLCullModeFront;
    return MTLCullModeNone;
}

BufferMetal* AsBufferMetal(GfxBuffer* buffer)
{
    // The cast is unchecked, so each buffer passed in must really be a BufferMetal. A null pointer
    // stays null, and the callers test for that.
    return static_cast<BufferMetal*>(buffer);
}

uint32_t IndexStrideOf(GfxBuffer* buffer)
{
    // Only a stride of exactly 4 selects 32-bit indices. A null buffer or any other stride is
    // treated as 16-bit.
    return buffer != nullptr && buffer->desc.stride == 4 ? 4 : 2;
}

// The counts an indirect draw reads on the CPU: false (logged) when they do not lie in the buffer.
bool ReadIndirectArguments(BufferMetal* buffer, uint32_t offset, bool indexed, uint32_t words[3])
{
    const uint8_t* bytes = buffer->DataBytesAt(offset, indexed ? 16 : 12);
    if (bytes == nullptr)
    {
        ErrorString(Format("Metal: indirect draw arguments at offset %u leave their buffer of %llu bytes; nothing is drawn", offset,
                           (unsigned long long)buffer->desc.size).c_str());
        return false;
    }
    // Three words are taken in both cases: the count, the instance count and, for the non-indexed
    // draw, the first vertex. The range test above asks for at least these 12 bytes, so the copy
    // stays inside the buffer.
    memcpy(words, bytes, 12);
    return true;
}
}

// ---- State setters ----

void GfxDeviceMetalBase::SetRasterState(const DeviceRasterState* state)
{
    // States are compared by pointer, so a state object edited in place behind the same pointer is
    // not sent again. The flag is only raised here; ApplyDrawState clears it once the values have
    // gone to the encoder.
    if (state != m_Raster)
        m_RasterDirty = 1;
    m_Raster = state;
}

void GfxDeviceMetalBase::SetDepthState(const DeviceDepthState* state)
{
    if (state != m_Depth)
        m_DepthStencilDirty = 1;
    m_Depth = state;
}

void GfxDeviceMetalBase::SetUserBackfaceMode(bool enable)
{
    if (uint8_t(enable ? 1 : 0) == m_State.userBackfaceFlip)
        return;
    m_State.userBackfaceFlip = enable ? 1 : 0;
    m_State.stateChanged = 1;
    // The flip takes part in the choice of cull mode and in the depth-stencil key, so both have to
    // be resolved again.
    m_RasterDirty = m_DepthStencilDirty = 1;
}

void GfxDeviceMetalBase::SetForceCullMode(int cullMode)
{
    if (cullMode == m_State.forceCullMode)
        return;
    // The value -1 means no override; ApplyDrawState then uses the cull mode of the raster state.
    m_State.forceCullMode = cullMode;
    m_State.stateChanged = 1;
    m_RasterDirty = 1;
}

void GfxDeviceMetalBase::SetWireframe(bool enable)
{
    if (enable != m_FillLines)
        m_RasterDirty = 1;
    m_FillLines = enable;
}

void GfxDeviceMetalBase::SetInvertFrontFace(bool enable)
{
    if (enable == m_FrontFaceInverted)
        return;
    m_FrontFaceInverted = enable;
    // This flag is combined with the user backface flip for culling and for the depth-stencil key,
    // so a change to either one makes both states stale.
    m_RasterDirty = m_DepthStencilDirty = 1;
}

void GfxDeviceMetalBase::SetGlobalDepthBias(float bias, float slopeBias)
{
    // There is no compare here, so each call marks the raster state. The global values are added
    // to the state's own bias at the next draw.
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    m_State.stateChanged = 1;
    m_RasterDirty = 1;
}

void GfxDeviceMetalBase::SetInvertProjectionMatrix(bool enable)
{
    if (uint8_t(enable ? 1 : 0) == m_State.invertProjection)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    // The projection flag decides the front-face winding in the raster part and is also a field of
    // the depth-stencil key.
    m_RasterDirty = m_DepthStencilDirty = 1;
}

void GfxDeviceMetalBase::ApplyViewport(const GfxDisplayRect& rect)
{
    if (m_RenderEncoder != nullptr)
        m_RenderEncoder->setViewport(MTLViewport{double(rect.x), double(rect.y), double(rect.width), double(rect.height), 0.0, 1.0});
}

void GfxDeviceMetalBase::ApplyScissorRect(const GfxDisplayRect& rect)
{
    // The Metal rectangle is unsigned, so a negative number has to become 0 first: -5 would
    // otherwise convert to an enormous value.
    if (m_RenderEncoder != nullptr)
        m_RenderEncoder->setScissorRect(MTLScissorRect{NSUInteger(std::max(rect.x, 0)), NSUInteger(std::max(rect.y, 0)),
                                                       NSUInteger(std::max(rect.width, 0)), NSUInteger(std::max(rect.height, 0))});
}

// ---- Buffer tables ----

void GfxDeviceMetalBase::DirtyRange::Mark(int index)
{
    // Two ranges are kept: the pending one covers what changed since the last flush, the other
    // everything marked since the table was last cleared. A negative first index means empty.
    // Marking 3 and then 7 gives 3 to 7, so the slots between them are sent too.
    pendingFirst = pendingFirst < 0 ? index : std::min(pendingFirst, index);
    pendingLast = std::max(pendingLast, index);
    allFirst = allFirst < 0 ? index : std::min(allFirst, index);
    allLast = std::max(allLast, index);
}

void GfxDeviceMetalBase::ForgetBufferBindings()
{
    for (int s = 0; s < 3; ++s)
    {
        for (int i = 0; i < 31; ++i)
        {
            Release(m_Buffers[s][i]);
            m_Buffers[s][i] = nullptr;
            m_BufferOffsets[s][i] = 0;
        }
        // The ranges are reset together with the slots, because a range left behind would make the
        // next flush send slots that are now null.
        m_BufferDirty[s].Clear();
        m_OffsetDirty[s].Clear();
    }
}

void GfxDeviceMetalBase::SetBuffer(int stage, int index, MTLBuffer* buffer, uint64_t offset, bool flushNow)
{
    // Stage 0 is compute, 1 vertex and 2 fragment, each with the 31 buffer slots Metal offers.
    // Anything outside is ignored without a message.
    if (stage < 0 || stage > 2 || index < 0 || index >= 31)
        return;
    // A new buffer marks both ranges, so the offset range always covers the buffer range.
    // FlushBuffers depends on this: it takes the slots to send from the offset range alone.
    if (buffer != m_Buffers[stage][index])
    {
        Assign(m_Buffers[stage][index], buffer);
        m_BufferDirty[stage].Mark(index);
        m_BufferOffsets[stage][index] = offset;
        m_OffsetDirty[stage].Mark(index);
        if (flushNow)
            FlushBuffers(stage, stage, false);
    }
    else if (offset != m_BufferOffsets[stage][index])
    {
        m_BufferOffsets[stage][index] = offset;
        m_OffsetDirty[stage].Mark(index);
        // With no buffer change waiting, a moved offset goes out at once, which keeps it a single
        // slot and lets the cheap offset-only call be used. If a buffer change is waiting, the
        // offset joins that later flush.
        if (flushNow || m_BufferDirty[stage].pendingFirst < 0)
            FlushBuffers(stage, stage, false);
    }
    else if (flushNow)
        FlushBuffers(stage, stage, false);
}

void GfxDeviceMetalBase::FlushBuffers(int firstStage, int lastStage, bool rebindAll)
{
    const bool offsetOnly = GraphicsCaps::Instance().metalHasSetVertexBufferOffset;
    for (int s = firstStage; s <= lastStage && s <= 2; ++s)
    {
        const DirtyRange& range = m_OffsetDirty[s];
        // A rebind sends every slot marked since the last clear, as a fresh encoder starts with
        // empty argument tables. A normal flush sends just the pending slots.
        const int first = rebindAll ? range.allFirst : range.pendingFirst;
        const int last = rebindAll ? range.allLast : range.pendingLast;
        if (first < 0 || last < first)
            continue;
        // Stage 0 goes to the compute encoder, the others to the vertex and fragment functions.
        MTLComputeCommandEncoder* compute = s == 0 ? GetComputeEncoder() : nullptr;
        MTLRenderCommandEncoder* render = s != 0 ? m_RenderEncoder : nullptr;
        // Without an encoder the stage is skipped before its pending ranges are cleared, so the
        // changes wait for the next flush that has one.
        if (compute == nullptr && render == nullptr)
            continue;
        // Metal's offset-only calls need a buffer already bound at that slot. They are therefore
        // ruled out while a buffer change is pending and on a rebind, where the encoder may have
        // nothing bound.
        if (first == last && m_BufferDirty[s].pendingFirst < 0 && !rebindAll && offsetOnly)
        {
            const NSUInteger offset = m_BufferOffsets[s][first];
            if (compute != nullptr)
                compute->setBufferOffset(offset, NSUInteger(first));
            else if (s == 1)
                render->setVertexBufferOffset(offset, NSUInteger(first));
            else
                render->setFragmentBufferOffset(offset, NSUInteger(first));
        }
        else if (first == last)
        {
            MTLBuffer* buffer = m_Buffers[s][first];
            const NSUInteger offset = m_BufferOffsets[s][first];
            if (compute != nullptr)
                compute->setBuffer(buffer, offset, NSUInteger(first));
            else if (s == 1)
                render->setVertexBuffer(buffer, offset, NSUInteger(first));
            else
                render->setFragmentBuffer(buffer, offset, NSUInteger(first));
        }
        else
        {
            // The whole span goes out in one call, unchanged slots included. With slots 2 and 5
            // marked, first is 2 and count is 4, and slots 2 to 5 are bound from the table. The
            // offsets are indexed by slot number, so the array needs all 31 entries.
            NSUInteger offsets[31];
            for (int i = first; i <= last; ++i)
                offsets[i] = NSUInteger(m_BufferOffsets[s][i]);
            const NSUInteger count = NSUInteger(last - first + 1);
            if (compute != nullptr)
                compute->setBuffers(&m_Buffers[s][first], &offsets[first], NSUInteger(first), count);
            else if (s == 1)
                render->setVertexBuffers(&m_Buffers[s][first], &offsets[first], NSUInteger(first), count);
            else
                render->setFragmentBuffers(&m_Buffers[s][first], &offsets[first], NSUInteger(first), count);
        }
        // Only the pending part is dropped; the wider range must stay for a later rebind of
        // everything.
        m_BufferDirty[s].ClearPending();
        m_OffsetDirty[s].ClearPending();
    }
}

namespace
{
void BindConstantBuffer(void* context, int stage, int index, MTLBuffer* buffer, uint64_t offset)
{
    // The flush flag is false so that several constant buffers can gather into one bind. The
    // caller has to run FlushBuffers before it draws.
    static_cast<GfxDeviceMetalBase*>(context)->SetBuffer(stage, index, buffer, offset, false);
}
}

// ---- Per draw ----

void GfxDeviceMetalBase::BeforeDrawCall()
{
    // The product is computed only when something marked it stale, so a run of draws with the same
    // matrices pays for it once.
    if (m_State.worldViewDirty != 0)
    {
        MultiplyMatrices4x4(m_State.builtins.matrices[kShaderMatView], m_State.world, m_State.worldView);
        m_State.worldViewDirty = 0;
    }
    // The encoder has to exist before the buffers below are set, because SetBuffer may flush an
    // offset change straight away.
    EnsureRenderEncoder();
    // The built-in matrices: the compare before each write keeps the unchanged ones free.
    const Matrix4x4f inverseWorld = Matrix4x4f::InverseAffineOrIdentity(m_State.world);
    // The order must match m_BuiltinMatrices: entry j of that table holds the slots for matrix j
    // here. Swapping two lines would write the wrong matrix into the shader's constants without an
    // error.
    const Matrix4x4f* matrices[6] = {&m_State.world,
                                     &inverseWorld,
                                     &m_State.builtins.matrices[kShaderMatView],
                                     &m_State.builtins.matrices[kShaderMatInvView],
                                     &m_State.builtins.matrices[kShaderMatProj],
                                     &m_State.builtins.matrices[kShaderMatViewProj]};
    for (int j = 0; j < 6; ++j)
    {
        const BuiltinMatrixBinding& binding = m_BuiltinMatrices[j];
        // The loop ends once no higher bits remain. A mask of binary 101 visits stages 0, 1 and 2,
        // writes for 0 and 2, and stops at 3.
        for (int s = 0; binding.stageMask >> s != 0; ++s)
            if ((binding.stageMask & (1u << s)) != 0 && binding.slots[s] != nullptr)
                m_ConstantBufferSet.Write(binding.bufferIndices[s], uint32_t(binding.slots[s]->index), matrices[j]->GetPtr(), 64);
    }
    PrepareStereoDraw();
    // Constant writes have to be finished by this point, the stereo ones included, because this
    // step puts the changed buffers into the tables. The flush at the end then sends the vertex
    // and fragment tables to the encoder.
    m_ConstantBufferSet.BindChanged(&BindConstantBuffer, this);
    // Random-write buffers go into the fragment table after the constant buffers, so where both
    // use one slot the random-write buffer is the one bound.
    if (m_RandomWriteHighest >= 0)
        BindRandomWriteTargets();
    FlushBuffers(1, 2, false);
}

// ---- Random-write targets ----

namespace
{
bool RandomWriteIndexFits(int index)
{
    if (index >= 0 && index < 8)
        return true;
    // Scripts pass the index: a negative one, or one past the table, would index outside it.
    ErrorString("Random write target index out of bounds");
    return false;
}
}

void GfxDeviceMetalBase::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (!RandomWriteIndexFits(index))
        return;
    // The highest index only grows until ClearRandomWriteTargets resets it, and it bounds the loop
    // in BindRandomWriteTargets. Slots below it may be empty.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, int32_t(index));
    m_RandomWriteTextures[index] = uint32_t(texture);
    // A slot holds either a texture or a buffer. The other kind is zeroed, as
    // BindRandomWriteTargets looks at the texture first and would otherwise bind the old one.
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceMetalBase::SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer)
{
    if (!RandomWriteIndexFits(index))
        return;
    // Id 0 marks an empty slot, so a buffer with that id could not be told apart from no buffer. A
    // null buffer is accepted and empties the slot.
    if (buffer != nullptr && buffer->desc.id == 0)
    {
        ErrorString("Metal: a random-write buffer needs a compute-buffer id; the target is refused");
        return;
    }
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, int32_t(index));
    // The id is stored instead of the pointer and looked up again at each bind. A buffer that can
    // no longer be found is then skipped, and no stale pointer is used.
    m_RandomWriteBuffers[index] = buffer != nullptr ? buffer->desc.id : 0;
    m_RandomWriteTextures[index] = 0;
}

void GfxDeviceMetalBase::ClearRandomWriteTargets()
{
    for (int i = 0; i < 8; ++i)
        m_RandomWriteTextures[i] = m_RandomWriteBuffers[i] = 0;
    // With -1 BeforeDrawCall skips the random-write step altogether.
    m_RandomWriteHighest = -1;
}

void GfxDeviceMetalBase::BindRandomWriteTargets()
{
    bool textures = false;
    for (int i = 0; i <= m_RandomWriteHighest && i < 8; ++i)
    {
        // SetTexture stands on the left of the `||` so that it runs for every slot. The other way
        // round, the first true result would short-circuit the calls for the textures after it.
        if (m_RandomWriteTextures[i] != 0)
            textures = m_TextureBindings.SetTexture(kShaderFragment, i, -1, TextureID(m_RandomWriteTextures[i])) || textures;
        else if (BufferMetal* buffer = m_RandomWriteBuffers[i] != 0 ? FindComputeBuffer(m_RandomWriteBuffers[i]) : nullptr)
        {
            // The bound offset is where the allocation starts plus where the data starts within
            // it: 4096 and 16 give 4112. Nothing is flushed here, as BeforeDrawCall flushes the
            // fragment table right after.
            SetBuffer(2, i, buffer->GetNativeBuffer(), uint64_t(buffer->GetAllocation().offset) + buffer->GetDataOffset(), false);
            // The buffer remembers the current command buffer as its last writer, because the
            // fragment shader may change its content in this draw.
            buffer->SetLastContentWriter(m_CommandBuffer);
        }
    }
    if (textures && m_RenderEncoder != nullptr)
        m_TextureBindings.FlushBindings(kShaderFragment, kShaderFragment, m_RenderEncoder, false);
}

// ---- Stereo constants ----

namespace
{
// Whether bytes at the offset fit a stereo image; a refusal says so.
bool FitsStereoImage(int bufferIndex, int byteOffset, int size)
{
    // The sum is made in 64 bits: an offset near the largest int plus 64 would overflow a 32-bit
    // one and could pass the test.
    if (bufferIndex >= 0 && bufferIndex < 2 && byteOffset >= 0 && size >= 0 && int64_t(byteOffset) + size <= kStereoImageBytes)
        return true;
    ErrorString(Format("Metal: a stereo constant write of %d bytes at %d into buffer %d is refused", size, byteOffset, bufferIndex).c_str());
    return false;
}
}

void GfxDeviceMetalBase::CreateStereoConstantBuffer(int bufferIndex, int, int size, const void* data)
{
    // Without initial data the image keeps its present content. This only fills the CPU copy;
    // SetActiveEye carries it into the constant buffers.
    if (data != nullptr && FitsStereoImage(bufferIndex, 0, size))
        memcpy(m_StereoImages[bufferIndex], data, size_t(size));
}

void GfxDeviceMetalBase::UploadStereoConstantBuffer(int bufferIndex, const void* data)
{
    if (data != nullptr && FitsStereoImage(bufferIndex, 0, kStereoImageBytes))
        memcpy(m_StereoImages[bufferIndex], data, size_t(kStereoImageBytes));
}

void GfxDeviceMetalBase::UploadStereoMatrix(int bufferIndex, int byteOffset, const float* matrix)
{
    // A matrix is 16 floats, 64 bytes. The offset counts bytes, hence the cast to a byte pointer
    // before the addition.
    if (matrix != nullptr && FitsStereoImage(bufferIndex, byteOffset, 64))
        memcpy(reinterpret_cast<uint8_t*>(m_StereoImages[bufferIndex]) + byteOffset, matrix, 64);
}

void GfxDeviceMetalBase::UploadStereoVector(int bufferIndex, int byteOffset, const float* vector)
{
    // Four floats, 16 bytes, under the same bounds rule as the matrices.
    if (vector != nullptr && FitsStereoImage(bufferIndex, byteOffset, 16))
        memcpy(reinterpret_cast<uint8_t*>(m_StereoImages[bufferIndex]) + byteOffset, vector, 16);
}

void GfxDeviceMetalBase::SetActiveEye(int eye, bool switching)
{
    const int eyeIndex = m_ConstantBufferSet.GetStereoEyeIndexIndex();
    if (eyeIndex >= 0)
    {
        // Eye 1 writes index 1; eye 0 and the both-eyes value 2 write 0. The other three integers
        // fill the entry up to 16 bytes.
        const int32_t value[4] = {eye == 1 ? 1 : 0, 0, 0, 0};
        m_ConstantBufferSet.Write(eyeIndex, 0, value, sizeof(value));
    }
    const int globals = m_ConstantBufferSet.GetStereoGlobalsIndex();
    // On a switch between eyes within one draw only the eye index changes. The image already holds
    // the values of both eyes, so the copy is left out.
    if (!switching && globals >= 0)
    {
        // Both eyes read the shared image; one eye the per-eye one, which holds either eye's
        // values at its own offsets. Copied in 64-byte pieces, so an unchanged image costs only
        // the compares.
        const uint8_t* image = reinterpret_cast<const uint8_t*>(m_StereoImages[eye == 2 ? 0 : 1]);
        // Each step reads a full 64 bytes, so the image size has to be a multiple of 64 or the
        // last piece would read past its end.
        for (uint32_t offset = 0; offset < uint32_t(kStereoImageBytes); offset += 64)
            m_ConstantBufferSet.Write(globals, offset, image + offset, 64);
    }
    // This updates the buffer tables and does not promise a flush, which is why the draws that
    // switch eyes call FlushBuffers before the second pass.
    m_ConstantBufferSet.BindChanged(&BindConstantBuffer, this);
}

void GfxDeviceMetalBase::SetDrawCallInfo(uint32_t baseInstance, uint32_t instanceCount)
{
    const int entry = m_ConstantBufferSet.GetDrawCallInfoIndex();
    // A negative index means no such constant buffer is in the set, and there is nothing to write.
    if (entry < 0)
        return;
    // A count of 0 stands for a draw without instancing and is written as 1. SubmitDrawRanges
    // passes the count before it is doubled for stereo, so shaders read the number of instances
    // per eye.
    const uint32_t info[4] = {baseInstance, std::max<uint32_t>(instanceCount, 1), 0, 0};
    m_ConstantBufferSet.Write(entry, 0, info, 16);
    m_ConstantBufferSet.BindChanged(&BindConstantBuffer, this);
}

// Returns false when nothing can be drawn: no Metal vertex program, no pipeline or no encoder.
// Callers must then skip the draw. On true the encoder exists and the key tells the caller where
// the vertex streams are bound and whether the draw is tessellated.
bool GfxDeviceMetalBase::ApplyDrawState(VertexDeclaration* declaration, const VertexStreamSource* streams, int streamCount, bool callBeforeDraw,
                                        metal::PipeKey& key)
{
    const RenderSurfaceMetal* depthSurface = static_cast<const RenderSurfaceMetal*>(m_Targets.depth);
    // A depth surface with flag 0x40 is treated like a missing one, so neither its depth nor its
    // stencil texture counts.
    const bool noDepthBuffer = depthSurface == nullptr || (depthSurface->creationFlags & 0x40u) != 0;
    const bool hasDepth = !noDepthBuffer && depthSurface->texture != nullptr;
    const bool hasStencil = !noDepthBuffer && depthSurface->stencilTexture != nullptr;

    // The casts give null for an empty slot or a program of another kind. A null vertex program
    // ends the draw further down, while a null fragment program is allowed into the key.
    GpuProgramMetal* vertex = dynamic_cast<GpuProgramMetal*>(m_Programs[kShaderVertex]);
    GpuProgramMetal* fragment = dynamic_cast<GpuProgramMetal*>(m_Programs[kShaderFragment]);
    key = metal::PipeKey();
    key.vertexProgram = vertex;
    key.fragmentProgram = fragment;
    key.vertexDeclaration = static_cast<const VertexDeclarationMetal*>(declaration);
    key.blend = m_Blend;
    // Both remaps share one 64-bit field, output in the high half and input in the low: output 1
    // and input 2 give 0x0000000100000002.
    key.fragmentRemap = (uint64_t(m_OutputRemap) << 32) | m_InputRemap;
    key.formatIndex = m_RenderPassFormatIndex;
    // The streams follow the vertex program's own buffers.
    uint16_t ownBuffers = 0;
    if (m_Params[kShaderVertex] != nullptr)
        for (const ConstantBufferParam& cb : m_Params[kShaderVertex]->GetConstantBuffers())
            ownBuffers = std::max<uint16_t>(ownBuffers, uint16_t(cb.bindIndex + 1));
    // The first stream slot is one past the highest constant buffer. With constant buffers at 0, 1
    // and 3 the streams begin at 4, and slot 2 stays unused.
    key.firstVertexBuffer = ownBuffers;
    // 0xFF marks a stream that is not there. Real strides are capped at 0xFE so that none can be
    // mistaken for it: 300 is stored as 254.
    for (int s = 0; s < 4; ++s)
        key.strides[s] = s < streamCount && streams != nullptr ? uint8_t(std::min<uint32_t>(streams[s].stride, 0xFE)) : 0xFF;
    if (GraphicsCaps::Instance().metalHasTessellation && vertex != nullptr)
        if (MTLFunction* function = vertex->GetFunction(GpuProgramMetal::kNoRemap))
            key.tessellated = function->patchType() != MTLPatchTypeNone ? 1 : 0;
    if (vertex == nullptr)
        return false;
    // The pipeline is resolved before BeforeDrawCall, so a draw that has none stops before any
    // constants are written or buffers bound for it.
    MTLRenderPipelineState* pipeline = vertex->GetPipeline(key, m_RenderPassFormats);
    if (pipeline == nullptr)
        return false;
    if (callBeforeDraw)
        BeforeDrawCall();
    MTLRenderCommandEncoder* encoder = EnsureRenderEncoder();
    if (encoder == nullptr)
        return false;
    // An encoder keeps its pipeline between draws, so setting the same one again is skipped. The
    // remembered pointer is valid for the current encoder only and has to be forgotten when a new
    // one starts.
    if (pipeline != m_LastPipeline)
    {
        encoder->setRenderPipelineState(pipeline);
        m_LastPipeline = pipeline;
        ++m_PipelineSets;
    }
    // Two flips cancel each other, so faces count as reversed only when exactly one of them is on.
    const bool facesReversed = (m_State.userBackfaceFlip != 0) != m_FrontFaceInverted;
    // The key also depends on whether the target has depth and stencil, so a change of target has
    // to raise this flag as well.
    if (m_DepthStencilDirty != 0)
    {
        m_DepthStencilDirty = 0;
        MetalDepthStencilKey dsKey;
        dsKey.depth = m_Depth;
        dsKey.stencil = m_Stencil;
        dsKey.projectionInverted = m_State.invertProjection;
        dsKey.facesReversed = facesReversed ? 1 : 0;
        dsKey.hasDepth = hasDepth ? 1 : 0;
        dsKey.hasStencil = hasStencil ? 1 : 0;
        if (hasDepth && m_Depth != nullptr)
            encoder->setDepthStencilState(GetDepthStencilState(dsKey));
        // Metal keeps the reference value apart from the depth-stencil object. It is therefore not
        // part of the key, and a new value does not need another object.
        encoder->setStencilReferenceValue(uint32_t(m_StencilRef));
    }
    // Without a raster state the flag stays raised, so the first draw that has one still sends
    // everything.
    if (m_Raster != nullptr && m_RasterDirty != 0)
    {
        m_RasterDirty = 0;
        const GfxRasterState& raster = m_Raster->sourceState;
        const int cull = m_State.forceCullMode != -1 ? m_State.forceCullMode : raster.cullMode;
        // Equal flips, both on or both off, leave the cull mode as asked. With cull mode 2 and
        // only the user flip on, front faces are culled instead of back faces.
        encoder->setCullMode(CullModeOf(cull, m_FrontFaceInverted == (m_State.userBackfaceFlip != 0)));
        // An inverted projection mirrors the image vertically, which reverses the winding of each
        // triangle. The front winding is switched to match it.
        encoder->setFrontFacingWinding(m_State.invertProjection != 0 ? MTLWindingCounterClockwise : MTLWindingClockwise);
        // The state's bias and the global one are added and then negated: 1 and 0.5 reach Metal as
        // -1.5. The clamp of 0 leaves the bias unlimited.
        encoder->setDepthBias(-(float(raster.depthBias) + m_State.globalDepthBias), -(raster.slopeScaledDepthBias + m_State.globalSlopeDepthBias), 0.0f);
        // The method is looked up at run time because not every system's encoder has it, and
        // calling one that is absent would raise an exception.
        if (ProtocolDeclaresMethod("MTLRenderCommandEncoder", "setDepthClipMode:"))
            encoder->setDepthClipMode(raster.depthClip == 0 ? MTLDepthClipModeClamp : MTLDepthClipModeClip);
        encoder->setTriangleFillMode(m_FillLines ? MTLTriangleFillModeLines : MTLTriangleFillModeFill);
    }
    return true;
}

// Each encoded draw adds a draw call, but only the first range of a group adds a batch. Two
// instances of a triangle list with 36 indices and 24 vertices add 24 primitives and 48 vertices.
// The instance count is widened first so the products do not overflow 32 bits.
void GfxDeviceMetalBase::CountDraw(int topology, uint32_t count, uint32_t vertices, uint32_t instances, bool firstRange)
{
    ++m_Stats.drawCalls;
    if (firstRange)
        ++m_Stats.batches;
    const int64_t primitives = int64_t(instances) * PrimitiveCount(topology, count);
    m_Stats.primitives += primitives;
    m_Stats.primitives2 += primitives;
    m_Stats.vertices += int64_t(instances) * vertices;
}

void GfxDeviceMetalBase::SubmitDrawRanges(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                                          int rangeCount, const metal::PipeKey& key, int instanceShift)
{
    // Tessellated draws are handed over whole, with all their ranges, and none of the binding or
    // counting below runs for them.
    if (key.tessellated != 0)
    {
        DrawTessellated(indexBuffer, streams, streamCount, ranges, rangeCount, key, instanceShift);
        return;
    }
    MTLRenderCommandEncoder* encoder = m_RenderEncoder;
    BufferMetal* indices = AsBufferMetal(indexBuffer);
    MTLBuffer* indexNative = indices != nullptr ? indices->GetNativeBuffer() : nullptr;
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        SetDrawCallInfo(range.baseInstance, range.instanceCount);
        // The base vertex is applied through the stream offset, not the draw call: base vertex 100
        // with a stride of 32 moves the stream 3200 bytes. Streams are set again only when the
        // base vertex differs from the previous range's.
        if (r == 0 || range.baseVertex != ranges[r - 1].baseVertex)
            for (int j = 0; j < streamCount && j < 4; ++j)
            {
                BufferMetal* stream = AsBufferMetal(streams[j].buffer);
                if (stream == nullptr)
                    continue;
                MTLBuffer* native = stream->GetNativeBuffer();
                SetBuffer(1, key.firstVertexBuffer + j, native, uint64_t(stream->GetAllocation().offset) + uint64_t(range.baseVertex) * streams[j].stride,
                          false);
            }
        // The flush follows the draw-call constants and the streams, so both are on the encoder
        // when this range is drawn.
        FlushBuffers(1, 2, false);
        // A count of 0 draws one instance. The shift of 1 used for instanced stereo doubles it, so
        // 3 instances become 6, three for each eye.
        const uint32_t instances = (range.instanceCount != 0 ? range.instanceCount : 1) << instanceShift;
        const MTLPrimitiveType primitive = PrimitiveOf(range.topology);
        uint32_t count;
        if (indexNative != nullptr)
        {
            // Primitives are counted from the indices, while the vertex statistic uses the range's
            // vertex count. firstIndexByte is a byte offset and is added to the allocation's
            // offset without scaling.
            count = range.indexCount;
            encoder->drawIndexedPrimitives(primitive, count, IndexStrideOf(indexBuffer) == 4 ? MTLIndexTypeUInt32 : MTLIndexTypeUInt16, indexNative,
                                           indices->GetAllocation().offset + range.firstIndexByte, instances);
            if (IsDrawTraceOn())
                TraceEncodedDraw(range.topology, count, IndexStrideOf(indexBuffer) == 4 ? 4 : 2, instances);
        }
        else
        {
            count = range.vertexCount;
            encoder->drawPrimitives(primitive, range.firstVertex, count, instances);
            if (IsDrawTraceOn())
                TraceEncodedDraw(range.topology, count, 0, instances);
        }
        CountDraw(range.topology, count, range.vertexCount, instances, r == 0);
    }
}

// ---- Draws ----

VertexDeclaration* GfxDeviceMetalBase::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    // The cache is created on first use and then kept, so later calls with the same channels go to
    // the same cache.
    if (m_VertexDeclarations == nullptr)
        m_VertexDeclarations = ZELKO_NEW(VertexDeclarationCacheMetal, kMemGfxDevice)();
    return m_VertexDeclarations->GetVertexDeclaration(channels);
}

void GfxDeviceMetalBase::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                                     int rangeCount, VertexDeclaration* declaration, uint32_t channels)
{
    if (ranges == nullptr || rangeCount <= 0)
        return;
    StereoDrawArguments draw;
    // The struct bundles the arguments so the stereo code can issue the draw through DrawStereo.
    // It borrows the caller's ranges and streams, which must stay valid until this call returns.
    draw.indexBuffer = indexBuffer;
    draw.streams = streams;
    draw.streamCount = streamCount;
    draw.ranges = ranges;
    draw.rangeCount = rangeCount;
    draw.declaration = declaration;
    draw.channels = channels;
    DrawBuffersStereo(draw);
    UpdateStereoConstantsForDraw();
}

void GfxDeviceMetalBase::DrawStereo(const StereoDrawArguments& draw, bool bothEyesInstanced)
{
    metal::PipeKey key;
    // State is resolved again for each call, so constants changed between two eyes are picked up
    // by BeforeDrawCall.
    if (!ApplyDrawState(draw.declaration, draw.streams, draw.streamCount, true, key))
        return;
    SubmitDrawRanges(draw.indexBuffer, draw.streams, draw.streamCount, draw.ranges, draw.rangeCount, key, bothEyesInstanced ? 1 : 0);
}

void GfxDeviceMetalBase::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology,
                                             GfxBuffer* argsBuffer, uint32_t argsOffset, VertexDeclaration* declaration, uint32_t)
{
    BufferMetal* args = AsBufferMetal(argsBuffer);
    if (args == nullptr)
        return;
    metal::PipeKey key;
    if (!ApplyDrawState(declaration, streams, streamCount, true, key))
        return;
    // The streams are bound at the start of their allocations, with no base vertex added, since
    // the draw's numbers come from the argument buffer.
    for (int j = 0; j < streamCount && j < 4; ++j)
        if (BufferMetal* stream = AsBufferMetal(streams[j].buffer))
        {
            MTLBuffer* native = stream->GetNativeBuffer();
            SetBuffer(1, key.firstVertexBuffer + j, native, stream->GetAllocation().offset, false);
        }
    // The real instance count is in the argument buffer, so the constants get base instance 0 and,
    // through the minimum in SetDrawCallInfo, a count of 1.
    SetDrawCallInfo(0, 0);
    FlushBuffers(1, 2, false);
    BufferMetal* indices = AsBufferMetal(indexBuffer);
    MTLBuffer* indexNative = indices != nullptr ? indices->GetNativeBuffer() : nullptr;
    const MTLIndexType indexType = IndexStrideOf(indexBuffer) == 4 ? MTLIndexTypeUInt32 : MTLIndexTypeUInt16;
    if (GraphicsCaps::Instance().metalHasIndirectArguments)
    {
        MTLBuffer* native = args->GetNativeBuffer();
        // Three offsets add up: the allocation in its native buffer, the data within the
        // allocation and the caller's offset. With 4096, 16 and 32 the arguments are read at 4144.
        const NSUInteger offset = args->GetAllocation().offset + args->GetDataOffset() + argsOffset;
        if (indexNative != nullptr)
            m_RenderEncoder->drawIndexedPrimitivesIndirect(PrimitiveOf(topology), indexType, indexNative, indices->GetAllocation().offset, native, offset);
        else
            m_RenderEncoder->drawPrimitivesIndirect(PrimitiveOf(topology), native, offset);
    }
    else
    {
        // Here the CPU reads the counts while encoding, so the draw uses the values in memory at
        // that moment, not those present when the GPU gets to it.
        uint32_t words[3];
        if (!ReadIndirectArguments(args, argsOffset, indexNative != nullptr, words))
            return;
        if (indexNative != nullptr)
            m_RenderEncoder->drawIndexedPrimitives(PrimitiveOf(topology), words[0], indexType, indexNative, indices->GetAllocation().offset, words[1]);
        else
            m_RenderEncoder->drawPrimitives(PrimitiveOf(topology), words[2], words[0], words[1]);
    }
    UpdateStereoConstantsForDraw();
}

void GfxDeviceMetalBase::DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    metal::PipeKey key;
    // The count is tested before ApplyDrawState, so an empty draw changes no state. With no
    // streams every stride in the key is 0xFF, and the vertex shader has to make its vertices from
    // the vertex index.
    if (vertexCount <= 0 || !ApplyDrawState(nullptr, nullptr, 0, true, key))
        return;
    // Stereo mode 2 draws both eyes in one call with twice the instances; mode 1 runs the loop
    // twice. Three instances become one draw of 6 or two draws of 3.
    uint32_t instances = uint32_t(std::max(instanceCount, 1)) << (GetSinglePassStereoMode() == 2 ? 1 : 0);
    const int eyes = GetSinglePassStereoMode() == 1 ? 2 : 1;
    for (int eye = 0; eye < eyes; ++eye)
    {
        if (eye == 1)
        {
            m_SinglePassStereo.SwitchEye(IsScissorEnabled());
            // BeforeDrawCall flushed the tables for the first eye only. Whatever the switch
            // changed has to be flushed again, or the second pass would draw with the first eye's
            // constants.
            FlushBuffers(1, 2, false);
        }
        m_RenderEncoder->drawPrimitives(PrimitiveOf(topology), 0, NSUInteger(vertexCount), instances);
        if (IsDrawTraceOn())
            TraceEncodedDraw(topology, uint32_t(vertexCount), 0, instances);
        // Each pass is passed as a first range, so a two-pass stereo draw counts as two draw calls
        // and two batches.
        CountDraw(topology, uint32_t(vertexCount), uint32_t(vertexCount), instances, true);
    }
    UpdateStereoConstantsForDraw();
}

void GfxDeviceMetalBase::DrawProceduralIndexed(GfxBuffer* indexBuffer, int topology, int indexCount, int instanceCount)
{
    BufferMetal* indices = AsBufferMetal(indexBuffer);
    metal::PipeKey key;
    // The tests run left to right, so ApplyDrawState is reached only with an index buffer and a
    // positive count.
    if (indices == nullptr || indexCount <= 0 || !ApplyDrawState(nullptr, nullptr, 0, true, key))
        return;
    MTLBuffer* native = indices->GetNativeBuffer();
    const uint32_t instances = uint32_t(std::max(instanceCount, 1)) << (GetSinglePassStereoMode() == 2 ? 1 : 0);
    const int eyes = GetSinglePassStereoMode() == 1 ? 2 : 1;
    for (int eye = 0; eye < eyes; ++eye)
    {
        if (eye == 1)
        {
            m_SinglePassStereo.SwitchEye(IsScissorEnabled());
            FlushBuffers(1, 2, false);
        }
        // Drawing starts at the beginning of the index allocation, as this call has no parameter
        // for a first index.
        m_RenderEncoder->drawIndexedPrimitives(PrimitiveOf(topology), NSUInteger(indexCount),
                                               IndexStrideOf(indexBuffer) == 4 ? MTLIndexTypeUInt32 : MTLIndexTypeUInt16, native,
                                               indices->GetAllocation().offset, instances);
        if (IsDrawTraceOn())
            TraceEncodedDraw(topology, uint32_t(indexCount), IndexStrideOf(indexBuffer) == 4 ? 4 : 2, instances);
        // The number of distinct vertices is not known here, so the index count stands in for it
        // in the vertex statistic.
        CountDraw(topology, uint32_t(indexCount), uint32_t(indexCount), instances, true);
    }
    UpdateStereoConstantsForDraw();
}

void GfxDeviceMetalBase::DrawProceduralIndirect(int topology, GfxBuffer* argsBuffer, uint32_t offset)
{
    BufferMetal* args = AsBufferMetal(argsBuffer);
    metal::PipeKey key;
    if (args == nullptr || !ApplyDrawState(nullptr, nullptr, 0, true, key))
        return;
    // The GPU reads the counts from this buffer, so the CPU has no numbers to pass to CountDraw or
    // to the draw trace.
    MTLBuffer* native = args->GetNativeBuffer();
    m_RenderEncoder->drawPrimitivesIndirect(PrimitiveOf(topology), native, args->GetAllocation().offset + args->GetDataOffset() + offset);
    UpdateStereoConstantsForDraw();
}

void GfxDeviceMetalBase::DrawProceduralIndexedIndirect(GfxBuffer* indexBuffer, int topology, GfxBuffer* argsBuffer, uint32_t offset)
{
    BufferMetal* args = AsBufferMetal(argsBuffer);
    BufferMetal* indices = AsBufferMetal(indexBuffer);
    metal::PipeKey key;
    if (args == nullptr || indices == nullptr || !ApplyDrawState(nullptr, nullptr, 0, true, key))
        return;
    MTLBuffer* native = args->GetNativeBuffer();
    MTLBuffer* indexNative = indices->GetNativeBuffer();
    // The index allocation's offset and the argument offset are separate: the first says where the
    // indices begin, the second where the GPU finds the counts.
    m_RenderEncoder->drawIndexedPrimitivesIndirect(PrimitiveOf(topology), IndexStrideOf(indexBuffer) == 4 ? MTLIndexTypeUInt32 : MTLIndexTypeUInt16, indexNative,
                                           indices->GetAllocation().offset, native, args->GetAllocation().offset + args->GetDataOffset() + offset);
    UpdateStereoConstantsForDraw();
}

void GfxDeviceMetalBase::TraceEncodedDraw(int topology, uint32_t count, int indexBytes, uint32_t instances)
{
    // The encoder's viewport and scissor are the target's top-left ones: the trace gives the
    // engine's bottom-left rectangles.
    GfxDisplayRect viewport = m_Viewport;
    // Both rectangles are copies, so flipping them for the trace leaves the device's own viewport
    // and scissor untouched.
    GfxDisplayRect scissor = m_Scissor;
    FlipRectToSurface(GetActiveRenderColorSurface(0), viewport);
    FlipRectToSurface(GetActiveRenderColorSurface(0), scissor);
    // A null scissor tells the trace that scissoring is off. Callers pass 0 index bytes for a draw
    // without indices.
    TraceDraw(DrawTracePrimitiveOfTopology(topology), count, indexBytes, instances, viewport, m_ScissorEnabled ? &scissor : nullptr);
}
