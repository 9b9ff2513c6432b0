#pragma once

// Global slots through which the core and the renderers reach optional modules. A module stores
// its interface when it registers and clears it at shutdown; every caller tests the pointer for
// null, so a module absent from the build simply leaves its slot empty. Written on the main thread
// during registration and shutdown, read without locks from any thread.

class IAnimation;
class IAnimationStateNetworkProvider;
class IAudio;
class IEnlighten;
class IIMGUI;
class IParticleSystem;
class IPhysics;
class IRaycast;
namespace TextRendering { class ITextRendering; }

IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* value);
IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider();
void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* value);
IAudio* GetIAudio();
void SetIAudio(IAudio* value);
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* value);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* value);
IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* value);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* value);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* value);
TextRendering::ITextRendering* GetTextRenderingInterface();
void SetTextRenderingInterface(TextRendering::ITextRendering* value);

// Slots no module of this program installs: they always answer null.
class IPauseNotification;
class IAssetLifetime;
class IVRPresent;
class ICloth;
class IFrameStart;
class IRaycast2D;
class ITerrain;
class IOcclusionCulling;
class IColliderHook;
class IVRDevice;

IPauseNotification* GetPauseNotificationInterface();
IAssetLifetime* GetAssetLifetimeInterface();
IVRPresent* GetVRPresentInterface();
ICloth* GetClothInterface();
IFrameStart* GetFrameStartInterface();
IRaycast2D* GetIRaycast2D();
ITerrain* GetTerrainInterface();
IOcclusionCulling* GetOcclusionCullingInterface();
IColliderHook* GetColliderHookInterface();
IVRDevice* GetVRDeviceInterface();
