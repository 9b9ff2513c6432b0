#pragma once
// The behaviours placed around a level's actors: three set-up behaviours write the actors' table
// indices and aim targets at start; ActorSkin dresses an actor in the player's theme (side A) or
// the world's (side B), once at start; ActorOutfit dresses a preview figure in a theme entry;
// BallChaser makes an actor follow the nearest ball inside its volume and HomeZone puts it back
// home; AlertZone holds an actor in its alert stance while balls are near. Balls are known by the
// ball tag, actors by the actor tag. Main thread, in engine messages.
#include "Game/Gameplay/GameRoutine.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
struct Collider;
struct Material;
}
struct ActorController;
struct HomeZone;
struct SceneRegistry;
struct ThemeAssets;
struct ThemeEntry;

struct ActorValueEntry : ManagedObject
{
    ActorController* actor;
    int32_t value;
    ZELKO_MANAGED_CLASS();
};

struct ActorAimEntry : ManagedObject
{
    ActorController* actor;
    int32_t value;
    ZelkoEngine::Transform* aimTarget;
    ZELKO_MANAGED_CLASS();
};

struct ActorTypeSetup : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ActorValueEntry*>* entries;
    void Start();
    ZELKO_MANAGED_CLASS();
};

struct ActorAimSetup : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ActorAimEntry*>* entries;
    SceneRegistry* registry;
    void Start();
    ZELKO_MANAGED_CLASS();
};

struct ActorWalkSetup : ZelkoEngine::MonoBehaviour
{
    ManagedArrayOf<ActorValueEntry*>* entries;
    void Start();
    ZELKO_MANAGED_CLASS();
};

// The materials one outfit puts on the body and trim renderers.
struct OutfitMaterials
{
    ZelkoEngine::Material* material1;
    ZelkoEngine::Material* material2;
    ZelkoEngine::Material* material3;
    ZelkoEngine::Material* variant;
};

struct ActorSkin : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* bodyObject;
    ZelkoEngine::GameObject* trimObject;
    int32_t defaultVariant;
    int32_t defaultSide;
    int32_t themeId;
    bool useFixedTheme;
    int32_t side;
    int32_t variant;
    SceneRegistry* registry;
    ThemeAssets* theme;

    void Start();
    ZELKO_MANAGED_CLASS();
};

struct ActorOutfit : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::GameObject* bodyObject;
    ZelkoEngine::GameObject* trimObject;
    bool useSecondLayout;

    void Apply(ThemeEntry* entry);
    ZELKO_MANAGED_CLASS();
};

struct BallChaser : ZelkoEngine::MonoBehaviour
{
    ActorController* actor;
    HomeZone* homeZone;
    GameObjectList* balls;

    void Start();
    void Update();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

struct HomeZone : ZelkoEngine::MonoBehaviour
{
    ActorController* actor;

    void SetActor(ActorController* value) { actor = value; }
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

// A trigger child of an actor.
struct AlertZone : ZelkoEngine::MonoBehaviour
{
    GameObjectList* balls;

    void Start();
    void Update();
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    void OnTriggerExit(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};

// Dresses the two objects (found as the body child and its trim child when not given): with the
// second layout body slot 0, trim slot 0 and body slot 4 take material 2, the variant and
// material 3; otherwise body slot 4, trim slot 0 and body slot 1 take material 1, the variant and
// material 3. The body's renderer needs five slots and the trim's one; a shorter one raises an
// index error before either renderer is given anything.
void DressActor(ZelkoEngine::Transform* owner, ZelkoEngine::GameObject*& body, ZelkoEngine::GameObject*& trim, bool secondLayout,
                const OutfitMaterials& materials);
