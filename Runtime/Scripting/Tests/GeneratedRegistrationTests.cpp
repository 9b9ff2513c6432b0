/*
 * Checks the tables of internal calls, modules and native classes against counts, names and orders
 * written out here, so adding or removing an entry means updating the numbers too. The first test
 * registers the internal calls and walks them by index, the second runs the module registry's
 * initialization and compares what it holds, and the third only reads the type table that is
 * already there.
 */
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/RegisterNativeClasses.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"

#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>

// One pass over the indices checks that names are unique, grouped by class, sorted and resolvable;
// the entries marked pending are also called, to see the exception they raise.
TEST(GeneratedRegistration, EveryInternalCallResolvesAndStandInsRaiseNamingTheCall)
{
    // Comes first because the lookups below expect the calls to be registered.
    RegisterAllInternalCalls();
    ASSERT_EQ(GetAllInternalCallCount(), 438u);

    std::set<std::string> names;
    std::set<std::string> classes;
    std::string previousClass;
    for (size_t i = 0; i < GetAllInternalCallCount(); ++i)
    {
        const std::string name = GetAllInternalCallName(i);
        EXPECT_TRUE(names.insert(name).second) << name << " is listed twice";
        // The class is the part before the first "::", so "ZelkoEngine.A::B" gives
        // "ZelkoEngine.A".
        const std::string klass = name.substr(0, name.find("::"));
        if (klass != previousClass)
        {
            // Reached only when the class changes, so a class that returns after another one fails
            // here: in the sequence A, B, A the second A is already in the set.
            EXPECT_TRUE(classes.insert(klass).second) << "the calls of " << klass << " are not together";
            // Strictly ascending without regard to case; a plain string comparison would put all
            // capitals before the small letters.
            EXPECT_LT(strcasecmp(previousClass.c_str(), klass.c_str()), 0) << klass << " is out of order";
            previousClass = klass;
        }

        // The managed side asks with the argument list; the bare registration answers.
        const std::string managedName = name + "(System.Int32,ZelkoEngine.Vector3&)";
        const void* function = ResolveManagedInternalCall(managedName.c_str(), 0);
        ASSERT_NE(function, nullptr) << name;
        // The name with and without an argument list has to give the same function, so the
        // arguments play no part in choosing it.
        EXPECT_EQ(function, ResolveManagedInternalCall(name.c_str(), 0)) << name;

        // Implemented calls are resolved but not run: they would do real work, and their
        // signatures need not be the void(int32_t) used below.
        if (!IsInternalCallPending(i))
            continue;
        ManagedInternalCall<void(int32_t)> call(managedName.c_str());
        try
        {
            call(7);
            // Reached only if the call did not throw. It records a failure and lets the loop go on
            // to the other names.
            ADD_FAILURE() << name << " returned";
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(thrown.GetException())), "NotImplementedException");
            EXPECT_EQ(GetManagedExceptionMessage(thrown.GetException()), "The internal call " + name + " is not implemented");
        }
    }
    EXPECT_EQ(classes.size(), 89u);
    // Valid indices are 0 to 437, so 438 is the first one past the end and gives null.
    EXPECT_EQ(GetAllInternalCallName(438), nullptr);
}

