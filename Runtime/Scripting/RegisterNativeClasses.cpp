#include "Runtime/Scripting/RegisterNativeClasses.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Transform/RectTransform/RectTransform.h"
#include "Runtime/Misc/UnusedObjectCollector.h"
#include "Runtime/Transform/Transform.h"
#include "Modules/Audio/AudioSource.h"
#include "Modules/Audio/AudioClip.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
const int A = kClassFlagAbstract;
const int S = kClassFlagSealed;

// One row per native class in registration order. Classes whose code is part of the program
// register themselves; the others get a record without a factory, so their class IDs and their
// place in the hierarchy stay known until their code arrives.
struct NativeClass
{
    int32_t classID;
    const char* name;
    const char* classNamespace;
    int32_t baseID;
    const char* module;
    int flags;
    bool trackedAsset;
    void (*registerClass)();
    RTTI* builtRecord;
};

const NativeClass kNativeClasses[] = {
    {20, nullptr, "", 0, "Core", 0, false, &Camera::RegisterClass, &Camera::s_TypeRecord},
    {8, nullptr, "", 0, "Core", 0, false, &Behaviour::RegisterClass, &Behaviour::s_TypeRecord},
    {2, nullptr, "", 0, "Core", 0, false, &Zelko::Component::RegisterClass, &Zelko::Component::s_TypeRecord},
    {18, nullptr, "", 0, "Core", 0, false, &EditorExtension::RegisterClass, &EditorExtension::s_TypeRecord},
    {108, nullptr, "", 0, "Core", 0, false, &Light::RegisterClass, &Light::s_TypeRecord},
    {21, nullptr, "", 0, "Core", 0, false, &Material::RegisterClass, &Material::s_TypeRecord},
    {130, nullptr, "", 0, "Core", 0, false, &NamedObject::RegisterClass, &NamedObject::s_TypeRecord},
    {28, nullptr, "", 0, "Core", 0, true, &Texture2D::RegisterClass, &Texture2D::s_TypeRecord},
    {27, nullptr, "", 0, "Core", 0, true, &Texture::RegisterClass, &Texture::s_TypeRecord},
    {89, "Cubemap", "", 28, "Core", 0, true, nullptr, nullptr},
    {117, "Texture3D", "", 27, "Core", 0, true, nullptr, nullptr},
    {187, "Texture2DArray", "", 27, "Core", 0, true, nullptr, nullptr},
    {84, "RenderTexture", "", 27, "Core", 0, true, nullptr, nullptr},
    {1480428607, "LowerResBlitTexture", "", 27, "Core", 0, true, nullptr, nullptr},
    {150, nullptr, "", 0, "Core", 0, false, &PreloadData::RegisterClass, &PreloadData::s_TypeRecord},
    {1, nullptr, "", 0, "Core", 0, false, &GameObject::RegisterClass, &GameObject::s_TypeRecord},
    {47, nullptr, "", 0, "Core", 0, false, &QualitySettings::RegisterClass, &QualitySettings::s_TypeRecord},
    {6, nullptr, "", 0, "Core", 0, false, &GlobalGameManager::RegisterClass, &GlobalGameManager::s_TypeRecord},
    {9, nullptr, "", 0, "Core", 0, false, &GameManager::RegisterClass, &GameManager::s_TypeRecord},
    {25, nullptr, "", 0, "Core", 0, false, &Renderer::RegisterClass, &Renderer::s_TypeRecord},
    {48, nullptr, "", 0, "Core", 0, false, &Shader::RegisterClass, &Shader::s_TypeRecord},
    {33, nullptr, "", 0, "Core", 0, false, &MeshFilter::RegisterClass, &MeshFilter::s_TypeRecord},
    {23, nullptr, "", 0, "Core", 0, false, &MeshRenderer::RegisterClass, &MeshRenderer::s_TypeRecord},
    {133, nullptr, "", 0, "Core", 0, false, &GUIElement::RegisterClass, &GUIElement::s_TypeRecord},
    {131, nullptr, "", 0, "Core", 0, false, &GUITexture::RegisterClass, &GUITexture::s_TypeRecord},
    {92, nullptr, "", 0, "Core", 0, false, &GUILayer::RegisterClass, &GUILayer::s_TypeRecord},
    {43, nullptr, "", 0, "Core", 0, true, &Mesh::RegisterClass, &Mesh::s_TypeRecord},
    {114, nullptr, "", 0, "Core", 0, false, &MonoBehaviour::RegisterClass, &MonoBehaviour::s_TypeRecord},
    {215, "ReflectionProbe", "", 8, "Core", S, false, nullptr, nullptr},
    {49, nullptr, "", 0, "Core", 0, false, &TextAsset::RegisterClass, &TextAsset::s_TypeRecord},
    {224, nullptr, "", 0, "Core", 0, false, &UI::RectTransform::RegisterClass, &UI::RectTransform::s_TypeRecord},
    {4, nullptr, "", 0, "Core", 0, false, &Transform::RegisterClass, &Transform::s_TypeRecord},
    {213, nullptr, "", 0, "Core", 0, false, &Sprite::RegisterClass, &Sprite::s_TypeRecord},
    {132, nullptr, "", 0, "TextRendering", 0, false, &TextRenderingPrivate::GUIText::RegisterClass, &TextRenderingPrivate::GUIText::s_TypeRecord},
    {128, nullptr, "", 0, "TextRendering", 0, false, &TextRendering::Font::RegisterClass, &TextRendering::Font::s_TypeRecord},
    {83, nullptr, "", 0, "Audio", 0, false, &AudioClip::RegisterClass, &AudioClip::s_TypeRecord},
    {271, nullptr, "", 0, "Audio", 0, false, &SampleClip::RegisterClass, &SampleClip::s_TypeRecord},
    {81, nullptr, "", 0, "Audio", 0, false, &AudioListener::RegisterClass, &AudioListener::s_TypeRecord},
    {180, nullptr, "", 0, "Audio", A, false, &AudioBehaviour::RegisterClass, &AudioBehaviour::s_TypeRecord},
    {82, nullptr, "", 0, "Audio", 0, false, &AudioSource::RegisterClass, &AudioSource::s_TypeRecord},
    {198, nullptr, "", 0, "ParticleSystem", 0, false, &ParticleSystem::RegisterClass, &ParticleSystem::s_TypeRecord},
    {199, nullptr, "", 0, "ParticleSystem", 0, false, &ParticleSystemRenderer::RegisterClass, &ParticleSystemRenderer::s_TypeRecord},
    {54, nullptr, "", 0, "Physics", 0, false, &Rigidbody::RegisterClass, &Rigidbody::s_TypeRecord},
    {56, nullptr, "", 0, "Physics", 0, false, &Collider::RegisterClass, &Collider::s_TypeRecord},
    {143, nullptr, "", 0, "Physics", 0, false, &CharacterController::RegisterClass, &CharacterController::s_TypeRecord},
    {111, nullptr, "", 0, "Animation", 0, false, &Animation::RegisterClass, &Animation::s_TypeRecord},
    {221, "AnimatorOverrideController", "", 93, "Animation", 0, false, nullptr, nullptr},
    {93, "RuntimeAnimatorController", "", 130, "Animation", A, false, nullptr, nullptr},
    {96, nullptr, "", 0, "Core", 0, false, &TrailRenderer::RegisterClass, &TrailRenderer::s_TypeRecord},
    {78, nullptr, "", 0, "Core", 0, false, &TagManager::RegisterClass, &TagManager::s_TypeRecord},
    {30, nullptr, "", 0, "Core", 0, false, &GraphicsSettings::RegisterClass, &GraphicsSettings::s_TypeRecord},
    {98, nullptr, "", 0, "Core", 0, false, &DelayedCallManager::RegisterClass, &DelayedCallManager::s_TypeRecord},
    {13, nullptr, "", 0, "Core", 0, false, &InputManager::RegisterClass, &InputManager::s_TypeRecord},
    {5, nullptr, "", 0, "Core", 0, false, &TimeManager::RegisterClass, &TimeManager::s_TypeRecord},
    {141, nullptr, "", 0, "Core", 0, false, &BuildSettings::RegisterClass, &BuildSettings::s_TypeRecord},
    {129, nullptr, "", 0, "Core", 0, false, &PlayerSettings::RegisterClass, &PlayerSettings::s_TypeRecord},
    {147, nullptr, "", 0, "Core", 0, false, &ResourceManager::RegisterClass, &ResourceManager::s_TypeRecord},
    {300, nullptr, "", 0, "Core", 0, false, &RuntimeInitializeOnLoadManager::RegisterClass, &RuntimeInitializeOnLoadManager::s_TypeRecord},
    {94, "ScriptMapper", "", 6, "Core", 0, false, nullptr, nullptr},
    {55, nullptr, "", 0, "Physics", 0, false, &PhysicsManager::RegisterClass, &PhysicsManager::s_TypeRecord},
    {116, nullptr, "", 0, "Core", 0, false, &MonoManager::RegisterClass, &MonoManager::s_TypeRecord},
    {115, nullptr, "", 0, "Core", 0, false, &MonoScript::RegisterClass, &MonoScript::s_TypeRecord},
    {11, "AudioManager", "", 6, "Audio", 0, false, nullptr, nullptr},
    {310, "ZelkoConnectSettings", "", 6, "ZelkoConnect", 0, false, nullptr, nullptr},
    {301, "CloudWebServicesManager", "", 6, "CloudWebServices", 0, false, nullptr, nullptr},
    {303, "ZelkoAnalyticsManager", "", 6, "ZelkoAnalytics", 0, false, nullptr, nullptr},
    {124, "FlareLayer", "", 8, "Core", 0, false, nullptr, nullptr},
    {3, nullptr, "", 0, "Core", 0, false, &LevelGameManager::RegisterClass, &LevelGameManager::s_TypeRecord},
    {157, "LightmapSettings", "", 3, "Core", 0, false, nullptr, nullptr},
    {104, "RenderSettings", "", 3, "Core", 0, false, nullptr, nullptr},
    {207, nullptr, "", 0, "Animation", 0, false, &Motion::RegisterClass, &Motion::s_TypeRecord},
    {74, nullptr, "", 0, "Animation", 0, false, &AnimationClip::RegisterClass, &AnimationClip::s_TypeRecord},
    {95, "Animator", "", 8, "Animation", 0, false, nullptr, nullptr},
    {65, nullptr, "", 0, "Physics", 0, false, &BoxCollider::RegisterClass, &BoxCollider::s_TypeRecord},
    {137, "SkinnedMeshRenderer", "", 25, "Core", 0, false, nullptr, nullptr},
    {64, nullptr, "", 0, "Physics", 0, false, &MeshCollider::RegisterClass, &MeshCollider::s_TypeRecord},
    {136, nullptr, "", 0, "Physics", 0, false, &CapsuleCollider::RegisterClass, &CapsuleCollider::s_TypeRecord},
    {90, "Avatar", "", 130, "Animation", 0, false, nullptr, nullptr},
    {135, nullptr, "", 0, "Physics", 0, false, &SphereCollider::RegisterClass, &SphereCollider::s_TypeRecord},
    {134, nullptr, "", 0, "Physics", 0, false, &PhysicMaterial::RegisterClass, &PhysicMaterial::s_TypeRecord},
    {258, "LightProbes", "", 130, "Core", 0, false, nullptr, nullptr},
};
constexpr size_t kNativeClassCount = sizeof(kNativeClasses) / sizeof(kNativeClasses[0]);
static_assert(kNativeClassCount == 81);
// The type table numbers at most this many types and does not check it itself.
static_assert(1 + kSimpleTypeCount + kNativeClassCount <= size_t(RuntimeTypeTable::kMaxTypes));
RTTI s_PendingClassRecords[kNativeClassCount];
}

const RTTI* GetNativeClassRecord(int32_t classID)
{
    if (classID == 0)
        return &Object::s_TypeRecord;
    for (size_t i = 0; i < kNativeClassCount; ++i)
        if (kNativeClasses[i].classID == classID)
            return kNativeClasses[i].builtRecord != nullptr ? kNativeClasses[i].builtRecord : &s_PendingClassRecords[i];
    return nullptr;
}

void RegisterNativeClasses()
{
    RegisterSimpleTypes();
    for (size_t i = 0; i < kNativeClassCount; ++i)
    {
        const NativeClass& c = kNativeClasses[i];
        if (c.registerClass != nullptr)
        {
            c.registerClass();
            continue;
        }
        RegisterObjectClass(s_PendingClassRecords[i], GetNativeClassRecord(c.baseID), nullptr, c.name, c.classNamespace,
                            c.module, c.classID, 0, c.flags, ObjectClassCallbacks(),
                            c.trackedAsset ? GetTrackedAssetAttribute() : nullptr, c.trackedAsset ? 1 : 0);
    }
}
