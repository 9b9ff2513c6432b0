/*
 * Finds a scene's shared objects and reads its world and level numbers, keeping results in the
 * registry's fields so that later calls can skip the search. Most getters are generated:
 * SceneRegistryTable.inc is included under changing macro definitions, once for the getter bodies
 * and twice more to register fields and methods. A new table entry therefore reaches all three
 * places by itself, while the hit target and the two numbers are written out by hand. Other
 * classes enter through Find or Require.
 */
#include "Game/Services/SceneRegistry.h"
#include "Game/Names/ManagedTexts.h"
#include <cstring>
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"

using ZelkoEngine::GameObject;
using ZelkoEngine::Object;

using GameTexts::Text;

namespace
{
// The cache is taken by reference, so the search result lands directly in the registry's own
// field. The engine's comparison is used instead of a plain pointer test because a destroyed
// object still has a non-null pointer; it counts as null here and is searched again.
GameObject* Cached(GameObject*& cache, const char* text, bool byTag)
{
    if (Object::op_Inequality(cache, nullptr))
        return cache;
    // A failed search stores null, which the test above does not accept, so the next call searches
    // again and can find an object created in the meantime.
    cache = byTag ? GameObject::FindWithTag(Text(text)) : GameObject::Find(Text(text));
    return cache;
}

// The active scene's name split at every '-'.
ManagedArray* SceneNameParts()
{
    // Split takes its separators as an array, so the one dash is wrapped in an array of length 1.
    // A scene named "Level-2-5" gives the parts "Level", "2" and "5".
    ManagedArray* dash = NewManagedArray(ManagedClassOf<char16_t>::Get(), 1);
    dash->At<char16_t>(0) = u'-';
    return System::StringOperations::Split(ZelkoEngine::Application::get_activeSceneName(), dash);
}

// Reads one part as an integer. Both failures, a missing part and text that is no number, leave as
// managed exceptions: GetWorldNumber turns them into 1, GetLevelNumber lets them through.
int32_t ScenePart(ManagedArray* parts, int32_t index)
{
    // The name "Menu" has one part, so index 1 already raises here.
    if (index >= parts->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return System::Int32Operations::Parse(parts->At<ManagedString*>(index));
}
}

void SceneRegistry::Ctor()
{
    // The getters accept a stored number from 0 up, so a field left at 0 would be returned as if
    // it had been read. -1 fails that test and forces the first read.
    m_WorldNumber = -1;
    m_LevelNumber = -1;
}

#define ZELKO_REGISTRY_NAME(GETTER, FIELD, NAME) \
    GameObject* SceneRegistry::GETTER() { return Cached(FIELD, GameNames::NAME, false); }
#define ZELKO_REGISTRY_TAG(GETTER, FIELD, TAG) \
    GameObject* SceneRegistry::GETTER() { return Cached(FIELD, GameNames::TAG, true); }
// The array is not an engine object, so a plain null test decides whether the search has run. The
// same array is returned from then on: objects tagged later are not in it, and objects destroyed
// later are not removed from it.
#define ZELKO_REGISTRY_GROUP(GETTER, FIELD, TAG)                                   \
    ManagedArrayOf<GameObject*>* SceneRegistry::GETTER()                          \
    {                                                                               \
        if (FIELD == nullptr)                                                       \
            FIELD = GameObject::FindGameObjectsWithTag(Text(GameNames::TAG));       \
        return FIELD;                                                               \
    }
// These two forms have no field to fill, which is why their getters can be static and need no
// registry instance.
#define ZELKO_REGISTRY_FIND_NAME(GETTER, NAME) \
    GameObject* SceneRegistry::GETTER() { return GameObject::Find(Text(GameNames::NAME)); }
#define ZELKO_REGISTRY_FIND_TAG(GETTER, TAG) \
    GameObject* SceneRegistry::GETTER() { return GameObject::FindWithTag(Text(GameNames::TAG)); }
#include "Game/Services/SceneRegistryTable.inc"
#undef ZELKO_REGISTRY_NAME
#undef ZELKO_REGISTRY_TAG
#undef ZELKO_REGISTRY_GROUP
#undef ZELKO_REGISTRY_FIND_NAME
#undef ZELKO_REGISTRY_FIND_TAG

GameObject* SceneRegistry::GetHitTargetObject()
{
    if (Object::op_Inequality(m_HitTargetObject, nullptr))
        return m_HitTargetObject;
    // The second name is tried only when the first finds nothing. An object found by the second
    // name then stays cached while it lives, even if one with the first name appears later.
    m_HitTargetObject = GameObject::Find(Text(GameNames::HitTargetObjectName));
    if (Object::op_Equality(m_HitTargetObject, nullptr))
        m_HitTargetObject = GameObject::Find(Text(GameNames::HitTargetFallbackObjectName));
    return m_HitTargetObject;
}

int32_t SceneRegistry::GetWorldNumber()
{
    if (m_WorldNumber >= 0)
        return m_WorldNumber;
    int32_t world = 1;
    try
    {
        // "Level-2-5" gives 2 here; "Menu" raises inside ScenePart and ends in the handler with 1.
        world = ScenePart(SceneNameParts(), 1);
    }
    catch (const ManagedExceptionThrow&)
    {
        world = 1;
    }
    // The fallback 1 is stored like a number that was read, so a scene without a world part is
    // parsed only once.
    m_WorldNumber = world;
    return world;
}

int32_t SceneRegistry::GetLevelNumber()
{
    if (m_LevelNumber >= 0)
        return m_LevelNumber;
    // The assignment happens only after the parse has succeeded. A failure leaves -1 in the field,
    // so each later call parses and raises again.
    m_LevelNumber = ScenePart(SceneNameParts(), 2);
    return m_LevelNumber;
}

SceneRegistry* SceneRegistry::Find()
{
    GameObject* holder = GameObject::Find(Text(GameNames::RegistryObjectName));
    // The holder is tested first because the component lookup below is a member call on it.
    if (Object::op_Equality(holder, nullptr))
        return nullptr;
    return holder->GetComponent<SceneRegistry>();
}

SceneRegistry* SceneRegistry::Require()
{
    SceneRegistry* registry = Find();
    // One test covers both null answers of Find: no registry object, and a registry object without
    // this component.
    if (registry == nullptr)
        RaiseManagedNullReference();
    return registry;
}

// The table's Find entries expand to nothing in the field pass, as they own no field, but do
// appear in the method pass. Find and Require are not registered and are reachable from C++ only.
ZELKO_BEGIN_MANAGED_CLASS(SceneRegistry, GAME_ASSEMBLY, "", "SceneRegistry", ZelkoEngine::MonoBehaviour)
#define ZELKO_REGISTRY_NAME(GETTER, FIELD, NAME) ZELKO_FIELD(FIELD, kManagedFieldPrivate)
#define ZELKO_REGISTRY_TAG(GETTER, FIELD, TAG) ZELKO_FIELD(FIELD, kManagedFieldPrivate)
#define ZELKO_REGISTRY_GROUP(GETTER, FIELD, TAG) ZELKO_FIELD(FIELD, kManagedFieldPrivate)
#define ZELKO_REGISTRY_FIND_NAME(GETTER, NAME)
#define ZELKO_REGISTRY_FIND_TAG(GETTER, TAG)
#include "Game/Services/SceneRegistryTable.inc"
#undef ZELKO_REGISTRY_NAME
#undef ZELKO_REGISTRY_TAG
#undef ZELKO_REGISTRY_GROUP
#undef ZELKO_REGISTRY_FIND_NAME
#undef ZELKO_REGISTRY_FIND_TAG
    ZELKO_FIELD(m_HitTargetObject, kManagedFieldPrivate)
    ZELKO_FIELD(m_WorldNumber, kManagedFieldPrivate)
    ZELKO_FIELD(m_LevelNumber, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
#define ZELKO_REGISTRY_NAME(GETTER, FIELD, NAME) ZELKO_METHOD(GETTER, kManagedMethodPublic)
#define ZELKO_REGISTRY_TAG(GETTER, FIELD, TAG) ZELKO_METHOD(GETTER, kManagedMethodPublic)
#define ZELKO_REGISTRY_GROUP(GETTER, FIELD, TAG) ZELKO_METHOD(GETTER, kManagedMethodPublic)
#define ZELKO_REGISTRY_FIND_NAME(GETTER, NAME) ZELKO_METHOD(GETTER, kManagedMethodPublic)
#define ZELKO_REGISTRY_FIND_TAG(GETTER, TAG) ZELKO_METHOD(GETTER, kManagedMethodPublic)
#include "Game/Services/SceneRegistryTable.inc"
#undef ZELKO_REGISTRY_NAME
#undef ZELKO_REGISTRY_TAG
#undef ZELKO_REGISTRY_GROUP
#undef ZELKO_REGISTRY_FIND_NAME
#undef ZELKO_REGISTRY_FIND_TAG
    ZELKO_METHOD(GetHitTargetObject, kManagedMethodPublic)
    ZELKO_METHOD(GetWorldNumber, kManagedMethodPublic)
    ZELKO_METHOD(GetLevelNumber, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
