/*
 * Records Metal-style commands and carries them out in software on the bytes of buffers and
 * textures. Encoders append draws, call texts and copy commands to their command buffer, which has
 * at most one encoder open at a time; committing hands the buffer to a single timeline thread that
 * runs buffers in the order they were enqueued. Each draw carries its own copy of the render state
 * with the objects retained, so later binds do not reach it. Buffer status changes under the
 * timeline's lock and is announced on its condition variable, which the waiting calls rely on.
 * Presented textures end up in the display layer until a reader takes them.
 */
#include <cstdarg>
#include <cstdio>
#include "Platform/Metal/MetalLayer.h"
#include "Platform/Metal/MetalInternalDraws.h"
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <list>
#include <thread>

namespace metalsw
{
// ---- Render pass descriptors ----

MTLRenderPassAttachmentDescriptor::~MTLRenderPassAttachmentDescriptor()
{
    Release(m_Texture);
    Release(m_Resolve);
}

void MTLRenderPassAttachmentDescriptor::CopyFrom(const MTLRenderPassAttachmentDescriptor& other)
{
    // The textures go through their setters and not by plain assignment: the destructor releases
    // both, so a copied pointer alone would give up a reference that was never taken.
    setTexture(other.texture());
    setResolveTexture(other.resolveTexture());
    level = other.level;
    slice = other.slice;
    depthPlane = other.depthPlane;
    resolveLevel = other.resolveLevel;
    resolveSlice = other.resolveSlice;
    resolveDepthPlane = other.resolveDepthPlane;
    loadAction = other.loadAction;
    storeAction = other.storeAction;
}

// The base version alone would leave the clear value behind, so each of the three kinds copies its
// own on top.
void MTLRenderPassColorAttachmentDescriptor::CopyFrom(const MTLRenderPassColorAttachmentDescriptor& other)
{
    MTLRenderPassAttachmentDescriptor::CopyFrom(other);
    clearColor = other.clearColor;
}

void MTLRenderPassDepthAttachmentDescriptor::CopyFrom(const MTLRenderPassDepthAttachmentDescriptor& other)
{
    MTLRenderPassAttachmentDescriptor::CopyFrom(other);
    clearDepth = other.clearDepth;
}

void MTLRenderPassStencilAttachmentDescriptor::CopyFrom(const MTLRenderPassStencilAttachmentDescriptor& other)
{
    MTLRenderPassAttachmentDescriptor::CopyFrom(other);
    clearStencil = other.clearStencil;
}

MTLRenderPassDescriptor::MTLRenderPassDescriptor()
{
    // All attachments exist for the descriptor's whole life, which lets other code read the depth
    // and stencil ones without a null check. Whether one is in use is told by its texture.
    for (MTLRenderPassColorAttachmentDescriptor*& color : m_Color)
        color = new MTLRenderPassColorAttachmentDescriptor();
    m_Depth = new MTLRenderPassDepthAttachmentDescriptor();
    m_Stencil = new MTLRenderPassStencilAttachmentDescriptor();
}

MTLRenderPassDescriptor::~MTLRenderPassDescriptor()
{
    for (MTLRenderPassColorAttachmentDescriptor* color : m_Color)
        color->release();
    m_Depth->release();
    m_Stencil->release();
}

MTLRenderPassDescriptor* MTLRenderPassDescriptor::renderPassDescriptor()
{
    return Autorelease(new MTLRenderPassDescriptor());
}

MTLRenderPassColorAttachmentDescriptor* MTLRenderPassDescriptor::colorAttachments(NSUInteger index) const
{
    // An index past the table gives null; setColorStoreAction leans on this as its range check.
    return index < kMTLMaxColorAttachments ? m_Color[index] : nullptr;
}

MTLRenderPassDescriptor* MTLRenderPassDescriptor::copy() const
{
    // The caller owns the result, as it is not autoreleased. The attachments are copied by value
    // into the new descriptor's own objects, so a pass recorded from it does not see later changes
    // to the original.
    MTLRenderPassDescriptor* copied = new MTLRenderPassDescriptor();
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
        copied->m_Color[i]->CopyFrom(*m_Color[i]);
    copied->m_Depth->CopyFrom(*m_Depth);
    copied->m_Stencil->CopyFrom(*m_Stencil);
    copied->setLabel(label());
    return copied;
}

// ---- Recorded render state ----

void MTLRenderState::RetainAll()
{
    // Retaining, releasing and assigning must cover the same fields. An object pointer added to
    // one of the three and not the others would be leaked or released too often.
    Retain(pipeline);
    Retain(depthStencil);
    Retain(tessellationFactorBuffer);
    // Stage 0 is the vertex stage and stage 1 the fragment stage, here and in the encoder's
    // setters.
    for (int stage = 0; stage < 2; ++stage)
    {
        for (MTLBuffer* buffer : buffers[stage])
            Retain(buffer);
        for (MTLTexture* texture : textures[stage])
            Retain(texture);
        for (MTLSamplerState* sampler : samplers[stage])
            Retain(sampler);
    }
}

void MTLRenderState::ReleaseAll()
{
    Release(pipeline);
    Release(depthStencil);
    Release(tessellationFactorBuffer);
    for (int stage = 0; stage < 2; ++stage)
    {
        for (MTLBuffer* buffer : buffers[stage])
            Release(buffer);
        for (MTLTexture* texture : textures[stage])
            Release(texture);
        for (MTLSamplerState* sampler : samplers[stage])
            Release(sampler);
    }
}

// The assignment begins by releasing what this state holds, so the object pointers must already be
// null from their member initialisers.
MTLRenderState::MTLRenderState(const MTLRenderState& other)
{
    *this = other;
}

MTLRenderState& MTLRenderState::operator=(const MTLRenderState& other)
{
    // Without this test, assigning a state to itself could destroy objects in ReleaseAll and then
    // copy their dead pointers back.
    if (this == &other)
        return *this;
    // Comes before the pointers are overwritten, or the old references would be lost. An object
    // that both states share survives, because the other state holds its own reference.
    ReleaseAll();
    pipeline = other.pipeline;
    depthStencil = other.depthStencil;
    stencilFrontReference = other.stencilFrontReference;
    stencilBackReference = other.stencilBackReference;
    cullMode = other.cullMode;
    winding = other.winding;
    depthBias = other.depthBias;
    slopeScale = other.slopeScale;
    depthBiasClamp = other.depthBiasClamp;
    fillMode = other.fillMode;
    depthClipMode = other.depthClipMode;
    viewport = other.viewport;
    scissor = other.scissor;
    viewportSet = other.viewportSet;
    scissorSet = other.scissorSet;
    tessellationFactorBuffer = other.tessellationFactorBuffer;
    tessellationFactorOffset = other.tessellationFactorOffset;
    tessellationFactorInstanceStride = other.tessellationFactorInstanceStride;
    tessellationFactorScale = other.tessellationFactorScale;
    for (int stage = 0; stage < 2; ++stage)
    {
        std::copy(std::begin(other.buffers[stage]), std::end(other.buffers[stage]), std::begin(buffers[stage]));
        std::copy(std::begin(other.bufferOffsets[stage]), std::end(other.bufferOffsets[stage]), std::begin(bufferOffsets[stage]));
        // Inline bytes are copied by value, so a recorded draw keeps its constants when the
        // encoder binds new ones in the same slot.
        for (int i = 0; i < kMTLMaxBufferBindings; ++i)
            inlineBytes[stage][i] = other.inlineBytes[stage][i];
        std::copy(std::begin(other.textures[stage]), std::end(other.textures[stage]), std::begin(textures[stage]));
        std::copy(std::begin(other.samplers[stage]), std::end(other.samplers[stage]), std::begin(samplers[stage]));
    }
    RetainAll();
    return *this;
}

MTLRenderState::~MTLRenderState()
{
    ReleaseAll();
}

// ---- Encoders ----

void MTLCommandEncoder::endEncoding()
{
    if (m_Ended)
        return;
    // Set before the owner is told, because EncoderEnded releases the buffer's reference and this
    // object may be gone when the call returns.
    m_Ended = true;
    m_Owner->EncoderEnded(this);
}

// Names an object for the call log: its label when it has one, otherwise its kind with a size or
// function name, such as texture(64x48). A null object gives nil.
std::string DescribeObject(const NSObject* object)
{
    if (object == nullptr)
        return "nil";
    if (!object->label().empty())
        return object->label();
    if (const MTLBuffer* buffer = dynamic_cast<const MTLBuffer*>(object))
        return "buffer(" + std::to_string(const_cast<MTLBuffer*>(buffer)->length()) + ")";
    if (const MTLTexture* texture = dynamic_cast<const MTLTexture*>(object))
        return "texture(" + std::to_string(texture->width()) + "x" + std::to_string(texture->height()) + ")";
    if (const MTLComputePipelineState* state = dynamic_cast<const MTLComputePipelineState*>(object))
        return "computePipeline(" + (state->computeFunction() != nullptr ? state->computeFunction()->name() : std::string()) + ")";
    return "object";
}

void AppendCallText(std::vector<std::string>& calls, const char* format, va_list arguments)
{
    // A text longer than 511 characters is cut by vsnprintf, which still ends it with a zero.
    char line[512];
    vsnprintf(line, sizeof(line), format, arguments);
    calls.emplace_back(line);
}

void MTLRenderCommandEncoder::Note(const char* format, ...)
{
    // An ended encoder logs nothing more. Some setters still change m_State after the end, but
    // that reaches no record, since the draw calls test m_Ended themselves.
    if (m_Ended)
        return;
    va_list arguments;
    va_start(arguments, format);
    AppendCallText(m_Owner->m_Passes[m_PassIndex]->calls, format, arguments);
    va_end(arguments);
}

void MTLRenderCommandEncoder::setRenderPipelineState(NSObject* pipeline)
{
    Note("setRenderPipelineState %s", DescribeObject(pipeline).c_str());
    // The state owns a reference to each object it names and releases it when destroyed, so
    // objects are bound through Assign and not by a plain store.
    Assign(m_State.pipeline, pipeline);
}

void MTLRenderCommandEncoder::setDepthStencilState(MTLDepthStencilState* state)
{
    Note("setDepthStencilState %s", DescribeObject(state).c_str());
    Assign(m_State.depthStencil, state);
}

void MTLRenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    Note("setStencilReferenceValue %u", value);
    // One value serves both faces; the two-argument call below sets them apart.
    m_State.stencilFrontReference = m_State.stencilBackReference = value;
}

