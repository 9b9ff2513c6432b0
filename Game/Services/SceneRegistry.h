#pragma once
// The scene's well-known objects, found by their fixed names or tags (SceneRegistryTable.inc)
// and cached: a cached getter returns the same object while it lives, looks again after it was
// destroyed and on every call while the scene has none (the caller gets null). Tag groups are
// searched once and kept, also when empty. The Find getters search on every call. The world and
// level numbers are read once from the active scene's name (prefix-world-level). One registry
// per scene, on the object named GameNames::RegistryObjectName. Main thread.
#include "Game/Services/ScreenClasses.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry : ZelkoEngine::MonoBehaviour
{
    using GameObject = ZelkoEngine::GameObject;

#define ZELKO_REGISTRY_NAME(GETTER, FIELD, NAME) GameObject* FIELD;
#define ZELKO_REGISTRY_TAG(GETTER, FIELD, TAG) GameObject* FIELD;
#define ZELKO_REGISTRY_GROUP(GETTER, FIELD, TAG) ManagedArrayOf<GameObject*>* FIELD;
#define ZELKO_REGISTRY_FIND_NAME(GETTER, NAME)
#define ZELKO_REGISTRY_FIND_TAG(GETTER, TAG)
#include "Game/Services/SceneRegistryTable.inc"
    GameObject* m_HitTargetObject;
    int32_t m_WorldNumber;
    int32_t m_LevelNumber;
#undef ZELKO_REGISTRY_NAME
#undef ZELKO_REGISTRY_TAG
#undef ZELKO_REGISTRY_GROUP
#undef ZELKO_REGISTRY_FIND_NAME
#undef ZELKO_REGISTRY_FIND_TAG

    void Ctor();
    void Start() {}
    void Update() {}

#define ZELKO_REGISTRY_NAME(GETTER, FIELD, NAME) GameObject* GETTER();
#define ZELKO_REGISTRY_TAG(GETTER, FIELD, TAG) GameObject* GETTER();
#define ZELKO_REGISTRY_GROUP(GETTER, FIELD, TAG) ManagedArrayOf<GameObject*>* GETTER();
#define ZELKO_REGISTRY_FIND_NAME(GETTER, NAME) static GameObject* GETTER();
#define ZELKO_REGISTRY_FIND_TAG(GETTER, TAG) static GameObject* GETTER();
#include "Game/Services/SceneRegistryTable.inc"
#undef ZELKO_REGISTRY_NAME
#undef ZELKO_REGISTRY_TAG
#undef ZELKO_REGISTRY_GROUP
#undef ZELKO_REGISTRY_FIND_NAME
#undef ZELKO_REGISTRY_FIND_TAG
    // The object of the first hit-target name, else of the second.
    GameObject* GetHitTargetObject();

    // Part 1 of the active scene's name; 1 when it has no such part or it is no integer.
    int32_t GetWorldNumber();
    // Part 2 of the active scene's name; raises (and caches nothing) when there is none or it is
    // no integer, so only level scenes ask.
    int32_t GetLevelNumber();

    // The registry of the scene: the SceneRegistry of the registry object, null without one.
    static SceneRegistry* Find();
    // The same, raising NullReferenceException without one (as the behaviours' set-up does).
    static SceneRegistry* Require();
    // The object's component of the class; raises NullReferenceException without an object.
    template<class T> static T* ComponentOf(GameObject* object)
    {
        if (!ZelkoEngine::Object::op_Implicit(object))
            RaiseManagedNullReference();
        return ComponentOfClass<T>(object);
    }
    ZELKO_MANAGED_CLASS();
};
