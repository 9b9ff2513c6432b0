/*
 * Holds the process-wide pointers through which separately registered modules are reached. A
 * module's setter publishes its interface with a release store and the matching getter loads it
 * with acquire, so a reader that gets the pointer also sees what the module wrote before
 * installing it. The hook, factory and allocator getters instead return a reference to one shared,
 * writable object. The getters at the end have no setter and answer with a constant null.
 */
#include "Runtime/Interfaces/ImageFilterHooks.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include <atomic>
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/IIMGUI.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IPlatformServices.h"

// One atomic word a slot: a job thread reading a slot during a module's registration sees null
// or a live interface, never a torn value.
#define ZELKO_MODULE_INTERFACE_SLOT(Type, Getter, Setter) \
    namespace { std::atomic<Type*> s_##Getter(nullptr); } \
    Type* Getter() { return s_##Getter.load(std::memory_order_acquire); } \
    void Setter(Type* value) { s_##Getter.store(value, std::memory_order_release); }

// The variable is named after the getter, s_GetIAnimation here, so the getter must be a plain
// identifier while the type may be qualified. Constant initialisation sets it to null before
// dynamic initialisers run, so an early call finds null.
ZELKO_MODULE_INTERFACE_SLOT(IAnimation, GetIAnimation, SetIAnimation)
ZELKO_MODULE_INTERFACE_SLOT(IAnimationStateNetworkProvider, GetAnimationStateNetworkProvider, SetAnimationStateNetworkProvider)
ZELKO_MODULE_INTERFACE_SLOT(IAudio, GetIAudio, SetIAudio)
ZELKO_MODULE_INTERFACE_SLOT(IEnlighten, GetIEnlighten, SetIEnlighten)
ZELKO_MODULE_INTERFACE_SLOT(IIMGUI, GetIIMGUI, SetIIMGUI)
ZELKO_MODULE_INTERFACE_SLOT(IParticleSystem, GetIParticleSystem, SetIParticleSystem)
ZELKO_MODULE_INTERFACE_SLOT(IPhysics, GetIPhysics, SetIPhysics)
ZELKO_MODULE_INTERFACE_SLOT(IRaycast, GetIRaycast, SetIRaycast)
ZELKO_MODULE_INTERFACE_SLOT(IPlatformServices, GetIPlatformServices, SetIPlatformServices)
ZELKO_MODULE_INTERFACE_SLOT(TextRendering::ITextRendering, GetTextRenderingInterface, SetTextRenderingInterface)
#undef ZELKO_MODULE_INTERFACE_SLOT

namespace { std::atomic<SkinMatricesRoutine> s_SkinMatricesRoutine(nullptr); }
// The atomic holds the routine type itself, where the macro would add a pointer to it; the
// ordering is the same.
SkinMatricesRoutine GetSkinMatricesRoutine() { return s_SkinMatricesRoutine.load(std::memory_order_acquire); }
void SetSkinMatricesRoutine(SkinMatricesRoutine routine) { s_SkinMatricesRoutine.store(routine, std::memory_order_release); }

ImageFilterHooks& GetImageFilterHooks()
{
    // Built on the first call, once even if threads race to it. The fields are not atomic, so they
    // give readers no ordering as the slots above do.
    static ImageFilterHooks hooks;
    return hooks;
}

RenderObjectHooks& GetRenderObjectHooks()
{
    static RenderObjectHooks hooks;
    return hooks;
}

AnimatedPropertyBindingFactory& GetAnimatedPropertyBindingFactory()
{
    static AnimatedPropertyBindingFactory factory;
    return factory;
}

ObjectGUIStateAllocator& GetObjectGUIStateAllocator()
{
    static ObjectGUIStateAllocator allocator;
    return allocator;
}

PhysicsComponentHooks& GetPhysicsComponentHooks()
{
    static PhysicsComponentHooks hooks;
    return hooks;
}

IPauseNotification* GetPauseNotificationInterface() { return nullptr; }
IAssetLifetime* GetAssetLifetimeInterface() { return nullptr; }
IVRPresent* GetVRPresentInterface() { return nullptr; }
ICloth* GetClothInterface() { return nullptr; }
IFrameStart* GetFrameStartInterface() { return nullptr; }
IRaycast2D* GetIRaycast2D() { return nullptr; }
ITerrain* GetTerrainInterface() { return nullptr; }
IOcclusionCulling* GetOcclusionCullingInterface() { return nullptr; }
IColliderHook* GetColliderHookInterface() { return nullptr; }
IVRDevice* GetVRDeviceInterface() { return nullptr; }