void MTLRenderCommandEncoder::setStencilFrontReferenceValue(uint32_t front, uint32_t back)
{
    Note("setStencilFrontReferenceValue %u %u", front, back);
    m_State.stencilFrontReference = front;
    m_State.stencilBackReference = back;
}

void MTLRenderCommandEncoder::setCullMode(MTLCullMode mode)
{
    Note("setCullMode %d", int(mode));
    m_State.cullMode = mode;
}

void MTLRenderCommandEncoder::setFrontFacingWinding(MTLWinding winding)
{
    Note("setFrontFacingWinding %d", int(winding));
    m_State.winding = winding;
}

void MTLRenderCommandEncoder::setTriangleFillMode(MTLTriangleFillMode mode)
{
    Note("setTriangleFillMode %d", int(mode));
    m_State.fillMode = mode;
}

void MTLRenderCommandEncoder::setViewport(const MTLViewport& viewport)
{
    Note("setViewport %g %g %g %g %g %g", viewport.originX, viewport.originY, viewport.width, viewport.height, viewport.znear, viewport.zfar);
    m_State.viewport = viewport;
    // Tells a viewport that was given from one that was not, which the numbers alone cannot show.
    // The scissor has the same kind of flag.
    m_State.viewportSet = true;
}

void MTLRenderCommandEncoder::setScissorRect(const MTLScissorRect& rect)
{
    // NSUInteger does not have the same type on every platform, while %llu needs exactly unsigned
    // long long, hence the casts in these log lines.
    Note("setScissorRect %llu %llu %llu %llu", (unsigned long long)rect.x, (unsigned long long)rect.y, (unsigned long long)rect.width,
         (unsigned long long)rect.height);
    m_State.scissor = rect;
    m_State.scissorSet = true;
}

void MTLRenderCommandEncoder::setDepthBias(float bias, float slopeScale, float clamp)
{
    Note("setDepthBias %g %g %g", double(bias), double(slopeScale), double(clamp));
    m_State.depthBias = bias;
    m_State.slopeScale = slopeScale;
    m_State.depthBiasClamp = clamp;
}

void MTLRenderCommandEncoder::setDepthClipMode(MTLDepthClipMode mode)
{
    Note("setDepthClipMode %d", int(mode));
    // A device without this mode keeps the earlier value, though the call is in the log either
    // way.
    if (GetDeviceProbes().hasDepthClipMode)
        m_State.depthClipMode = mode;
}

namespace
{
// A slot holds either a buffer or inline bytes. Binding a buffer clears the bytes, and BindBytes
// does the reverse, so a stale source is never left beside the new one. An index past the table
// changes nothing.
void BindBuffer(MTLRenderState& state, int stage, MTLBuffer* buffer, NSUInteger offset, NSUInteger index)
{
    if (index >= NSUInteger(kMTLMaxBufferBindings))
        return;
    Assign(state.buffers[stage][index], buffer);
    state.bufferOffsets[stage][index] = offset;
    state.inlineBytes[stage][index].clear();
}

void BindBytes(MTLRenderState& state, int stage, const void* bytes, NSUInteger length, NSUInteger index)
{
    // The platform limits inline bytes to 4 KiB.
    if (index >= NSUInteger(kMTLMaxBufferBindings) || bytes == nullptr || length > 4096)
        return;
    // Assign is a template, so the null needs the buffer type for the two arguments to agree.
    Assign(state.buffers[stage][index], static_cast<MTLBuffer*>(nullptr));
    state.bufferOffsets[stage][index] = 0;
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    // The bytes are copied now, so the caller may reuse its memory at once. A block of 4096 bytes
    // is taken; one of 4097 is dropped and the slot keeps what it had.
    state.inlineBytes[stage][index].assign(begin, begin + length);
}
}

void MTLRenderCommandEncoder::setVertexBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index)
{
    Note("setVertexBuffer %s offset=%llu index=%llu", DescribeObject(buffer).c_str(), (unsigned long long)offset, (unsigned long long)index);
    BindBuffer(m_State, 0, buffer, offset, index);
}

void MTLRenderCommandEncoder::setVertexBuffers(MTLBuffer* const* buffers, const NSUInteger* offsets, NSUInteger location, NSUInteger length)
{
    Note("setVertexBuffers range=%llu+%llu", (unsigned long long)location, (unsigned long long)length);
    // Both arrays must have length entries. Slots past the table's end are dropped one by one in
    // BindBuffer, and the ones before it are still bound.
    for (NSUInteger i = 0; i < length; ++i)
        BindBuffer(m_State, 0, buffers[i], offsets[i], location + i);
}

void MTLRenderCommandEncoder::setFragmentBuffers(MTLBuffer* const* buffers, const NSUInteger* offsets, NSUInteger location, NSUInteger length)
{
    Note("setFragmentBuffers range=%llu+%llu", (unsigned long long)location, (unsigned long long)length);
    for (NSUInteger i = 0; i < length; ++i)
        BindBuffer(m_State, 1, buffers[i], offsets[i], location + i);
}

void MTLRenderCommandEncoder::setVertexBufferOffset(NSUInteger offset, NSUInteger index)
{
    Note("setVertexBufferOffset offset=%llu index=%llu", (unsigned long long)offset, (unsigned long long)index);
    // Moves the offset alone and leaves the buffer in place, which is cheaper than binding it
    // again.
    if (index < NSUInteger(kMTLMaxBufferBindings))
        m_State.bufferOffsets[0][index] = offset;
}

void MTLRenderCommandEncoder::setVertexBytes(const void* bytes, NSUInteger length, NSUInteger index)
{
    Note("setVertexBytes length=%llu index=%llu", (unsigned long long)length, (unsigned long long)index);
    BindBytes(m_State, 0, bytes, length, index);
}

void MTLRenderCommandEncoder::setFragmentBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index)
{
    Note("setFragmentBuffer %s offset=%llu index=%llu", DescribeObject(buffer).c_str(), (unsigned long long)offset, (unsigned long long)index);
    BindBuffer(m_State, 1, buffer, offset, index);
}

