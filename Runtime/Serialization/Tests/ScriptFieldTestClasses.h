#pragma once
// Managed script classes that the script-field tests serialize; test-only.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"
#include <string>

namespace ScriptFieldTests
{
    enum class SmallEnum : uint8_t { A, B };
    enum class WideEnum : int64_t { A, B };
}
ZELKO_DECLARE_MANAGED_ENUM(ScriptFieldTests::SmallEnum);
ZELKO_DECLARE_MANAGED_ENUM(ScriptFieldTests::WideEnum);

namespace ScriptFieldTests
{
    struct ExampleData
    {
        int32_t number;
        ManagedString* text;
        ZELKO_MANAGED_CLASS();
    };

    struct ListOfInt32 : ManagedList<int32_t>
    {
        ZELKO_MANAGED_CLASS();
    };

    // A float, a serializable struct of an integer and a string, a list of integers, a reference.
    struct ExampleScript : ZelkoEngine::MonoBehaviour
    {
        float speed;
        ExampleData data;
        ListOfInt32* values;
        ZelkoEngine::GameObject* target;
        ZELKO_MANAGED_CLASS();
    };

    // The order of the serialization callbacks, "name:before" / "name:after" separated by spaces.
    extern std::string g_CallbackLog;

    struct CallbackInner : ManagedObject
    {
        int32_t value;
        void OnBeforeSerialize();
        void OnAfterDeserialize();
        ZELKO_MANAGED_CLASS();
    };

    struct CallbackScript : ZelkoEngine::MonoBehaviour
    {
        CallbackInner* inner;
        int32_t value;
        void OnBeforeSerialize();
        void OnAfterDeserialize();
        ZELKO_MANAGED_CLASS();
    };

    // Two layouts of one script: the stored one and the current one (reordered, retyped, one field
    // dropped and one added).
    struct OldLayout : ZelkoEngine::MonoBehaviour
    {
        int32_t count;
        int16_t small;
        ManagedString* label;
        ZelkoEngine::Vector3 position;
        ZELKO_MANAGED_CLASS();
    };
    struct NewLayout : ZelkoEngine::MonoBehaviour
    {
        ManagedString* label;
        ZelkoEngine::Vector3 position;
        int32_t small;
        int32_t fresh;
        ZELKO_MANAGED_CLASS();
    };

    // Two serializable classes that contain each other, and a script holding one.
    struct CycleB;
    struct CycleA : ManagedObject
    {
        CycleB* b;
        ZELKO_MANAGED_CLASS();
    };
    struct CycleB : ManagedObject
    {
        CycleA* a;
        ZELKO_MANAGED_CLASS();
    };
    // Enum fields, a class whose objects can't be created (its static initializer throws) and a
    // field after them.
    struct Unallocatable : ManagedObject
    {
        int32_t value;
        ZELKO_MANAGED_CLASS();
    };
    struct MixedScript : ZelkoEngine::MonoBehaviour
    {
        CycleA* cycle;
        SmallEnum small;
        WideEnum wide;
        Unallocatable* broken;
        int32_t last;
        ZELKO_MANAGED_CLASS();
    };

    struct MaskScript : ZelkoEngine::MonoBehaviour
    {
        ZelkoEngine::LayerMask mask;
        ZelkoEngine::Color32 tint;
        ZELKO_MANAGED_CLASS();
    };
}
