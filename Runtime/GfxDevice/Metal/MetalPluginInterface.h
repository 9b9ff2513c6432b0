#pragma once
#include <cstdint>
#include "Runtime/Scripting/PluginInterfaces.h"

namespace metalsw
{
class NSBundle;
class MTLDevice;
class MTLCommandBuffer;
class MTLRenderCommandEncoder;
class MTLRenderPassDescriptor;
class MTLTexture;
}
struct RenderSurfaceBase;

// What native plug-ins that render with Metal reach through the interface registry: the Metal
// device's objects, its open command buffer, encoder and pass, and the textures behind render
// surfaces. Every Metal object comes retained and autoreleased (a caller that keeps none releases
// none; the bundle lives with the process); nil where there is none. Meant for plug-in events the device runs on its own thread; the
// functions read the device without locks.
struct MetalPluginInterface
{
    metalsw::NSBundle* (*bundle)();
    metalsw::MTLDevice* (*device)();
    metalsw::MTLCommandBuffer* (*commandBuffer)();
    metalsw::MTLRenderCommandEncoder* (*commandEncoder)();
    // Ends the open pass (its targets go back to the back buffer) so that the plug-in may encode.
    void (*endCommandEncoder)();
    // A new copy of the open pass's descriptor each call.
    metalsw::MTLRenderPassDescriptor* (*renderPassDescriptor)();
    RenderSurfaceBase* (*renderBufferFromHandle)(void* handle);
    // A colour surface first fetches the drawable it stands for, if it still waits for one.
    metalsw::MTLTexture* (*textureOfRenderBuffer)(RenderSurfaceBase* surface);
    metalsw::MTLTexture* (*resolvedTextureOfRenderBuffer)(RenderSurfaceBase* surface);
    metalsw::MTLTexture* (*stencilTextureOfRenderBuffer)(RenderSurfaceBase* surface);
};

constexpr PluginInterfaceGUID kMetalPluginInterfaceGUID = {0x992C8EAEA95811E5ull, 0x9A62C4B5B9876117ull};
constexpr PluginInterfaceGUID kMetalPluginInterfaceSecondGUID = {0x29F8F3D03833465Eull, 0x92138551C15D823Dull};

// Fills both tables and registers them under their identifiers, the first first (the engine's
// initialisation does this before any plug-in loads).
void RegisterMetalPluginInterface();