void MTLRenderCommandEncoder::setFragmentBufferOffset(NSUInteger offset, NSUInteger index)
{
    Note("setFragmentBufferOffset offset=%llu index=%llu", (unsigned long long)offset, (unsigned long long)index);
    if (index < NSUInteger(kMTLMaxBufferBindings))
        m_State.bufferOffsets[1][index] = offset;
}

void MTLRenderCommandEncoder::setFragmentBytes(const void* bytes, NSUInteger length, NSUInteger index)
{
    Note("setFragmentBytes length=%llu index=%llu", (unsigned long long)length, (unsigned long long)index);
    BindBytes(m_State, 1, bytes, length, index);
}

void MTLRenderCommandEncoder::setVertexTexture(MTLTexture* texture, NSUInteger index)
{
    Note("setVertexTexture %s index=%llu", DescribeObject(texture).c_str(), (unsigned long long)index);
    if (index < NSUInteger(kMTLMaxTextureBindings))
        Assign(m_State.textures[0][index], texture);
}

void MTLRenderCommandEncoder::setFragmentTexture(MTLTexture* texture, NSUInteger index)
{
    Note("setFragmentTexture %s index=%llu", DescribeObject(texture).c_str(), (unsigned long long)index);
    if (index < NSUInteger(kMTLMaxTextureBindings))
        Assign(m_State.textures[1][index], texture);
}

void MTLRenderCommandEncoder::setVertexSamplerState(MTLSamplerState* sampler, NSUInteger index)
{
    Note("setVertexSamplerState index=%llu", (unsigned long long)index);
    if (index < NSUInteger(kMTLMaxSamplerBindings))
        Assign(m_State.samplers[0][index], sampler);
}

void MTLRenderCommandEncoder::setFragmentSamplerState(MTLSamplerState* sampler, NSUInteger index)
{
    Note("setFragmentSamplerState index=%llu", (unsigned long long)index);
    if (index < NSUInteger(kMTLMaxSamplerBindings))
        Assign(m_State.samplers[1][index], sampler);
}

namespace
{
// Slots of the range past the table's end are ignored, as single binds past it are.
template<class Object, int kCount>
void AssignRange(Object* (&table)[kCount], Object* const* objects, NSUInteger location, NSUInteger length)
{
    // A null array leaves the whole range as it was, while a null entry inside an array clears its
    // slot. The table's size comes from its type, so one template serves textures and samplers.
    for (NSUInteger i = 0; i < length && objects != nullptr; ++i)
        if (location + i < NSUInteger(kCount))
            Assign(table[location + i], objects[i]);
}
}

void MTLRenderCommandEncoder::setVertexTextures(MTLTexture* const* textures, NSUInteger location, NSUInteger length)
{
    Note("setVertexTextures location=%llu length=%llu", (unsigned long long)location, (unsigned long long)length);
    AssignRange(m_State.textures[0], textures, location, length);
}

void MTLRenderCommandEncoder::setFragmentTextures(MTLTexture* const* textures, NSUInteger location, NSUInteger length)
{
    Note("setFragmentTextures location=%llu length=%llu", (unsigned long long)location, (unsigned long long)length);
    AssignRange(m_State.textures[1], textures, location, length);
}

void MTLRenderCommandEncoder::setVertexSamplerStates(MTLSamplerState* const* samplers, NSUInteger location, NSUInteger length)
{
    Note("setVertexSamplerStates location=%llu length=%llu", (unsigned long long)location, (unsigned long long)length);
    AssignRange(m_State.samplers[0], samplers, location, length);
}

void MTLRenderCommandEncoder::setFragmentSamplerStates(MTLSamplerState* const* samplers, NSUInteger location, NSUInteger length)
{
    Note("setFragmentSamplerStates location=%llu length=%llu", (unsigned long long)location, (unsigned long long)length);
    AssignRange(m_State.samplers[1], samplers, location, length);
}

void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType primitive, NSUInteger vertexStart, NSUInteger vertexCount,
                                             NSUInteger instanceCount)
{
    // Tested here as well as in Note, because the draw itself must not be added to a pass that has
    // ended.
    if (m_Ended)
        return;
    Note("drawPrimitives %d start=%llu count=%llu instances=%llu", int(primitive), (unsigned long long)vertexStart, (unsigned long long)vertexCount,
         (unsigned long long)instanceCount);
    MTLDrawRecord draw;
    draw.primitive = primitive;
    draw.vertexStart = vertexStart;
    draw.count = vertexCount;
    draw.instanceCount = instanceCount;
    // Takes a snapshot of all bindings and retains them for the draw, so the encoder can go on
    // changing m_State.
    draw.state = m_State;
    m_Owner->m_Passes[m_PassIndex]->draws.push_back(draw);
}

void MTLRenderCommandEncoder::drawIndexedPrimitives(MTLPrimitiveType primitive, NSUInteger indexCount, MTLIndexType indexType,
                                                    MTLBuffer* indexBuffer, NSUInteger indexBufferOffset, NSUInteger instanceCount)
{
    // A draw without its index buffer is dropped before the log line, so the log and the list of
    // draws stay in step.
    if (m_Ended || indexBuffer == nullptr)
        return;
    Note("drawIndexedPrimitives %d count=%llu type=%d %s offset=%llu instances=%llu", int(primitive), (unsigned long long)indexCount, int(indexType),
         DescribeObject(indexBuffer).c_str(), (unsigned long long)indexBufferOffset, (unsigned long long)instanceCount);
    MTLDrawRecord draw;
    draw.primitive = primitive;
    draw.count = indexCount;
    draw.instanceCount = instanceCount;
    draw.indexed = true;
    draw.indexType = indexType;
    // This one reference travels with the plain pointer into the pass's list, and the pass
    // record's destructor releases it. The local record must not release it as well.
    draw.indexBuffer = Retain(indexBuffer);
    draw.indexBufferOffset = indexBufferOffset;
    draw.state = m_State;
    m_Owner->m_Passes[m_PassIndex]->draws.push_back(draw);
}

void MTLRenderCommandEncoder::drawPrimitivesIndirect(MTLPrimitiveType primitive, MTLBuffer* indirectBuffer, NSUInteger indirectBufferOffset)
{
    if (m_Ended || indirectBuffer == nullptr)
        return;
    Note("drawPrimitives %d indirect %s offset=%llu", int(primitive), DescribeObject(indirectBuffer).c_str(), (unsigned long long)indirectBufferOffset);
    // The vertex and instance counts lie in the indirect buffer, so the record keeps that buffer
    // and its offset and leaves its count fields at their defaults.
    MTLDrawRecord draw;
    draw.primitive = primitive;
    draw.indirectBuffer = Retain(indirectBuffer);
    draw.indirectBufferOffset = indirectBufferOffset;
    draw.state = m_State;
    m_Owner->m_Passes[m_PassIndex]->draws.push_back(draw);
}

void MTLRenderCommandEncoder::drawIndexedPrimitivesIndirect(MTLPrimitiveType primitive, MTLIndexType indexType, MTLBuffer* indexBuffer,
                                                    NSUInteger indexBufferOffset, MTLBuffer* indirectBuffer, NSUInteger indirectBufferOffset)
{
    if (m_Ended || indexBuffer == nullptr || indirectBuffer == nullptr)
        return;
    Note("drawIndexedPrimitives %d type=%d %s offset=%llu indirect %s offset=%llu", int(primitive), int(indexType), DescribeObject(indexBuffer).c_str(),
         (unsigned long long)indexBufferOffset, DescribeObject(indirectBuffer).c_str(), (unsigned long long)indirectBufferOffset);
    MTLDrawRecord draw;
    draw.primitive = primitive;
    draw.indexed = true;
    draw.indexType = indexType;
    draw.indexBuffer = Retain(indexBuffer);
    draw.indexBufferOffset = indexBufferOffset;
    draw.indirectBuffer = Retain(indirectBuffer);
    draw.indirectBufferOffset = indirectBufferOffset;
    draw.state = m_State;
    m_Owner->m_Passes[m_PassIndex]->draws.push_back(draw);
}

void MTLRenderCommandEncoder::setTessellationFactorBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger instanceStride)
{
    Note("setTessellationFactorBuffer %s offset=%llu instanceStride=%llu", DescribeObject(buffer).c_str(), (unsigned long long)offset,
         (unsigned long long)instanceStride);
    if (m_Ended)
        return;
    Assign(m_State.tessellationFactorBuffer, buffer);
    m_State.tessellationFactorOffset = offset;
    m_State.tessellationFactorInstanceStride = instanceStride;
}

