/*
 * Turns a channel mask and a layout into the attribute bindings of a draw. The channels are walked
 * in bit order, each masked one taking the next location and resolving its stream to a buffer. The
 * enabled bits gathered on the way then decide which arrays left on by earlier draws are turned
 * off, so that pass must come last.
 */
#include "Runtime/GfxDevice/opengles/VertexInputGLES.h"
#include <algorithm>
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Shaders/GraphicsCaps.h"

void BindVertexAttributes(GfxDeviceGLES& device, uint32_t mask, const VertexChannelsInfo& channels, const VertexStreamSource* streams,
                          int streamCount, uint32_t baseVertex, size_t defaultBufferSize)
{
    GLESApiLayer& api = device.GetApi();
    const int maxAttributes = std::min(GraphicsCaps::Instance().gles.maxVertexAttribs, kGLESMaxVertexAttributes);
    uint32_t enabled = 0;
    int location = 0;
    // Ends once the channel's bit passes the mask's highest, so an empty mask binds nothing.
    for (int c = 0; c < VertexChannelsInfo::kChannelCount && (uint64_t(1) << c) <= uint64_t(mask); ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        const VertexChannelsInfo::Channel& channel = channels.channels[c];
        const int components = channel.dimension & 7;
        const int stream = channel.stream;
        const bool usesDefault = stream == streamCount;
        const bool skipped = components == 0 || stream > streamCount || (usesDefault && defaultBufferSize == 0);
        if (!skipped)
        {
            GfxBuffer* buffer = nullptr;
            uint32_t stride = 0;
            if (usesDefault)
                buffer = device.GetOrCreateTempBuffer(defaultBufferSize);
            else
            {
                buffer = streams[stream].buffer;
                stride = streams[stream].stride;
            }
            DataBufferGLES* data = buffer != nullptr ? static_cast<BufferGLES*>(buffer)->GetDataBuffer() : nullptr;
            if (data != nullptr)
            {
                if (location < maxAttributes)
                {
                    // In pointer width: a large mesh's stride x base vertex passes 32 bits.
                    const uint64_t offset = uint64_t(stride) * uint64_t(baseVertex) + channel.offset;
                    // The default buffer is read with a stride of its components, so a draw of
                    // defaultBufferSize bytes reads zeros for every vertex.
                    const uint32_t bindStride = usesDefault ? uint32_t(components) * 4u : stride;
                    // With stride 32, base vertex 100 and channel offset 12 the offset is 3212.
                    // For the default buffer stride is still 0 here, so the base vertex does not
                    // move it.
                    api.SetVertexAttribute(location, data->GetName(), channel.format, components, bindStride, offset);
                    enabled |= 1u << location;
                }
                else
                    PrintfConsole("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", location, maxAttributes);
            }
        }
        // Advances for skipped channels too: mask 0b1011 gives channels 0, 1 and 3 the locations
        // 0, 1 and 2, and channel 3 stays at 2 even when channel 1 has no components.
        ++location;
    }
    for (int i = 1; i < maxAttributes; ++i)
        if ((enabled & (1u << i)) == 0 && (api.GetEnabledVertexAttributes() & (1u << i)) != 0)
            api.DisableVertexAttribute(i);
}
