#include "Runtime/Scripting/RegisterNativeClasses.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/UnusedObjectCollector.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Classes known by ID and place in the hierarchy whose code arrives with their own subsystems.
struct PendingClass
{
    int32_t classID;
    const char* name;
    const char* classNamespace;
    int32_t baseID;
    const char* module;
    int flags;
    bool trackedAsset;
};

const int A = kClassFlagAbstract;
const int S = kClassFlagSealed;

const PendingClass kPendingClasses[] = {
    {11, "AudioManager", "", 6, "Audio", 0, false},
    {13, "InputManager", "", 6, "Core", 0, false},
    {20, "Camera", "", 8, "Core", S, false},
    {21, "Material", "", 130, "Core", 0, false},
    {23, "MeshRenderer", "", 25, "Core", S, false},
    {25, "Renderer", "", 2, "Core", A, false},
    {27, "Texture", "", 130, "Core", A, true},
    {28, "Texture2D", "", 27, "Core", 0, true},
    {30, "GraphicsSettings", "", 6, "Core", 0, false},
    {33, "MeshFilter", "", 2, "Core", 0, false},
    {43, "Mesh", "", 130, "Core", 0, true},
    {47, "QualitySettings", "", 6, "Core", 0, false},
    {48, "Shader", "", 130, "Core", 0, false},
    {49, "TextAsset", "", 130, "Core", 0, false},
    {54, "Rigidbody", "", 2, "Physics", S, false},
    {55, "PhysicsManager", "", 6, "Physics", 0, false},
    {56, "Collider", "", 2, "Physics", A, false},
    {64, "MeshCollider", "", 56, "Physics", S, false},
    {65, "BoxCollider", "", 56, "Physics", S, false},
    {74, "AnimationClip", "", 207, "Animation", 0, false},
    {81, "AudioListener", "", 180, "Audio", 0, false},
    {82, "AudioSource", "", 180, "Audio", 0, false},
    {83, "AudioClip", "", 271, "Audio", 0, false},
    {84, "RenderTexture", "", 27, "Core", 0, true},
    {89, "Cubemap", "", 28, "Core", 0, true},
    {90, "Avatar", "", 130, "Animation", 0, false},
    {92, "GUILayer", "", 8, "Core", 0, false},
    {93, "RuntimeAnimatorController", "", 130, "Animation", A, false},
    {94, "ScriptMapper", "", 6, "Core", 0, false},
    {95, "Animator", "", 8, "Animation", 0, false},
    {96, "TrailRenderer", "", 25, "Core", 0, false},
    {104, "RenderSettings", "", 3, "Core", 0, false},
    {108, "Light", "", 8, "Core", S, false},
    {111, "Animation", "", 8, "Animation", S, false},
    {116, "MonoManager", "", 6, "Core", 0, false},
    {117, "Texture3D", "", 27, "Core", 0, true},
    {124, "FlareLayer", "", 8, "Core", 0, false},
    {128, "Font", "TextRendering", 130, "TextRendering", 0, false},
    {131, "GUITexture", "", 133, "Core", 0, false},
    {132, "GUIText", "TextRenderingPrivate", 133, "TextRendering", 0, false},
    {133, "GUIElement", "", 8, "Core", A, false},
    {134, "PhysicMaterial", "", 130, "Physics", 0, false},
    {135, "SphereCollider", "", 56, "Physics", S, false},
    {136, "CapsuleCollider", "", 56, "Physics", S, false},
    {137, "SkinnedMeshRenderer", "", 25, "Core", 0, false},
    {143, "CharacterController", "", 56, "Physics", S, false},
    {150, "PreloadData", "", 130, "Core", 0, true},
    {157, "LightmapSettings", "", 3, "Core", 0, false},
    {180, "AudioBehaviour", "", 8, "Audio", A, false},
    {187, "Texture2DArray", "", 27, "Core", 0, true},
    {198, "ParticleSystem", "", 2, "ParticleSystem", S, false},
    {199, "ParticleSystemRenderer", "", 25, "ParticleSystem", S, false},
    {207, "Motion", "", 130, "Animation", A, false},
    {213, "Sprite", "", 130, "Core", 0, false},
    {215, "ReflectionProbe", "", 8, "Core", S, false},
    {221, "AnimatorOverrideController", "", 93, "Animation", 0, false},
    {224, "RectTransform", "UI", 4, "Core", S, false},
    {258, "LightProbes", "", 130, "Core", 0, false},
    {271, "SampleClip", "", 130, "Audio", 0, false},
    {301, "CloudWebServicesManager", "", 6, "CloudWebServices", 0, false},
    {303, "ZelkoAnalyticsManager", "", 6, "ZelkoAnalytics", 0, false},
    {310, "ZelkoConnectSettings", "", 6, "ZelkoConnect", 0, false},
    {1480428607, "LowerResBlitTexture", "", 27, "Core", 0, true},
};
constexpr size_t kPendingClassCount = sizeof(kPendingClasses) / sizeof(kPendingClasses[0]);
RTTI s_PendingClassRecords[kPendingClassCount];