void MTLRenderCommandEncoder::setTessellationFactorScale(float scale)
{
    Note("setTessellationFactorScale %g", double(scale));
    if (!m_Ended)
        m_State.tessellationFactorScale = scale;
}

void MTLRenderCommandEncoder::drawPatches(NSUInteger numberOfPatchControlPoints, NSUInteger patchStart, NSUInteger patchCount,
                                          MTLBuffer* patchIndexBuffer, NSUInteger patchIndexBufferOffset, NSUInteger instanceCount,
                                          NSUInteger baseInstance)
{
    if (m_Ended)
        return;
    Note("drawPatches controlPoints=%llu start=%llu count=%llu %s offset=%llu instances=%llu baseInstance=%llu",
         (unsigned long long)numberOfPatchControlPoints, (unsigned long long)patchStart, (unsigned long long)patchCount,
         DescribeObject(patchIndexBuffer).c_str(), (unsigned long long)patchIndexBufferOffset, (unsigned long long)instanceCount,
         (unsigned long long)baseInstance);
    // Patch draws share the fields of other draws: vertexStart holds the first patch, count the
    // number of patches and indexBuffer the patch index buffer. The patches flag tells a reader
    // which meaning applies.
    MTLDrawRecord draw;
    draw.patches = true;
    draw.controlPoints = numberOfPatchControlPoints;
    draw.vertexStart = patchStart;
    draw.count = patchCount;
    draw.instanceCount = instanceCount;
    draw.baseInstance = baseInstance;
    draw.indexBuffer = Retain(patchIndexBuffer);
    draw.indexBufferOffset = patchIndexBufferOffset;
    draw.state = m_State;
    m_Owner->m_Passes[m_PassIndex]->draws.push_back(draw);
}

void MTLRenderCommandEncoder::setColorStoreAction(MTLStoreAction action, NSUInteger index)
{
    MTLRenderPassRecord* pass = m_Owner->m_Passes[m_PassIndex];
    // Only a store action the descriptor left open can be decided late.
    MTLRenderPassColorAttachmentDescriptor* color = pass->descriptor->colorAttachments(index);
    // The null test comes before colorStore is indexed and keeps an index past the attachments out
    // of that array.
    if (!m_Ended && color != nullptr && color->storeAction == MTLStoreActionUnknown)
        pass->colorStore[index] = action;
}

void MTLRenderCommandEncoder::setDepthStoreAction(MTLStoreAction action)
{
    MTLRenderPassRecord* pass = m_Owner->m_Passes[m_PassIndex];
    // This is the pass's own copy of the descriptor, so the test goes by what was asked when the
    // pass began.
    if (!m_Ended && pass->descriptor->depthAttachment()->storeAction == MTLStoreActionUnknown)
        pass->depthStore = action;
}

void MTLRenderCommandEncoder::setStencilStoreAction(MTLStoreAction action)
{
    MTLRenderPassRecord* pass = m_Owner->m_Passes[m_PassIndex];
    if (!m_Ended && pass->descriptor->stencilAttachment()->storeAction == MTLStoreActionUnknown)
        pass->stencilStore = action;
}

void MTLRenderCommandEncoder::endEncoding()
{
    // Must come before the base call, which sets m_Ended and may drop the last reference to this
    // encoder. A second endEncoding skips it.
    if (!m_Ended)
        m_Owner->m_Passes[m_PassIndex]->ended = true;
    MTLCommandEncoder::endEncoding();
}

MTLRenderPassRecord::~MTLRenderPassRecord()
{
    // Gives back the references that the draw calls took. What a draw's state holds is released by
    // the state's own destructor.
    for (MTLDrawRecord& draw : draws)
    {
        Release(draw.indexBuffer);
        Release(draw.indirectBuffer);
    }
    Release(descriptor);
}

// ---- Commands and their work on the bytes ----

// One command the timeline carries out; the objects it names are retained until it is destroyed.
struct MTLCommandBuffer::Command
{
    // The closures hold plain pointers, so the objects they touch must be listed in retained. A
    // render pass lists none, as its record belongs to the same command buffer.
    std::function<void()> run;
    std::vector<NSObject*> retained;
    ~Command()
    {
        for (NSObject* object : retained)
            object->release();
    }
};

