/*
 * Builds Metal compute pipeline states from keys and caches them, so that equal keys share one
 * state. GetOrCreate looks the key up and, on a miss, has CreateComputePipelineState fill a
 * descriptor, with a stage input when the key has a declaration. The outcome is stored whether or
 * not it is null. Each entry owns a reference to its state and to its key's function, and both
 * Remove and the destructor give the two back together.
 */
#include "Runtime/GfxDevice/Metal/MetalComputePipelines.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalRenderPipeline.h"
#include "Runtime/GfxDevice/Metal/VertexDeclarationMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace metalsw;

namespace
{
// The stage input of the key: its channels at their attribute indices, each stream that carries
// one with a layout stepping through the grid; false (logged) for an index beyond the 31 slots.
bool DescribeStageInput(const ComputePipelineKey& key, MTLStageInputOutputDescriptor* input)
{
    const VertexChannelsInfo& channels = key.declaration->GetChannels();
    // Filled by the channel loop and read by the layout loop, so that a stream shared by several
    // channels gets its layout written once.
    bool streamUsed[4] = {};
    for (int c = 0; c < VertexChannelsInfo::kChannelCount; ++c)
    {
        // A channel takes part only when its mask bit is set and its attribute index is not
        // negative.
        if ((key.channelMask & (1u << c)) == 0 || key.attributeIndices[c] < 0)
            continue;
        const ChannelInfo& channel = channels.channels[c];
        // The mask keeps the stream within the four entries of streamUsed and key.strides.
        const uint32_t stream = channel.stream & 3u;
        MTLAttributeDescriptor* attribute = input->attributes(NSUInteger(key.attributeIndices[c]));
        // Checked before anything is written through the attribute, and it also guarantees that
        // the layout index used in the second loop is below the slot limit.
        if (attribute == nullptr || key.firstBuffer + stream >= uint32_t(kMTLMaxStageInputLayouts))
        {
            ErrorString(Format("Metal: a compute pipeline's stage input reads channel %d at attribute %d from buffer %u, beyond the 31 slots; "
                               "the pipeline is not made",
                               c, int(key.attributeIndices[c]), key.firstBuffer + stream)
                            .c_str());
            return false;
        }
        attribute->format = MTLAttributeFormat(VertexChannelToVertexFormat(channel));
        attribute->offset = channel.offset;
        attribute->bufferIndex = key.firstBuffer + stream;
        streamUsed[stream] = true;
    }
    for (uint32_t s = 0; s < 4; ++s)
    {
        // A stride of 0xFF leaves the layout untouched, even when a channel reads from that
        // stream.
        if (!streamUsed[s] || key.strides[s] == 0xFF)
            continue;
        MTLBufferLayoutDescriptor* layout = input->layouts(key.firstBuffer + s);
        // Stride 0 means one value for the whole grid: the layout gets stride 16, the constant
        // step function and rate 0. Stride 24 with a 16-bit index buffer gets stride 24, the
        // indexed step function and rate 1.
        const bool constant = key.strides[s] == 0;
        layout->stride = constant ? 16 : key.strides[s];
        layout->stepFunction = constant ? MTLStepFunctionConstant
                               : key.indexType != 0 ? MTLStepFunctionThreadPositionInGridXIndexed
                                                    : MTLStepFunctionThreadPositionInGridX;
        layout->stepRate = constant ? 0 : 1;
    }
    if (key.indexType != 0)
    {
        // Only 4 selects 32-bit indices; any other non-zero type is read as 16-bit.
        input->indexType = key.indexType == 4 ? MTLIndexTypeUInt32 : MTLIndexTypeUInt16;
        // The index buffer sits just below the stage input's first buffer.
        input->indexBufferIndex = key.firstBuffer > 0 ? key.firstBuffer - 1u : 0u;
    }
    return true;
}

MTLComputePipelineState* CreateComputePipelineState(const ComputePipelineKey& key)
{
    MTLDevice* device = GetMetalDevice();
    if (device == nullptr || key.function == nullptr)
        return nullptr;
    // Drains on every return path and frees the autoreleased descriptors. The state comes from a
    // "new" method, so its reference belongs to the caller and outlives the pool.
    NSAutoreleasePool pool;
    MTLComputePipelineDescriptor* descriptor = Autorelease(static_cast<MTLComputePipelineDescriptor*>(NewMetalDescriptor("MTLComputePipelineDescriptor")));
    if (descriptor == nullptr)
        return nullptr;
    descriptor->setComputeFunction(key.function);
    // The capability is tested first, so the function's label is not touched where the protocol
    // lacks label support.
    if (GraphicsCaps::Instance().metalHasFunctionLabels && !key.function->label().empty())
        descriptor->setLabel(key.function->label());
    if (key.declaration != nullptr)
    {
        MTLStageInputOutputDescriptor* input =
            Autorelease(static_cast<MTLStageInputOutputDescriptor*>(NewMetalDescriptor("MTLStageInputOutputDescriptor")));
        // A stage input that cannot be described abandons the whole pipeline, and the caller
        // stores null for the key.
        if (input == nullptr || !DescribeStageInput(key, input))
            return nullptr;
        descriptor->setStageInputDescriptor(input);
    }
    NSError* error = nullptr;
    MTLComputePipelineState* state = device->newComputePipelineStateWithDescriptor(descriptor, 0, nullptr, &error);
    // The message is printed while the pool is still alive, as the error object may be
    // autoreleased.
    if (state == nullptr && error != nullptr)
        PrintfConsole("Metal: Error creating compute pipeline state: %s\n%s\n", error->localizedDescription().c_str(),
                      error->localizedFailureReason().c_str());
    return state;
}
}

MetalComputePipelineTable::~MetalComputePipelineTable()
{
    for (auto& entry : m_Entries)
    {
        Release(entry.second);
        Release(entry.first.function);
    }
}

MTLComputePipelineState* MetalComputePipelineTable::GetOrCreate(const ComputePipelineKey& key)
{
    // The end test, not the pointer, tells a miss from a hit: a stored null is a hit and is
    // returned without another attempt.
    const auto found = m_Entries.find(key);
    if (found != m_Entries.end())
        return found->second;
    MTLComputePipelineState* state = CreateComputePipelineState(key);
    // The entry keeps its function: a key naming a released one could match a new function made
    // at the same address.
    Retain(key.function);
    m_Entries.emplace(key, state);
    return state;
}

void MetalComputePipelineTable::Remove(const MTLComputePipelineState* state)
{
    // Failed entries hold null, so a null argument would match all of them and let their keys be
    // compiled again.
    if (state == nullptr)
        return;
    // The map is ordered by key, not by state, so every entry has to be visited; several keys may
    // hold the same state.
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (it->second != state)
        {
            ++it;
            continue;
        }
        // Both references are given back before erase, which destroys the key that holds the
        // function pointer. Erase then returns the next valid iterator.
        Release(it->second);
        Release(it->first.function);
        it = m_Entries.erase(it);
    }
}
