#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"

class GfxDeviceGLES;
struct VertexStreamSource;

// The OpenGL ES device's vertex declaration: the base's stream flags and a copy of the channel
// layout it was made for, which the draws bind their attributes from. Immutable once made.
class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsInfo& layout) : VertexDeclaration(layout), channels(layout) {}
    const VertexChannelsInfo channels;
};

// Binds the attributes of the channels in mask from the streams: a channel's GL location is its
// rank among the mask's channels, as the programs bind their inputs. A stream index equal to
// streamCount reads the device's zero-filled default buffer of defaultBufferSize bytes (none when
// the size is 0); locations past the driver's attribute count are warned of and skipped. Offsets
// are stride x baseVertex + the channel's offset in pointer width. Every attribute array above 0
// that was not bound is disabled. On the thread that owns the GL context.
void BindVertexAttributes(GfxDeviceGLES& device, uint32_t mask, const VertexChannelsInfo& channels, const VertexStreamSource* streams,
                          int streamCount, uint32_t baseVertex, size_t defaultBufferSize);