namespace
{
// Writes one colour into every pixel of a plane of one slice and level, in every sample.
void FillPlane(MTLTexture* texture, NSUInteger slice, NSUInteger level, NSUInteger plane, const uint8_t* pixel, size_t pixelBytes)
{
    const MTLSize size = texture->levelSize(level);
    // A plane past the depth of this level is ignored. Levels of a 3D texture get shallower, so a
    // plane valid at level 0 may not exist further down.
    if (plane >= size.depth)
        return;
    // All samples get the colour, so a pass that clears and then resolves ends with exactly the
    // clear colour.
    for (NSUInteger sample = 0; sample < texture->sampleCount(); ++sample)
    {
        uint8_t* image = texture->imageBytes(slice, level, sample);
        if (image == nullptr)
            return;
        // Planes follow one another in the level's image, and the pixels of a plane are packed
        // without padding between rows.
        uint8_t* start = image + plane * texture->levelPlaneBytes(level);
        for (size_t i = 0; i < size_t(size.width) * size.height; ++i)
            memcpy(start + i * pixelBytes, pixel, pixelBytes);
    }
}

void ClearColor(MTLRenderPassColorAttachmentDescriptor* color)
{
    MTLTexture* texture = color->texture();
    // A format that the pixel encoder does not handle keeps its old contents.
    if (!CanEncodePixelFormat(texture->pixelFormat()))
        return;
    const double rgba[4] = {color->clearColor.red, color->clearColor.green, color->clearColor.blue, color->clearColor.alpha};
    // 16 bytes hold the widest colour pixel, four channels of 32 bits.
    uint8_t pixel[16] = {};
    EncodePixel(texture->pixelFormat(), rgba, pixel);
    FillPlane(texture, color->slice, color->level, color->depthPlane, pixel, PixelFormatLayout(texture->pixelFormat()).bytesPerBlock);
}

// Depth as a float in the depth formats; the stencil byte of the combined format sits after it.
void ClearDepthOrStencil(MTLTexture* texture, NSUInteger slice, NSUInteger level, bool depth, double value)
{
    const MTLPixelFormat format = texture->pixelFormat();
    const size_t pixelBytes = PixelFormatLayout(format).bytesPerBlock;
    size_t offset;
    // Picks the byte inside a pixel where the wanted part starts. In the combined format a depth
    // clear leaves the stencil byte alone and the other way round, so one texture can serve both
    // attachments with different load actions. Formats without the wanted part are left unchanged.
    if (depth && (format == MTLPixelFormatDepth32Float || format == MTLPixelFormatDepth32Float_Stencil8))
        offset = 0;
    else if (!depth && format == MTLPixelFormatStencil8)
        offset = 0;
    else if (!depth && format == MTLPixelFormatDepth32Float_Stencil8)
        offset = 4;
    else
        return;
    const MTLSize size = texture->levelSize(level);
    for (NSUInteger sample = 0; sample < texture->sampleCount(); ++sample)
    {
        uint8_t* image = texture->imageBytes(slice, level, sample);
        if (image == nullptr)
            return;
        for (size_t i = 0; i < size_t(size.width) * size.height; ++i)
        {
            uint8_t* pixel = image + i * pixelBytes + offset;
            // Depth is copied as the four bytes of a float. Stencil keeps the low 8 bits of the
            // value, so 257 is stored as 1.
            if (depth)
            {
                const float stored = float(value);
                memcpy(pixel, &stored, 4);
            }
            else
                *pixel = uint8_t(uint32_t(value) & 0xFFu);
        }
    }
}

// Averages the samples of one plane into the resolve target (same size, one sample); the values
// are averaged as stored.
void ResolveSamples(MTLTexture* source, NSUInteger slice, NSUInteger level, MTLTexture* target, NSUInteger targetSlice,
                    NSUInteger targetLevel)
{
    const MTLPixelFormat format = source->pixelFormat();
    const MTLSize size = source->levelSize(level);
    const MTLSize targetSize = target->levelSize(targetLevel);
    uint8_t* out = target->imageBytes(targetSlice, targetLevel, 0);
    // A target of another format or size is left untouched, because the loops below use one pixel
    // size and one index for both images.
    if (out == nullptr || target->pixelFormat() != format || targetSize.width != size.width || targetSize.height != size.height)
        return;
    const size_t pixelBytes = PixelFormatLayout(format).bytesPerBlock;
    const NSUInteger samples = source->sampleCount();
    // Without a decoder for the format there is nothing to average, so the first sample stands for
    // the pixel.
    if (!CanEncodePixelFormat(format))
    {
        if (const uint8_t* first = source->imageBytes(slice, level, 0))
            memcpy(out, first, pixelBytes * size.width * size.height);
        return;
    }
    for (size_t i = 0; i < size_t(size.width) * size.height; ++i)
    {
        double sum[4] = {};
        for (NSUInteger sample = 0; sample < samples; ++sample)
        {
            const uint8_t* image = source->imageBytes(slice, level, sample);
            if (image == nullptr)
                return;
            double value[4];
            // The last argument is false here and true in DownsampleLevel, which averages in
            // linear space; here sRGB values are averaged without that conversion. With four
            // samples of 1, 1, 0 and 0 the result is 0.5.
            DecodePixel(format, image + i * pixelBytes, value, false);
            for (int c = 0; c < 4; ++c)
                sum[c] += value[c];
        }
        for (double& c : sum)
            c /= double(samples);
        EncodePixel(format, sum, out + i * pixelBytes, false);
    }
}

// Runs on the timeline thread as one command of its buffer: clears first, then draws, then
// resolves. The resolves must come last to see what the draws wrote.
void RunRenderPass(MTLRenderPassRecord* pass)
{
    MTLRenderPassDescriptor* d = pass->descriptor;
    // Load actions as the pass begins.
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        MTLRenderPassColorAttachmentDescriptor* color = d->colorAttachments(NSUInteger(i));
        // Other load actions need no work, since the texture's bytes are simply still there.
        if (color->texture() != nullptr && color->loadAction == MTLLoadActionClear)
            ClearColor(color);
    }
    MTLRenderPassDepthAttachmentDescriptor* depth = d->depthAttachment();
    if (depth->texture() != nullptr && depth->loadAction == MTLLoadActionClear)
        ClearDepthOrStencil(depth->texture(), depth->slice, depth->level, true, depth->clearDepth);
    MTLRenderPassStencilAttachmentDescriptor* stencil = d->stencilAttachment();
    if (stencil->texture() != nullptr && stencil->loadAction == MTLLoadActionClear)
        ClearDepthOrStencil(stencil->texture(), stencil->slice, stencil->level, false, stencil->clearStencil);
    // The engine's two internal programs draw; every other draw stays a record.
    for (const MTLDrawRecord& draw : pass->draws)
        RunInternalDraw(*d, draw);
    // Store actions as it ends: the one decided late where the descriptor left it open.
    auto decide = [](MTLStoreAction described, MTLStoreAction late) { return described == MTLStoreActionUnknown ? late : described; };
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
    {
        MTLRenderPassColorAttachmentDescriptor* color = d->colorAttachments(NSUInteger(i));
        // A descriptor that says Unknown with a late Store gives Store; one that says DontCare
        // stays DontCare whatever came late. If neither decided, Unknown itself is what gets
        // recorded.
        const MTLStoreAction action = decide(color->storeAction, pass->colorStore[i]);
        pass->executedColorStore[i] = color->texture() != nullptr ? action : MTLStoreActionDontCare;
        // Storing as such needs no code, as the pass works directly on the texture's bytes. A
        // resolve is the one store action that moves data.
        const bool resolve = action == MTLStoreActionMultisampleResolve || action == MTLStoreActionStoreAndMultisampleResolve;
        if (color->texture() != nullptr && resolve && color->resolveTexture() != nullptr)
            ResolveSamples(color->texture(), color->slice, color->level, color->resolveTexture(), color->resolveSlice, color->resolveLevel);
    }
    pass->executedDepthStore = depth->texture() != nullptr ? decide(depth->storeAction, pass->depthStore) : MTLStoreActionDontCare;
    const bool resolveDepth =
        pass->executedDepthStore == MTLStoreActionMultisampleResolve || pass->executedDepthStore == MTLStoreActionStoreAndMultisampleResolve;
    if (resolveDepth && depth->resolveTexture() != nullptr)
        ResolveSamples(depth->texture(), depth->slice, depth->level, depth->resolveTexture(), depth->resolveSlice, depth->resolveLevel);
    // For stencil the chosen action is recorded and no samples are resolved.
    pass->executedStencilStore =
        stencil->texture() != nullptr ? decide(stencil->storeAction, pass->stencilStore) : MTLStoreActionDontCare;
}

// One level from the one above it: each pixel the box average of the up to 2 x 2 (x 2 for 3D)
// pixels it covers, in linear space for the sRGB formats.
void DownsampleLevel(MTLTexture* texture, NSUInteger slice, NSUInteger level)
{
    // The level must be at least 1, and the one above it must already be final, as it is the
    // source. Only sample 0 is read, and the caller lets no multisampled texture through.
    const MTLPixelFormat format = texture->pixelFormat();
    const size_t pixelBytes = PixelFormatLayout(format).bytesPerBlock;
    const MTLSize from = texture->levelSize(level - 1);
    const MTLSize to = texture->levelSize(level);
    const uint8_t* src = texture->imageBytes(slice, level - 1, 0);
    uint8_t* dst = texture->imageBytes(slice, level, 0);
    if (src == nullptr || dst == nullptr)
        return;
    for (NSUInteger z = 0; z < to.depth; ++z)
        for (NSUInteger y = 0; y < to.height; ++y)
            for (NSUInteger x = 0; x < to.width; ++x)
            {
                double sum[4] = {};
                int count = 0;
                // A direction that is already one pixel wide adds one step instead of two. An 8 x
                // 1 level thus averages 2 pixels for each result, a 4 x 4 level 4, and a 3D level
                // up to 8.
                for (NSUInteger dz = 0; dz < (from.depth > 1 ? 2u : 1u); ++dz)
                    for (NSUInteger dy = 0; dy < (from.height > 1 ? 2u : 1u); ++dy)
                        for (NSUInteger dx = 0; dx < (from.width > 1 ? 2u : 1u); ++dx)
                        {
                            // Result column x reads source columns 2x and 2x + 1, and the bound
                            // keeps the read inside the level. When a width of 5 halves to 2,
                            // columns 0 to 3 are used and column 4 goes into no result.
                            const NSUInteger sx = std::min(2 * x + dx, from.width - 1);
                            const NSUInteger sy = std::min(2 * y + dy, from.height - 1);
                            const NSUInteger sz = std::min(2 * z + dz, from.depth - 1);
                            double value[4];
                            // The source index counts whole planes, then rows, then pixels, all
                            // packed. The colour is decoded to linear, averaged and encoded back
                            // below.
                            DecodePixel(format, src + ((sz * from.height + sy) * from.width + sx) * pixelBytes, value, true);
                            for (int c = 0; c < 4; ++c)
                                sum[c] += value[c];
                            ++count;
                        }
                for (double& c : sum)
                    c /= count;
                EncodePixel(format, sum, dst + ((z * to.height + y) * to.width + x) * pixelBytes, true);
            }
}
}  // namespace

// ---- Blit encoder ----

namespace
{
// The bytes a region of the format takes in linear memory with those row and image strides: up to
// the end of its last row.
size_t LinearBytesOfRegion(MTLPixelFormat format, const MTLSize& size, NSUInteger bytesPerRow, NSUInteger bytesPerImage)
{
    const MTLPixelFormatLayout layout = PixelFormatLayout(format);
    const size_t depth = std::max<NSUInteger>(size.depth, 1);
    // Rows are rows of blocks, rounded up: a height of 10 in 4 x 4 blocks makes 3.
    const size_t rows = (size.height + layout.blockHeight - 1) / layout.blockHeight;
    // The last row counts with its real width and not its stride, so a buffer may end without
    // padding. For 64 x 64 in 4 x 4 blocks of 8 bytes with a stride of 256, this is 15 * 256 + 128
    // = 3968.
    return (depth - 1) * bytesPerImage + (rows == 0 ? 0 : (rows - 1) * bytesPerRow) +
           (size.width + layout.blockWidth - 1) / layout.blockWidth * layout.bytesPerBlock;
}
}

