#pragma once
// A game script that holds one field of every kind the data builder writes, for the tests that
// build content and read it back through the player's reader. Test-only.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

namespace ContentProbe
{
    enum class Mood : int32_t { Calm = 0, Angry = 5 };
}
ZELKO_DECLARE_MANAGED_ENUM(ContentProbe::Mood);

namespace ContentProbe
{
    // A serializable record of the script.
    struct Reward : ManagedObject
    {
        int32_t points;
        ManagedString* label;
        ZELKO_MANAGED_CLASS();
    };

    // A serializable value type that holds a record.
    struct Stage
    {
        ZelkoEngine::Vector3 spot;
        Reward* reward;
        ZELKO_MANAGED_CLASS();
    };

    struct IntList : ManagedList<int32_t>
    {
        ZELKO_MANAGED_CLASS();
    };

    struct ProbeBehaviour : ZelkoEngine::MonoBehaviour
    {
        int32_t count;
        float speed;
        bool flag;
        ManagedString* title;
        Mood mood;
        ZelkoEngine::Vector3 offset;
        ZelkoEngine::Color tint;
        Reward* reward;
        Stage stage;
        ManagedArrayOf<int32_t>* steps;
        IntList* values;
        ManagedArrayOf<Reward*>* rewards;
        ZelkoEngine::GameObject* target;
        ZelkoEngine::Transform* anchor;
        ProbeBehaviour* peer;
        ZelkoEngine::Object* text;
        ZelkoEngine::GameObject* prefab;
        ZelkoEngine::GUISkin* skin;
        ZELKO_MANAGED_CLASS();
    };
}
