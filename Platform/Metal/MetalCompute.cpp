/*
 * Turns a kernel descriptor into a pipeline state and keeps, for a compute pass, a text log of
 * calls next to a list of dispatch records. The setters change one MTLComputeState inside the
 * encoder, and a dispatch copies that whole state into its record, so later binds do not alter it.
 * The copy holds its own references to the bound objects, so retains and releases here must stay
 * paired. A pipeline has to be bound before a dispatch counts, and once m_Ended is set the setters
 * and dispatches change nothing.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include "Platform/Metal/MetalInternalDraws.h"
#include "Platform/Metal/MetalLayer.h"

// Compute pipelines and the compute encoder: descriptors whose entries are made on first access, a
// state that copies what they hold into plain values, and an encoder that records each call and
// each dispatch with the state bound then. The layer compiles no kernel, so nothing is run.

namespace metalsw
{
// ---- Compute pipeline descriptors and states ----

MTLStageInputOutputDescriptor::~MTLStageInputOutputDescriptor()
{
    for (MTLAttributeDescriptor* attribute : m_Attributes)
        Release(attribute);
    for (MTLBufferLayoutDescriptor* layout : m_Layouts)
        Release(layout);
}

MTLStageInputOutputDescriptor* MTLStageInputOutputDescriptor::stageInputOutputDescriptor()
{
    return Autorelease(new MTLStageInputOutputDescriptor());
}

// The descriptor keeps the entry it makes and releases it in its destructor, so the caller gets a
// borrowed pointer and the same one on a repeated call. An index past the table gives null, which
// the caller has to check before writing fields.
MTLAttributeDescriptor* MTLStageInputOutputDescriptor::attributes(NSUInteger index)
{
    if (index >= NSUInteger(kMTLMaxStageInputAttributes))
        return nullptr;
    if (m_Attributes[index] == nullptr)
        m_Attributes[index] = new MTLAttributeDescriptor();
    return m_Attributes[index];
}

MTLBufferLayoutDescriptor* MTLStageInputOutputDescriptor::layouts(NSUInteger index)
{
    if (index >= NSUInteger(kMTLMaxStageInputLayouts))
        return nullptr;
    if (m_Layouts[index] == nullptr)
        m_Layouts[index] = new MTLBufferLayoutDescriptor();
    return m_Layouts[index];
}

MTLComputePipelineDescriptor::~MTLComputePipelineDescriptor()
{
    Release(m_Function);
    Release(m_StageInput);
}

// Takes its own reference to the function and copies the rest by value, so the descriptor can be
// changed or released afterwards without touching this state.
MTLComputePipelineState::MTLComputePipelineState(const MTLComputePipelineDescriptor& descriptor, NSUInteger maxTotalThreads)
    : m_Function(Retain(descriptor.computeFunction())), m_MaxTotalThreads(maxTotalThreads)
{
    setLabel(descriptor.label());
    if (const MTLStageInputOutputDescriptor* input = descriptor.stageInputDescriptor())
    {
        hasStageInput = true;
        // attributeAt and layoutAt may give null for an entry, and that slot then keeps its
        // default. For layouts the leading true marks the slot as described, which tells a
        // described layout from an untouched one.
        for (NSUInteger i = 0; i < NSUInteger(kMTLMaxStageInputAttributes); ++i)
            if (const MTLAttributeDescriptor* from = input->attributeAt(i))
                attributes[i] = Attribute{from->format, from->offset, from->bufferIndex};
        for (NSUInteger i = 0; i < NSUInteger(kMTLMaxStageInputLayouts); ++i)
            if (const MTLBufferLayoutDescriptor* from = input->layoutAt(i))
                layouts[i] = Layout{true, from->stride, from->stepFunction, from->stepRate};
        indexType = input->indexType;
        indexBufferIndex = input->indexBufferIndex;
    }
}

MTLComputePipelineState::~MTLComputePipelineState()
{
    Release(m_Function);
}

// The state comes back from new without an Autorelease, so the caller owns the reference; the
// error object is autoreleased. The reflection output is cleared on success and failure alike,
// while the error output is written only on failure.
MTLComputePipelineState* MTLDevice::newComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor* descriptor, NSUInteger,
                                                                          NSObject** reflection, NSError** error)
{
    if (reflection != nullptr)
        *reflection = nullptr;
    const MTLFunction* function = descriptor != nullptr ? descriptor->computeFunction() : nullptr;
    // The order of the tests matters: functionType() is reached only once the descriptor and its
    // function are known not to be null.
    const char* reason = descriptor == nullptr                              ? "No descriptor was given"
                         : function == nullptr                              ? "No compute function was set"
                         : function->functionType() != MTLFunctionTypeKernel ? "The function is not a kernel"
                                                                             : nullptr;
    if (reason != nullptr)
    {
        if (error != nullptr)
            *error = Autorelease(new NSError("Compute pipeline creation failed", reason));
        return nullptr;
    }
    return new MTLComputePipelineState(*descriptor, maxTotalThreadsPerThreadgroup());
}

// ---- Recorded compute state ----

void MTLComputeState::RetainAll()
{
    Retain(pipeline);
    for (MTLBuffer* buffer : buffers)
        Retain(buffer);
    for (MTLTexture* texture : textures)
        Retain(texture);
    for (MTLSamplerState* sampler : samplers)
        Retain(sampler);
}

void MTLComputeState::ReleaseAll()
{
    Release(pipeline);
    for (MTLBuffer* buffer : buffers)
        Release(buffer);
    for (MTLTexture* texture : textures)
        Release(texture);
    for (MTLSamplerState* sampler : samplers)
        Release(sampler);
}

// Assignment starts by releasing what this object holds, so the pointer members must already be
// null from their own initialisers when this body runs.
MTLComputeState::MTLComputeState(const MTLComputeState& other)
{
    *this = other;
}

MTLComputeState& MTLComputeState::operator=(const MTLComputeState& other)
{
    // Without this test a self-assignment would release the held objects first and might destroy
    // them before RetainAll could take them again. With two distinct states, the other one's
    // references keep shared objects alive in between.
    if (this == &other)
        return *this;
    ReleaseAll();
    pipeline = other.pipeline;
    std::copy(std::begin(other.buffers), std::end(other.buffers), std::begin(buffers));
    std::copy(std::begin(other.bufferOffsets), std::end(other.bufferOffsets), std::begin(bufferOffsets));
    for (int i = 0; i < kMTLMaxBufferBindings; ++i)
        inlineBytes[i] = other.inlineBytes[i];
    std::copy(std::begin(other.textures), std::end(other.textures), std::begin(textures));
    std::copy(std::begin(other.samplers), std::end(other.samplers), std::begin(samplers));
    stageInRegion = other.stageInRegion;
    stageInRegionSet = other.stageInRegionSet;
    // The copies above moved bare pointers; this gives the new holder its own references, which
    // ReleaseAll later drops. A pointer member added to the state has to appear in RetainAll,
    // ReleaseAll and this assignment together.
    RetainAll();
    return *this;
}

MTLComputeState::~MTLComputeState()
{
    ReleaseAll();
}

MTLComputePassRecord::~MTLComputePassRecord()
{
    // Only the indirect buffer is released by hand, matching the Retain made when the dispatch was
    // recorded. The objects in the dispatch's state are released by that state's own destructor.
    for (MTLDispatchRecord& dispatch : dispatches)
        Release(dispatch.indirectBuffer);
}

// ---- Compute encoder ----

void MTLComputeCommandEncoder::Note(const char* format, ...)
{
    // Callers may log without testing m_Ended themselves, since a late call leaves no text. The
    // setters still need their own test for the state change.
    if (m_Ended)
        return;
    va_list arguments;
    va_start(arguments, format);
    AppendCallText(m_Owner->m_ComputePasses[m_PassIndex]->calls, format, arguments);
    va_end(arguments);
}

void MTLComputeCommandEncoder::setComputePipelineState(MTLComputePipelineState* state)
{
    Note("setComputePipelineState %s", DescribeObject(state).c_str());
    if (!m_Ended)
        Assign(m_State.pipeline, state);
}

namespace
{
// A slot holds either a buffer or inline bytes, so binding a buffer drops bytes left by an earlier
// setBytes. An index past the table changes nothing, though setBuffer has already logged the call
// by then.
void BindComputeBuffer(MTLComputeState& state, MTLBuffer* buffer, NSUInteger offset, NSUInteger index)
{
    if (index >= NSUInteger(kMTLMaxBufferBindings))
        return;
    Assign(state.buffers[index], buffer);
    state.bufferOffsets[index] = offset;
    state.inlineBytes[index].clear();
}
}

void MTLComputeCommandEncoder::setBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index)
{
    Note("setBuffer %s offset=%llu index=%llu", DescribeObject(buffer).c_str(), (unsigned long long)offset, (unsigned long long)index);
    if (!m_Ended)
        BindComputeBuffer(m_State, buffer, offset, index);
}

void MTLComputeCommandEncoder::setBufferOffset(NSUInteger offset, NSUInteger index)
{
    Note("setBufferOffset offset=%llu index=%llu", (unsigned long long)offset, (unsigned long long)index);
    // Moves the offset alone and leaves the bound buffer in place. The offset is stored without
    // comparing it with the buffer's length.
    if (!m_Ended && index < NSUInteger(kMTLMaxBufferBindings))
        m_State.bufferOffsets[index] = offset;
}

void MTLComputeCommandEncoder::setBuffers(MTLBuffer* const* buffers, const NSUInteger* offsets, NSUInteger location, NSUInteger length)
{
    Note("setBuffers range=%llu+%llu", (unsigned long long)location, (unsigned long long)length);
    // A null array makes the loop run zero times, so the call is logged but binds nothing. Range
    // checking is left to BindComputeBuffer, slot by slot, so the part of a range that fits is
    // still bound.
    for (NSUInteger i = 0; !m_Ended && buffers != nullptr && offsets != nullptr && i < length; ++i)
        BindComputeBuffer(m_State, buffers[i], offsets[i], location + i);
}

void MTLComputeCommandEncoder::setBytes(const void* bytes, NSUInteger length, NSUInteger index)
{
    Note("setBytes length=%llu index=%llu", (unsigned long long)length, (unsigned long long)index);
    // The platform limits inline bytes to 4 KiB.
    if (m_Ended || index >= NSUInteger(kMTLMaxBufferBindings) || bytes == nullptr || length > 4096)
        return;
    // The reverse of BindComputeBuffer: the buffer and its offset go so that the bytes are the
    // slot's sole content. The bytes are copied, so the caller's memory may be reused after the
    // call. A length of 4096 is accepted and 4097 leaves the earlier binding as it was; a length
    // of 0 empties the slot.
    Assign(m_State.buffers[index], static_cast<MTLBuffer*>(nullptr));
    m_State.bufferOffsets[index] = 0;
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    m_State.inlineBytes[index].assign(begin, begin + length);
}

void MTLComputeCommandEncoder::setTexture(MTLTexture* texture, NSUInteger index)
{
    Note("setTexture %s index=%llu", DescribeObject(texture).c_str(), (unsigned long long)index);
    if (!m_Ended && index < NSUInteger(kMTLMaxTextureBindings))
        Assign(m_State.textures[index], texture);
}

void MTLComputeCommandEncoder::setTextures(MTLTexture* const* textures, NSUInteger location, NSUInteger length)
{
    Note("setTextures location=%llu length=%llu", (unsigned long long)location, (unsigned long long)length);
    // Slots of the range past the table's end are ignored, as single binds past it are.
    for (NSUInteger i = 0; !m_Ended && textures != nullptr && i < length; ++i)
        if (location + i < NSUInteger(kMTLMaxTextureBindings))
            Assign(m_State.textures[location + i], textures[i]);
}

void MTLComputeCommandEncoder::setSamplerState(MTLSamplerState* sampler, NSUInteger index)
{
    Note("setSamplerState index=%llu", (unsigned long long)index);
    if (!m_Ended && index < NSUInteger(kMTLMaxSamplerBindings))
        Assign(m_State.samplers[index], sampler);
}

void MTLComputeCommandEncoder::setSamplerStates(MTLSamplerState* const* samplers, NSUInteger location, NSUInteger length)
{
    Note("setSamplerStates location=%llu length=%llu", (unsigned long long)location, (unsigned long long)length);
    for (NSUInteger i = 0; !m_Ended && samplers != nullptr && i < length; ++i)
        if (location + i < NSUInteger(kMTLMaxSamplerBindings))
            Assign(m_State.samplers[location + i], samplers[i]);
}

void MTLComputeCommandEncoder::setStageInRegion(const MTLRegion& region)
{
    Note("setStageInRegion %llu %llu %llu %llu %llu %llu", (unsigned long long)region.origin.x, (unsigned long long)region.origin.y,
         (unsigned long long)region.origin.z, (unsigned long long)region.size.width, (unsigned long long)region.size.height,
         (unsigned long long)region.size.depth);
    if (m_Ended)
        return;
    m_State.stageInRegion = region;
    // The flag tells a region that was set, even one of zero size, from a region never given.
    m_State.stageInRegionSet = true;
}

void MTLComputeCommandEncoder::dispatchThreadgroups(const MTLSize& threadgroupsPerGrid, const MTLSize& threadsPerThreadgroup)
{
    // Unlike the setters, a dispatch refused here leaves no line in the log either, so logged
    // dispatches and dispatch records stay in step.
    if (m_Ended || m_State.pipeline == nullptr)
        return;
    Note("dispatchThreadgroups %llu %llu %llu threads=%llu %llu %llu", (unsigned long long)threadgroupsPerGrid.width,
         (unsigned long long)threadgroupsPerGrid.height, (unsigned long long)threadgroupsPerGrid.depth,
         (unsigned long long)threadsPerThreadgroup.width, (unsigned long long)threadsPerThreadgroup.height,
         (unsigned long long)threadsPerThreadgroup.depth);
    MTLDispatchRecord dispatch;
    dispatch.threadgroups = threadgroupsPerGrid;
    dispatch.threadsPerThreadgroup = threadsPerThreadgroup;
    // Snapshots the bindings by value, with references of its own. Binding another texture and
    // dispatching again therefore gives two records with different textures.
    dispatch.state = m_State;
    m_Owner->m_ComputePasses[m_PassIndex]->dispatches.push_back(dispatch);
}

void MTLComputeCommandEncoder::dispatchThreadgroupsWithIndirectBuffer(MTLBuffer* indirectBuffer, NSUInteger indirectBufferOffset,
                                                                      const MTLSize& threadsPerThreadgroup)
{
    // The platform requires the three group counts to lie in the buffer.
    if (m_Ended || m_State.pipeline == nullptr || indirectBuffer == nullptr || indirectBufferOffset > indirectBuffer->length() ||
        indirectBuffer->length() - indirectBufferOffset < 12)
        return;
    Note("dispatchThreadgroups indirect %s offset=%llu threads=%llu %llu %llu", DescribeObject(indirectBuffer).c_str(),
         (unsigned long long)indirectBufferOffset, (unsigned long long)threadsPerThreadgroup.width,
         (unsigned long long)threadsPerThreadgroup.height, (unsigned long long)threadsPerThreadgroup.depth);
    MTLDispatchRecord dispatch;
    dispatch.threadsPerThreadgroup = threadsPerThreadgroup;
    // This reference belongs to the record stored in the pass, whose destructor releases it. The
    // group counts are not read here: threadgroups keeps its default, and a non-null
    // indirectBuffer marks where the counts come from.
    dispatch.indirectBuffer = Retain(indirectBuffer);
    dispatch.indirectBufferOffset = indirectBufferOffset;
    dispatch.state = m_State;
    m_Owner->m_ComputePasses[m_PassIndex]->dispatches.push_back(dispatch);
}

void MTLComputeCommandEncoder::endEncoding()
{
    // m_Ended is read before the base class runs its own end, so the pass is marked only by an end
    // that arrives while the encoder is still open.
    if (!m_Ended)
        m_Owner->m_ComputePasses[m_PassIndex]->ended = true;
    MTLCommandEncoder::endEncoding();
}
}  // namespace metalsw