void MTLBlitCommandEncoder::copyFromBuffer(MTLBuffer* source, NSUInteger sourceOffset, MTLBuffer* destination,
                                           NSUInteger destinationOffset, NSUInteger size)
{
    if (m_Ended || source == nullptr || destination == nullptr)
        return;
    // Written with subtractions because offset plus size could wrap around. With a length of 256
    // and an offset of 200, a size of 56 passes and 57 drops the copy.
    if (sourceOffset > source->length() || size > source->length() - sourceOffset || destinationOffset > destination->length() ||
        size > destination->length() - destinationOffset)
        return;
    auto* command = new MTLCommandBuffer::Command();
    // The copy runs later on the timeline thread, when the caller may have released both buffers.
    command->retained = {Retain(source), Retain(destination)};
    command->run = [=] {
        // memmove, since source and destination may be the same buffer with ranges that overlap.
        // The contents are read when the command runs, so they include what earlier commands
        // wrote.
        memmove(static_cast<uint8_t*>(destination->contents()) + destinationOffset, static_cast<uint8_t*>(source->contents()) + sourceOffset,
                size);
    };
    m_Owner->AddCommand(command);
}

void MTLBlitCommandEncoder::copyFromBuffer(MTLBuffer* source, NSUInteger sourceOffset, NSUInteger sourceBytesPerRow,
                                           NSUInteger sourceBytesPerImage, const MTLSize& sourceSize, MTLTexture* destination,
                                           NSUInteger destinationSlice, NSUInteger destinationLevel, const MTLOrigin& destinationOrigin)
{
    if (m_Ended || source == nullptr || destination == nullptr)
        return;
    const size_t depth = std::max<NSUInteger>(sourceSize.depth, 1);
    // The linear side has no format of its own, so the texture's format tells how many bytes the
    // region takes. Only the buffer's range is checked here; the region itself goes on to the
    // texture.
    const size_t needed = LinearBytesOfRegion(destination->pixelFormat(), sourceSize, sourceBytesPerRow, sourceBytesPerImage);
    if (sourceOffset > source->length() || needed > source->length() - sourceOffset)
        return;
    auto* command = new MTLCommandBuffer::Command();
    command->retained = {Retain(source), Retain(destination)};
    // Uses the depth raised to at least 1, so a 2D size given with depth 0 still copies its single
    // plane.
    const MTLRegion region{destinationOrigin, MTLSize{sourceSize.width, sourceSize.height, depth}};
    command->run = [=] {
        destination->replaceRegion(region, destinationLevel, destinationSlice, static_cast<uint8_t*>(source->contents()) + sourceOffset,
                                   sourceBytesPerRow, sourceBytesPerImage);
    };
    m_Owner->AddCommand(command);
}

void MTLBlitCommandEncoder::copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel,
                                            const MTLOrigin& sourceOrigin, const MTLSize& sourceSize, MTLBuffer* destination,
                                            NSUInteger destinationOffset, NSUInteger destinationBytesPerRow,
                                            NSUInteger destinationBytesPerImage)
{
    if (m_Ended || source == nullptr || destination == nullptr)
        return;
    const size_t depth = std::max<NSUInteger>(sourceSize.depth, 1);
    // The same test as for uploads, now against the buffer that is written.
    const size_t needed = LinearBytesOfRegion(source->pixelFormat(), sourceSize, destinationBytesPerRow, destinationBytesPerImage);
    if (destinationOffset > destination->length() || needed > destination->length() - destinationOffset)
        return;
    auto* command = new MTLCommandBuffer::Command();
    command->retained = {Retain(source), Retain(destination)};
    const MTLRegion region{sourceOrigin, MTLSize{sourceSize.width, sourceSize.height, depth}};
    command->run = [=] {
        source->getBytes(static_cast<uint8_t*>(destination->contents()) + destinationOffset, destinationBytesPerRow,
                         destinationBytesPerImage, region, sourceLevel, sourceSlice);
    };
    m_Owner->AddCommand(command);
}

void MTLBlitCommandEncoder::copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel,
                                            const MTLOrigin& sourceOrigin, const MTLSize& sourceSize, MTLTexture* destination,
                                            NSUInteger destinationSlice, NSUInteger destinationLevel, const MTLOrigin& destinationOrigin)
{
    // The bytes are moved unconverted, so both textures must have the same format.
    if (m_Ended || source == nullptr || destination == nullptr || source->pixelFormat() != destination->pixelFormat())
        return;
    auto* command = new MTLCommandBuffer::Command();
    command->retained = {Retain(source), Retain(destination)};
    // The capture copies the origins and the size although they arrive as references, so the
    // command does not depend on the caller's objects.
    command->run = [=] {
        const MTLPixelFormatLayout layout = PixelFormatLayout(source->pixelFormat());
        const size_t depth = std::max<NSUInteger>(sourceSize.depth, 1);
        const size_t rowBytes = (sourceSize.width + layout.blockWidth - 1) / layout.blockWidth * layout.bytesPerBlock;
        const size_t rows = (sourceSize.height + layout.blockHeight - 1) / layout.blockHeight;
        // Goes through a packed buffer, so a copy inside one texture reads everything before it
        // writes. A 10 x 10 region in 4 x 4 blocks takes 3 rows of 3 blocks.
        std::vector<uint8_t> staging(rowBytes * rows * depth);
        const MTLRegion from{sourceOrigin, MTLSize{sourceSize.width, sourceSize.height, depth}};
        const MTLRegion to{destinationOrigin, from.size};
        source->getBytes(staging.data(), rowBytes, rowBytes * rows, from, sourceLevel, sourceSlice);
        destination->replaceRegion(to, destinationLevel, destinationSlice, staging.data(), rowBytes, rowBytes * rows);
    };
    m_Owner->AddCommand(command);
}

void MTLBlitCommandEncoder::generateMipmapsForTexture(MTLTexture* texture)
{
    if (m_Ended || texture == nullptr)
        return;
    auto* command = new MTLCommandBuffer::Command();
    command->retained = {Retain(texture)};
    command->run = [=] {
        if (!CanEncodePixelFormat(texture->pixelFormat()) || texture->sampleCount() != 1)
            return;
        // Levels are made in rising order, because each one is computed from the level just above
        // it.
        for (NSUInteger slice = 0; slice < texture->sliceCount(); ++slice)
            for (NSUInteger level = 1; level < texture->mipmapLevelCount(); ++level)
                DownsampleLevel(texture, slice, level);
    };
    m_Owner->AddCommand(command);
}

// ---- The timeline ----

// The one thread that runs committed command buffers in enqueue order, sets their status and runs
// their handlers. Tests can hold it and let buffers through one at a time.
struct MTLTimeline
{
    // Guards the fields below and also the status changes of the command buffers, so a waiter
    // cannot miss a change between its test and its sleep.
    std::mutex lock;
    // Shared by the timeline thread and all waiters, each with its own condition. It is therefore
    // signalled with notify_all and waited on with a predicate.
    std::condition_variable changed;
    // Enqueued, retained. A list: it holds no memory while empty, so a timeline that ran everything
    // keeps none to its static destruction, after the memory manager has gone.
    std::list<MTLCommandBuffer*> queue;
    std::thread thread;
    std::thread::id threadId;
    bool stopping = false;
    bool held = false;
    // How many buffers may still run while the timeline is held. It has no effect when held is
    // false.
    int allowance = 0;
    // Covers the time when a buffer has left the queue but is not finished; without it
    // WaitForTimelineIdle could return in the middle of a buffer.
    bool running = false;
    uint64_t executed = 0;

    static MTLTimeline& Get()
    {
        static MTLTimeline s_Timeline;
        return s_Timeline;
    }

    ~MTLTimeline()
    {
        Stop();
        // What is left after Stop are buffers never committed and those queued behind them. They
        // do not run; only the queue's references are given back.
        for (MTLCommandBuffer* buffer : queue)
            buffer->release();
    }