TEST(GeneratedRegistration, ModulesRegisterInTheirFixedOrderOnce)
{
    ModuleRegistry& registry = GetModuleRegistry();
    registry.InitializeModules();
    // The repeat is the point of the test: if it registered the modules again, the sizes below
    // would exceed 17.
    registry.InitializeModules();
    const ModuleDescriptor* const expected[] = {
#define ZELKO_EXPECTED_MODULE(NAME) &Get##NAME##ModuleRuntimeTypes(),
        ZELKO_STATIC_MODULES(ZELKO_EXPECTED_MODULE)
#undef ZELKO_EXPECTED_MODULE
    };
    // Asserted, not just expected, because the loop below reads up to index 16.
    ASSERT_EQ(registry.moduleTypeLists.size(), 17u) << "the registry's own module, then 16 that register (SharedInternals does not)";
    // Slot 0 holds the registry's own module, so the list is shifted by one: i = 0 compares slot 1
    // with the Core descriptor. The comparison is by address, which works because each getter
    // returns the same object every time.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(registry.moduleTypeLists[i + 1], expected[i]) << i;
    EXPECT_EQ(registry.createCallbacks.GetCount(), 17u);
    EXPECT_EQ(registry.registerCallbacks.GetCount(), 17u);
    EXPECT_EQ(registry.destroyCallbacks.GetCount(), 17u);

    // Requirement pairs point at the type records of the classes they name (CharacterController, Transform).
    const ModuleDescriptor& physics = GetPhysicsModuleRuntimeTypes();
    // Stops the test here if the count is off, before index 2 is read.
    ASSERT_EQ(physics.count, 7u);
    EXPECT_EQ(physics.pairs[2].component, GetNativeClassRecord(143));
    EXPECT_EQ(physics.pairs[2].required, GetNativeClassRecord(4));
    EXPECT_NE(GetNativeClassRecord(4), nullptr);
    // The six constraints, each paired with Transform.
    const ModuleDescriptor& animation = GetAnimationModuleRuntimeTypes();
    ASSERT_EQ(animation.count, 6u);
    for (uint64_t i = 0; i < animation.count; ++i)
    {
        // The class name is read through this pointer two lines below, so a null has to end the
        // test first.
        ASSERT_NE(animation.pairs[i].component, nullptr) << i;
        EXPECT_EQ(animation.pairs[i].component, GetNativeClassRecord(1100 + int32_t(i))) << i;
        EXPECT_NE(strstr(animation.pairs[i].component->className, "Constraint"), nullptr) << i;
        EXPECT_EQ(animation.pairs[i].required, GetNativeClassRecord(4)) << i;
    }
}

// Read from the registry the engine start built: rebuilding it here would unregister every live
// object of the program's running engine.
TEST(GeneratedRegistration, RegistersObjectAnd90ClassesWithModulesAndTwelveNonObjectTypes)
{
    // 1 + 90 + 12 = 103.
    EXPECT_EQ(GetRuntimeTypeTable().count, 103) << "Object, the 90 native classes and the 12 non-object types";
    // The cube array class is the engine's own and has no entry: its class ID finds nothing.
    EXPECT_EQ(FindTypeByPersistentTypeID(188), nullptr);
    EXPECT_EQ(FindTypeByName("CubemapArray"), nullptr);
    const RTTI* lowerRes = FindTypeByPersistentTypeID(1480428607);
    ASSERT_NE(lowerRes, nullptr);
    EXPECT_STREQ(lowerRes->className, "LowerResBlitTexture");
    // Looking the class up by ID and asking for its native record have to lead to the same object,
    // not to two equal ones.
    EXPECT_EQ(lowerRes, GetNativeClassRecord(1480428607));

    struct ModuleCase
    {
        int32_t classID;
        const char* className;
        const char* module;
    };
    const ModuleCase modules[] = {{132, "GUIText", "TextRendering"}, {83, "AudioClip", "Audio"},
                                  {199, "ParticleSystemRenderer", "ParticleSystem"}, {55, "PhysicsManager", "Physics"},
                                  {310, "ZelkoConnectSettings", "ZelkoConnect"}, {221, "AnimatorOverrideController", "Animation"},
                                  {114, "MonoBehaviour", "Core"}, {1100, "AimConstraint", "Animation"},
                                  {1105, "ScaleConstraint", "Animation"}};
    for (const ModuleCase& c : modules)
    {
        const RTTI* type = FindTypeByPersistentTypeID(c.classID);
        ASSERT_NE(type, nullptr) << c.classID;
        EXPECT_STREQ(type->className, c.className);
        EXPECT_STREQ(type->module, c.module) << c.className;
    }

    // The position in this array is part of the type's ID: 100000 is "int" and 100011 is "void",
    // so the order matters.
    const char* const nonObjectNames[] = {"int", "bool", "float", "MonoObject", "Collision", "Vector3f",
                                          "RootMotionData", "Collision2D", "AudioMixerLiveUpdateFloat",
                                          "AudioMixerLiveUpdateBool", "Polygon2D", "void"};
    for (int32_t i = 0; i < 12; ++i)
    {
        const RTTI* type = FindTypeByPersistentTypeID(100000 + i);
        ASSERT_NE(type, nullptr) << i;
        EXPECT_STREQ(type->className, nonObjectNames[i]);
        EXPECT_STREQ(type->module, "undefined");
    }
    // An ID that no native class uses gives null.
    EXPECT_EQ(GetNativeClassRecord(7), nullptr);
}
