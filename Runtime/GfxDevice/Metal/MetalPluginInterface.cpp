/*
 * Offers native plugins a table of functions that reach the Metal device's current objects.
 * RegisterMetalPluginInterface fills the tables and registers them at start-up; each call then
 * looks up the device afresh, so the accessors that need one answer null while there is none.
 * Render buffer handles go through PluginRenderBufferFromHandle first, and its result is what the
 * texture functions take.
 */
#include "Runtime/GfxDevice/Metal/MetalPluginInterface.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalShellProvider.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"

using namespace metalsw;

namespace
{
// Retain paired with Autorelease keeps the object alive until the current autorelease pool drains,
// even if the device drops it meanwhile. A plugin that needs it longer must retain it, and must
// not release what it did not retain.
template<class T>
T* Handed(T* object)
{
    return object != nullptr ? Autorelease(Retain(object)) : nullptr;
}

// The layer's bundle lives as long as the process: it takes no references.
NSBundle* PluginBundle()
{
    return GetMetalShellProvider().metalBundle();
}

MTLDevice* PluginDevice()
{
    return Handed(GetMetalDevice());
}

MTLCommandBuffer* PluginCommandBuffer()
{
    GfxDeviceMetal* device = GetGfxDeviceMetal();
    return device != nullptr ? Handed(device->GetCommandBuffer()) : nullptr;
}

MTLRenderCommandEncoder* PluginCommandEncoder()
{
    GfxDeviceMetal* device = GetGfxDeviceMetal();
    return device != nullptr ? Handed(device->GetRenderEncoder()) : nullptr;
}

// A Metal command buffer allows one open encoder at a time, so a plugin has to call this before it
// starts an encoder of its own.
void PluginEndCommandEncoder()
{
    if (GfxDeviceMetal* device = GetGfxDeviceMetal())
        device->EndPass(false);
}

MTLRenderPassDescriptor* PluginRenderPassDescriptor()
{
    GfxDeviceMetal* device = GetGfxDeviceMetal();
    MTLRenderPassDescriptor* pass = device != nullptr ? device->GetPassDescriptor() : nullptr;
    // The plugin gets a copy, so its changes do not reach the device's descriptor. The copy
    // already carries a reference, hence Autorelease alone; Handed would retain once more and leak
    // it.
    return pass != nullptr ? Autorelease(pass->copy()) : nullptr;
}

RenderSurfaceBase* PluginRenderBufferFromHandle(void* handle)
{
    // A client surface record stands for the device's own.
    RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(handle);
    // The texture functions cast straight to RenderSurfaceMetal, so a client record must be
    // swapped for its real surface here. Null passes through.
    return surface != nullptr && surface->isClientSurface != 0 ? static_cast<ClientRenderSurface*>(surface)->realSurface : surface;
}

// The colour surface with the drawable it stands for attached.
RenderSurfaceMetal* AttachedColor(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metal = static_cast<RenderSurfaceMetal*>(surface);
    GfxDeviceMetal* device = GetGfxDeviceMetal();
    // Attaching comes before the callers read the texture members, which would otherwise lack the
    // drawable's texture. Depth surfaces pass unchanged.
    if (metal != nullptr && metal->isColor != 0 && device != nullptr)
        device->AttachSurfaceDrawable(*metal);
    return metal;
}

MTLTexture* PluginTextureOfRenderBuffer(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metal = AttachedColor(surface);
    return metal != nullptr ? Handed(metal->texture) : nullptr;
}

MTLTexture* PluginResolvedTextureOfRenderBuffer(RenderSurfaceBase* surface)
{
    // Only colour surfaces have a resolve texture to give; a depth surface answers null.
    RenderSurfaceMetal* metal = surface != nullptr && surface->isColor != 0 ? AttachedColor(surface) : nullptr;
    return metal != nullptr ? Handed(metal->resolveTexture) : nullptr;
}

MTLTexture* PluginStencilTextureOfRenderBuffer(RenderSurfaceBase* surface)
{
    const RenderSurfaceMetal* metal = static_cast<const RenderSurfaceMetal*>(surface);
    // The reverse case: stencil belongs to depth surfaces, so colour ones answer null.
    return metal != nullptr && metal->isColor == 0 ? Handed(metal->stencilTexture) : nullptr;
}

// One table for each of the two GUIDs, with equal contents. They are static because the registry
// is given their addresses.
MetalPluginInterface s_MetalPluginTables[2];

// After the registry exists (its own node has order 0).
InitCleanupRegistry::Node s_MetalPluginNode;
RegisterInitCleanup s_MetalPluginRegistration(s_MetalPluginNode, [](void*) { RegisterMetalPluginInterface(); }, nullptr, 1);
}  // namespace

void RegisterMetalPluginInterface()
{
    // The initialiser is positional, so its order must match the fields of MetalPluginInterface.
    // Filling comes before registration, so no empty table is published.
    for (MetalPluginInterface& table : s_MetalPluginTables)
        table = MetalPluginInterface{&PluginBundle,
                                     &PluginDevice,
                                     &PluginCommandBuffer,
                                     &PluginCommandEncoder,
                                     &PluginEndCommandEncoder,
                                     &PluginRenderPassDescriptor,
                                     &PluginRenderBufferFromHandle,
                                     &PluginTextureOfRenderBuffer,
                                     &PluginResolvedTextureOfRenderBuffer,
                                     &PluginStencilTextureOfRenderBuffer};
    PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
    if (registry == nullptr)
        return;
    registry->RegisterInterface(kMetalPluginInterfaceGUID, &s_MetalPluginTables[0]);
    registry->RegisterInterface(kMetalPluginInterfaceSecondGUID, &s_MetalPluginTables[1]);
}