    // Lets what can run run, then joins the thread; the next start makes a new one.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
            // Ends a hold, so that committed buffers that tests kept back still run before the
            // thread leaves.
            held = false;
        }
        changed.notify_all();
        // Joined without the lock, which the thread needs to finish. Stop must not be called from
        // a handler, since the thread would then be joining itself.
        if (thread.joinable())
            thread.join();
        std::lock_guard<std::mutex> guard(lock);
        thread = std::thread();
        // Cleared after the join, so that the thread started by a later commit does not leave at
        // once.
        stopping = false;
    }

    // Under the lock.
    void StartLocked()
    {
        if (!thread.joinable())
        {
            // The new thread first waits for the lock that the caller holds, so threadId is set
            // before any buffer runs.
            thread = std::thread([this] { Run(); });
            threadId = thread.get_id();
        }
    }

    bool CanRunLocked() const
    {
        // Looks at the front alone, which keeps the enqueue order: if A is enqueued and B behind
        // it is committed, B waits until A is committed too.
        return !queue.empty() && queue.front()->status() == MTLCommandBufferStatusCommitted && (!held || allowance > 0);
    }

    void Run()
    {
        std::unique_lock<std::mutex> guard(lock);
        for (;;)
        {
            changed.wait(guard, [this] { return stopping || CanRunLocked(); });
            // This is tested and not stopping, so a thread that is asked to stop first works off
            // all that can run.
            if (!CanRunLocked())
                return;  // stopping with nothing that can run
            // The queue's reference passes to this local pointer and is released after the buffer
            // has run.
            MTLCommandBuffer* buffer = queue.front();
            queue.pop_front();
            if (held)
                --allowance;
            running = true;
            // Counts from 1, in the order in which buffers start.
            buffer->m_ExecutionOrder = ++executed;
            // Execute takes the lock itself, and handlers may commit further buffers, so the lock
            // must be free here.
            guard.unlock();
            {
                // Objects autoreleased while the buffer runs go at the end of this block, not at
                // the end of the thread.
                NSAutoreleasePool pool;
                buffer->Execute();
            }
            // May destroy the buffer with all it holds, so it happens without the lock but while
            // running is still true. Whoever waits for idle thus finds that reference given back.
            buffer->release();
            guard.lock();
            running = false;
            changed.notify_all();
        }
    }
};

// A buffer that is already running is not interrupted; the hold applies from the next one. Permits
// left from an earlier hold are dropped.
void HoldTimeline()
{
    MTLTimeline& timeline = MTLTimeline::Get();
    std::lock_guard<std::mutex> guard(timeline.lock);
    timeline.held = true;
    timeline.allowance = 0;
}

void ReleaseTimeline(int count)
{
    MTLTimeline& timeline = MTLTimeline::Get();
    {
        std::lock_guard<std::mutex> guard(timeline.lock);
        // Permits add up over several calls, and a negative count adds nothing.
        timeline.allowance += std::max(count, 0);
    }
    timeline.changed.notify_all();
}

void ResumeTimeline()
{
    MTLTimeline& timeline = MTLTimeline::Get();
    {
        std::lock_guard<std::mutex> guard(timeline.lock);
        timeline.held = false;
        timeline.allowance = 0;
    }
    timeline.changed.notify_all();
}

void WaitForTimelineIdle()
{
    MTLTimeline& timeline = MTLTimeline::Get();
    std::unique_lock<std::mutex> guard(timeline.lock);
    // Idle means that nothing can run now, not that the queue is empty: a held timeline or an
    // uncommitted buffer at the front counts as idle. A handler must not call this, as running
    // stays true until the handler returns.
    timeline.changed.wait(guard, [&] { return !timeline.running && !timeline.CanRunLocked(); });
}

void StopTimeline()
{
    MTLTimeline::Get().Stop();
}

// Counts enqueued buffers that have not started; the one that is running is no longer among them.
size_t PendingCommandBufferCount()
{
    MTLTimeline& timeline = MTLTimeline::Get();
    std::lock_guard<std::mutex> guard(timeline.lock);
    return timeline.queue.size();
}

bool IsTimelineThread()
{
    MTLTimeline& timeline = MTLTimeline::Get();
    std::lock_guard<std::mutex> guard(timeline.lock);
    // After a stop the stored id is out of date and the system may give it to another thread, so
    // the thread must be joinable for the comparison to count.
    return timeline.thread.joinable() && std::this_thread::get_id() == timeline.threadId;
}

// ---- Command queues and buffers ----

MTLCommandQueue::MTLCommandQueue(MTLDevice* device) : m_Device(Retain(device))
{
}

MTLCommandQueue::~MTLCommandQueue()
{
    Release(m_Device);
}

MTLCommandBuffer* MTLCommandQueue::commandBuffer()
{
    // The caller must retain the buffer to keep it past its autorelease pool. Once enqueued, the
    // timeline holds a reference of its own.
    return Autorelease(new MTLCommandBuffer(this));
}

MTLCommandBuffer::MTLCommandBuffer(MTLCommandQueue* queue) : m_Queue(Retain(queue))
{
}

MTLCommandBuffer::~MTLCommandBuffer()
{
    // Still set only when an encoder was opened and never ended.
    Release(m_OpenEncoder);
    // Commands and pass records belong to this buffer alone and are deleted, while shared objects
    // are released. Deleting a command gives back what it retained.
    for (Command* command : m_Commands)
        delete command;
    for (MTLRenderPassRecord* pass : m_Passes)
        delete pass;
    for (MTLComputePassRecord* pass : m_ComputePasses)
        delete pass;
    for (CAMetalDrawable* drawable : m_Presents)
        drawable->release();
    Release(m_Queue);
}

MTLRenderCommandEncoder* MTLCommandBuffer::renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor)
{
    // Refuses a second encoder while one is open, and any encoder after the commit, when the
    // timeline thread may already be reading the lists.
    if (descriptor == nullptr || m_OpenEncoder != nullptr || status() > MTLCommandBufferStatusEnqueued)
        return nullptr;
    bool attached = descriptor->depthAttachment()->texture() != nullptr || descriptor->stencilAttachment()->texture() != nullptr;
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
        attached = attached || descriptor->colorAttachments(NSUInteger(i))->texture() != nullptr;
    // A pass without any attachment has nothing to draw into and gives no encoder.
    if (!attached)
        return nullptr;
    auto* pass = new MTLRenderPassRecord();
    pass->descriptor = descriptor->copy();
    // Unknown marks a store action that was not decided late. The executed ones start as DontCare
    // and get their real value when the pass runs.
    std::fill(std::begin(pass->colorStore), std::end(pass->colorStore), MTLStoreActionUnknown);
    std::fill(std::begin(pass->executedColorStore), std::end(pass->executedColorStore), MTLStoreActionDontCare);
    m_Passes.push_back(pass);
    auto* command = new Command();
    // The command enters the list as the pass begins, which fixes its place among the blits. The
    // encoder fills the record afterwards, and the closure sees all of it because it holds the
    // pointer.
    command->run = [pass] { RunRenderPass(pass); };
    AddCommand(command);
    auto* encoder = new MTLRenderCommandEncoder(this, m_Passes.size() - 1);
    // The buffer's own reference keeps an open encoder alive when the caller lets go of it, and
    // EncoderEnded gives it back.
    m_OpenEncoder = Retain(encoder);
    return Autorelease(encoder);
}

MTLBlitCommandEncoder* MTLCommandBuffer::blitCommandEncoder()
{
    if (m_OpenEncoder != nullptr || status() > MTLCommandBufferStatusEnqueued)
        return nullptr;
    // No command is added at this point; each blit call appends its own when it is made.
    auto* encoder = new MTLBlitCommandEncoder(this);
    ++m_BlitCount;
    m_OpenEncoder = Retain(encoder);
    return Autorelease(encoder);
}

MTLComputeCommandEncoder* MTLCommandBuffer::computeCommandEncoder()
{
    if (m_OpenEncoder != nullptr || status() > MTLCommandBufferStatusEnqueued)
        return nullptr;
    m_ComputePasses.push_back(new MTLComputePassRecord());
    // The encoder gets the index of the record just added, so the record must be pushed first.
    auto* encoder = new MTLComputeCommandEncoder(this, m_ComputePasses.size() - 1);
    ++m_ComputeCount;
    m_OpenEncoder = Retain(encoder);
    return Autorelease(encoder);
}