struct BuiltClass
{
    int32_t classID;
    RTTI* record;
};
const BuiltClass kBuiltClasses[] = {
    {0, &Object::s_TypeRecord},
    {1, &GameObject::s_TypeRecord},
    {2, &Zelko::Component::s_TypeRecord},
    {3, &LevelGameManager::s_TypeRecord},
    {4, &Transform::s_TypeRecord},
    {5, &TimeManager::s_TypeRecord},
    {6, &GlobalGameManager::s_TypeRecord},
    {8, &Behaviour::s_TypeRecord},
    {9, &GameManager::s_TypeRecord},
    {18, &EditorExtension::s_TypeRecord},
    {78, &TagManager::s_TypeRecord},
    {98, &DelayedCallManager::s_TypeRecord},
    {114, &MonoBehaviour::s_TypeRecord},
    {115, &MonoScript::s_TypeRecord},
    {129, &PlayerSettings::s_TypeRecord},
    {141, &BuildSettings::s_TypeRecord},
    {147, &ResourceManager::s_TypeRecord},
    {300, &RuntimeInitializeOnLoadManager::s_TypeRecord},
    {130, &NamedObject::s_TypeRecord},
};

const RTTI* RecordForClassID(int32_t classID)
{
    for (const BuiltClass& built : kBuiltClasses)
        if (built.classID == classID)
            return built.record;
    for (size_t i = 0; i < kPendingClassCount; ++i)
        if (kPendingClasses[i].classID == classID)
            return &s_PendingClassRecords[i];
    return nullptr;
}
}

void RegisterNativeClasses()
{
    RegisterSimpleTypes();

    EditorExtension::RegisterClass();
    GameObject::RegisterClass();
    Zelko::Component::RegisterClass();
    GameManager::RegisterClass();
    GlobalGameManager::RegisterClass();
    LevelGameManager::RegisterClass();
    Transform::RegisterClass();
    Behaviour::RegisterClass();
    NamedObject::RegisterClass();
    TimeManager::RegisterClass();
    PlayerSettings::RegisterClass();
    BuildSettings::RegisterClass();
    RuntimeInitializeOnLoadManager::RegisterClass();
    ResourceManager::RegisterClass();
    DelayedCallManager::RegisterClass();
    TagManager::RegisterClass();
    MonoBehaviour::RegisterClass();
    MonoScript::RegisterClass();

    for (size_t i = 0; i < kPendingClassCount; ++i)
    {
        const PendingClass& c = kPendingClasses[i];
        RegisterObjectClass(s_PendingClassRecords[i], RecordForClassID(c.baseID), nullptr, c.name, c.classNamespace,
                            c.module, c.classID, 0, c.flags, ObjectClassCallbacks(),
                            c.trackedAsset ? GetTrackedAssetAttribute() : nullptr, c.trackedAsset ? 1 : 0);
    }
}