void MTLCommandBuffer::EncoderEnded(MTLCommandEncoder* encoder)
{
    // An encoder that is not the open one changes nothing. The pointer is cleared before the
    // release, which may destroy the encoder.
    if (m_OpenEncoder == encoder)
    {
        m_OpenEncoder = nullptr;
        encoder->release();
    }
}

void MTLCommandBuffer::AddCommand(Command* command)
{
    m_Commands.push_back(command);
}

void MTLCommandBuffer::SetStatus(MTLCommandBufferStatus value)
{
    // An atomic store, because status() is also read without the timeline's lock, for example at
    // the start of commit.
    m_Status.store(uint32_t(value), std::memory_order_release);
}

void MTLCommandBuffer::enqueue()
{
    MTLTimeline& timeline = MTLTimeline::Get();
    std::lock_guard<std::mutex> guard(timeline.lock);
    // A second call does nothing, which lets commit call this for buffers that were enqueued
    // earlier and keep their place in the order.
    if (m_Enqueued)
        return;
    m_Enqueued = true;
    SetStatus(MTLCommandBufferStatusEnqueued);
    // The queue's reference lets the caller drop a buffer that has not run. It is released after
    // the run, or by the timeline's destructor.
    timeline.queue.push_back(Retain(this));
}

void MTLCommandBuffer::commit()
{
    // Committing twice has no effect, so a buffer runs at most once.
    if (status() >= MTLCommandBufferStatusCommitted)
        return;
    // An encoder left open is ended by the commit.
    if (m_OpenEncoder != nullptr)
        m_OpenEncoder->endEncoding();
    // Takes the timeline's lock itself. That lock is not recursive, so the call stands before the
    // block below.
    enqueue();
    MTLTimeline& timeline = MTLTimeline::Get();
    {
        std::lock_guard<std::mutex> guard(timeline.lock);
        SetStatus(MTLCommandBufferStatusCommitted);
        timeline.StartLocked();
    }
    timeline.changed.notify_all();
}

void MTLCommandBuffer::addCompletedHandler(MTLCommandBufferHandler handler)
{
    // Handlers are taken until the commit, as the platform takes them.
    if (handler && status() < MTLCommandBufferStatusCommitted)
        m_Completed.push_back(std::move(handler));
}

void MTLCommandBuffer::addScheduledHandler(MTLCommandBufferHandler handler)
{
    // The handler list must not change after the commit, since Execute walks it on another thread
    // without a lock.
    if (handler && status() < MTLCommandBufferStatusCommitted)
        m_Scheduled.push_back(std::move(handler));
}

void MTLCommandBuffer::presentDrawable(CAMetalDrawable* drawable)
{
    // A drawable queued twice on one buffer is presented once.
    if (drawable != nullptr && status() < MTLCommandBufferStatusCommitted && std::find(m_Presents.begin(), m_Presents.end(), drawable) == m_Presents.end())
        m_Presents.push_back(Retain(drawable));
}

namespace
{
void WaitForStatus(const MTLCommandBuffer* buffer, MTLCommandBufferStatus wanted)
{
    // A buffer never committed never runs: nothing to wait for.
    if (buffer->status() < MTLCommandBufferStatusCommitted)
        return;
    MTLTimeline& timeline = MTLTimeline::Get();
    std::unique_lock<std::mutex> guard(timeline.lock);
    // Status values rise in order, so a buffer that is already completed also satisfies a wait for
    // scheduled.
    timeline.changed.wait(guard, [&] { return buffer->status() >= wanted; });
}
}

void MTLCommandBuffer::waitUntilScheduled()
{
    WaitForStatus(this, MTLCommandBufferStatusScheduled);
}

void MTLCommandBuffer::waitUntilCompleted()
{
    // Must not be called from a handler for work that has yet to run: handlers run on the thread
    // that would have to do it.
    WaitForStatus(this, MTLCommandBufferStatusCompleted);
}

void MTLCommandBuffer::Execute()
{
    MTLTimeline& timeline = MTLTimeline::Get();
    {
        std::lock_guard<std::mutex> guard(timeline.lock);
        SetStatus(MTLCommandBufferStatusScheduled);
    }
    timeline.changed.notify_all();
    // Handlers are called without the lock, so they may enqueue, commit or ask for the status.
    for (MTLCommandBufferHandler& handler : m_Scheduled)
        handler(this);
    // Runs in the order of encoding, so a pass sees the results of the blits before it.
    for (Command* command : m_Commands)
        command->run();
    // Drawables are presented after all commands, when their textures have their final contents.
    for (CAMetalDrawable* drawable : m_Presents)
    {
        drawable->m_Presented = true;
        drawable->layer()->Presented(drawable);
    }
    {
        std::lock_guard<std::mutex> guard(timeline.lock);
        // Set before the completed handlers run, so waitUntilCompleted can return while they are
        // still to come.
        SetStatus(MTLCommandBufferStatusCompleted);
    }
    timeline.changed.notify_all();
    // The handlers go before they run: one may let its waiter end the program, and what they
    // hold must not outlive the buffer's work.
    std::vector<MTLCommandBufferHandler> completed;
    completed.swap(m_Completed);
    // Swapping with an empty temporary frees the handlers and what they captured now, not when the
    // buffer is destroyed.
    std::vector<MTLCommandBufferHandler>().swap(m_Scheduled);
    for (MTLCommandBufferHandler& handler : completed)
        handler(this);
}

// ---- The display layer ----

CAMetalDrawable::CAMetalDrawable(CAMetalLayer* layer, MTLTexture* texture) : m_Layer(Retain(layer)), m_Texture(texture)
{
}

CAMetalDrawable::~CAMetalDrawable()
{
    // The constructor took the texture over without retaining it, so this gives back the reference
    // from its creation. The layer was retained.
    Release(m_Texture);
    Release(m_Layer);
}

CAMetalLayer::~CAMetalLayer()
{
    // Releases presented textures that nobody took.
    for (MTLTexture* texture : m_Presented)
        texture->release();
    Release(m_Device);
}

CAMetalDrawable* CAMetalLayer::nextDrawable()
{
    if (m_Device == nullptr)
        return nullptr;
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = pixelFormat;
    descriptor.width = drawableSize.width;
    descriptor.height = drawableSize.height;
    descriptor.usage = MTLTextureUsageRenderTarget | (framebufferOnly ? NSUInteger(0) : NSUInteger(MTLTextureUsageShaderRead));
    // Each call makes a new texture, so this does not wait for an earlier drawable to be
    // presented.
    MTLTexture* texture = m_Device->newTextureWithDescriptor(&descriptor);
    if (texture == nullptr)
        return nullptr;
    texture->setFramebufferOnly(framebufferOnly);
    texture->setLabel("CAMetalDrawable");
    m_DrawablesMade.fetch_add(1);
    return Autorelease(new CAMetalDrawable(this, texture));
}

void CAMetalLayer::setPresentHandler(std::function<void(CAMetalDrawable*)> handler)
{
    // The handler is read on the timeline thread, so it is replaced under the lock.
    std::lock_guard<std::mutex> guard(m_Lock);
    m_PresentHandler = std::move(handler);
}

void CAMetalLayer::Presented(CAMetalDrawable* drawable)
{
    std::function<void(CAMetalDrawable*)> handler;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Copied out and called without the lock, so the handler itself may set a new handler or
        // take the presented textures.
        handler = m_PresentHandler;
    }
    // Called before the texture joins the list, so a handler that takes the textures does not find
    // this one yet.
    if (handler)
        handler(drawable);
    std::lock_guard<std::mutex> guard(m_Lock);
    // A reader that takes no images keeps at most the latest few alive.
    constexpr size_t kKeptPresents = 8;
    // The ninth present without a reader releases the oldest texture, so the list never grows past
    // eight.
    if (m_Presented.size() == kKeptPresents)
    {
        m_Presented.front()->release();
        m_Presented.erase(m_Presented.begin());
    }
    // The list holds its own reference, which lets the texture outlive its drawable.
    m_Presented.push_back(Retain(drawable->texture()));
    m_PresentedCount.fetch_add(1);
}

std::vector<MTLTexture*> CAMetalLayer::TakePresentedTextures()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<MTLTexture*> taken;
    // The references move to the caller, who must release each texture. They come oldest first,
    // and the layer starts again with an empty list.
    taken.swap(m_Presented);
    return taken;
}
}  // namespace metalsw
