// The engine-object wrapper as script code sees it: bound internal calls, the null rule over
// live and destroyed objects, destruction on the engine's schedule, cloning and search by type.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace WrapperTests
{
    // Destroys its own game object while it wakes, so a clone of it does not survive creation.
    struct SelfDestroying : ZelkoEngine::MonoBehaviour
    {
        void Awake();
        ZELKO_MANAGED_CLASS();
    };

    struct Plain : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    // Off by default so that the script can be attached to an object and stay alive. A test turns
    // it on just before cloning, and TearDown turns it off again.
    bool s_DestroyOnAwake = false;

    // Runs while the object is still being created. It goes from the managed wrapper through
    // m_CachedPtr to the native behaviour and destroys the game object that owns it, which takes
    // this behaviour along.
    void SelfDestroying::Awake()
    {
        if (s_DestroyOnAwake)
            DestroyObjectImmediately(static_cast<::MonoBehaviour*>(m_CachedPtr)->GetGameObjectPtr());
    }
}

ZELKO_BEGIN_MANAGED_CLASS(WrapperTests::SelfDestroying, "Assembly-CSharp.dll", "WrapperTests", "SelfDestroying", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Awake, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(WrapperTests::Plain, "Assembly-CSharp.dll", "WrapperTests", "Plain", ManagedObject)
ZELKO_END_MANAGED_CLASS()

namespace
{
    // The managed wrapper class, named apart from the native ::Object that TearDown searches.
    typedef ZelkoEngine::Object Wrapper;

    // Twice and Thrice give different results for the same input, 4 and 6 for 2, so a result tells
    // which function a slot reached.
    int32_t Twice(int32_t value) { return value * 2; }
    int32_t Thrice(int32_t value) { return value * 3; }

    ManagedString* Text(const char* utf8) { return NewManagedString(utf8, std::strlen(utf8)); }

    // Gives each test wrappers around real game objects and removes those objects afterwards,
    // whichever of them the test has already destroyed.
    class EngineObjectWrapperTest : public ::testing::Test
    {
    protected:
        void SetUp() override { RegisterAllInternalCalls(); }

        void TearDown() override
        {
            WrapperTests::s_DestroyOnAwake = false;
            // Looks objects up by ID because a test may have destroyed some already. Such an ID
            // finds nothing and is skipped, where a stored pointer would dangle.
            for (InstanceID id : created)
                if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(::Object::FindObjectInMemory(id)))
                    DestroyObjectImmediately(gameObject);
            // Runs the delayed calls still waiting, so a destruction scheduled by one test does
            // not happen inside the next.
            RunScriptFrame();
        }

        // Notes the ID before handing out the wrapper, so the object is cleaned up even if the
        // test stops early.
        Wrapper* NewGameObject(const char* name)
        {
            GameObject& gameObject = CreateActiveGameObject(name);
            created.push_back(gameObject.GetInstanceID());
            return static_cast<Wrapper*>(GetOrCreateScriptingWrapper(&gameObject));
        }

        // Returns a wrapper that has outlived its native object, the state script code sees after
        // a destroy. The native pointer is read from the wrapper while the object is still alive.
        Wrapper* DeadGameObject()
        {
            Wrapper* wrapper = NewGameObject("Dead");
            DestroyObjectImmediately(static_cast<GameObject*>(wrapper->m_CachedPtr));
            return wrapper;
        }

        std::vector<InstanceID> created;
    };
}

TEST(InternalCallBinding, FirstCallBindsOnceAndMissingNamesRaiseEveryTimeWithTheFullName)
{
    // Fresh slots each run, and a name of this run's own for the missing call: the table keeps
    // every name registered, so a repeated run would find the one an earlier run added.
    static int s_Run = 0;
    const std::string missingName = "ZelkoTests.Binding::Missing" + std::to_string(++s_Run);
    const std::string missingFullName = missingName + "(System.Int32)";
    // Both slots are made before anything is registered under their names. That works because the
    // lookup happens at the first call and not at construction.
    ManagedInternalCall<int32_t(int32_t)> bound("ZelkoTests.Binding::Twice(System.Int32)");
    ManagedInternalCall<int32_t(int32_t)> missing(missingFullName.c_str());
    AddManagedInternalCall("ZelkoTests.Binding::Twice", reinterpret_cast<const void*>(&Twice),
                           InternalCallSignatureFingerprint<int32_t (*)(int32_t)>());
    EXPECT_EQ(bound(4), 8) << "found by the part before \"(\"";
    ASSERT_TRUE(bound.IsBound());
    AddManagedInternalCall("ZelkoTests.Binding::Twice", reinterpret_cast<const void*>(&Twice),
                           InternalCallSignatureFingerprint<int32_t (*)(int32_t)>());
    EXPECT_EQ(bound(4), 8) << "the second call uses the stored function, not the resolver";
    EXPECT_TRUE(bound.IsBound()) << "registering the same function again leaves the slot bound";

    // Two attempts show that a failed lookup is not remembered: the slot stays unbound and the
    // second call raises the same full name again.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_EQ(RaisedBy([&] { missing(1); }), "MissingMethodException: " + missingFullName) << attempt;
        EXPECT_FALSE(missing.IsBound());
    }
    // Registered without the parameter list, although the slot asks with it. The input 2 gives 6,
    // so the call did reach Thrice.
    AddManagedInternalCall(missingName.c_str(), reinterpret_cast<const void*>(&Thrice), 0);
    EXPECT_EQ(missing(2), 6) << "a later call tries the resolver again";
}

TEST_F(EngineObjectWrapperTest, TheNullRuleTreatsDestroyedWrappersAsNull)
{
    Wrapper* live = NewGameObject("Live");
    Wrapper* dead = DeadGameObject();
    Wrapper* otherDead = DeadGameObject();
    // A wrapper that had no native object to begin with; it must compare equal to null just like a
    // destroyed one.
    Wrapper* unbound = static_cast<Wrapper*>(AllocateManagedObject(&ZelkoEngine::GameObject::s_ManagedClass));
    ManagedString* text = Text("text");

    struct Case
    {
        const char* what;
        bool actual;
        bool expected;
    };
    // A wrapper without a live native object equals null, but two such wrappers are compared by
    // identity. So dead == null and other dead == null are both true while dead == other dead is
    // false, and dead.Equals(dead) is true. Equality is therefore not transitive here.
    const Case cases[] = {
        {"null == null", Wrapper::op_Equality(nullptr, nullptr), true},
        {"(bool)null", Wrapper::op_Implicit(nullptr), false},
        {"live == null", Wrapper::op_Equality(live, nullptr), false},
        {"null == live", Wrapper::op_Equality(nullptr, live), false},
        {"(bool)live", Wrapper::op_Implicit(live), true},
        {"live == live", Wrapper::op_Equality(live, live), true},
        {"dead == null", Wrapper::op_Equality(dead, nullptr), true},
        {"dead != null", Wrapper::op_Inequality(dead, nullptr), false},
        {"(bool)dead", Wrapper::op_Implicit(dead), false},
        {"unbound == null", Wrapper::op_Equality(unbound, nullptr), true},
        {"dead == other dead", Wrapper::op_Equality(dead, otherDead), false},
        {"other dead == null", Wrapper::op_Equality(otherDead, nullptr), true},
        {"dead.Equals(null)", dead->Equals(nullptr), true},
        {"live.Equals(null)", live->Equals(nullptr), false},
        {"live.Equals(\"text\")", live->Equals(text), false},
        {"dead.Equals(\"text\")", dead->Equals(text), false},
        {"dead.Equals(dead)", dead->Equals(dead), true},
        {"dead.Equals(other dead)", dead->Equals(otherDead), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;

    // A dead wrapper can still be turned into text, while asking for its name raises, because the
    // name comes from the native object.
    EXPECT_EQ(ManagedStringToUtf8(dead->ToString()), "null");
    EXPECT_EQ(RaisedBy([&] { dead->get_name(); }), "NullReferenceException: ");
    EXPECT_EQ(ManagedStringToUtf8(live->get_name()), "Live");
    EXPECT_EQ(RaisedBy([] { Wrapper::HasNativeObject(nullptr); }).rfind("NullReferenceException", 0), 0u);

    Wrapper* dying = NewGameObject("Dying");
    // Taken while the object is alive and compared after its destruction, so a wrapper used as a
    // key can still be found.
    const int32_t hash = dying->GetHashCode();
    DestroyObjectImmediately(static_cast<GameObject*>(dying->m_CachedPtr));
    EXPECT_EQ(dying->GetHashCode(), hash) << "the hash does not depend on the native object";
}

TEST_F(EngineObjectWrapperTest, DestroyDisablesAtOnceAndKillsAtTheNextDelayedCallRun)
{
    Wrapper* gameObject = NewGameObject("Target");
    ::MonoBehaviour& behaviour = AddScriptBehaviour(*static_cast<GameObject*>(gameObject->m_CachedPtr),
                                                    &WrapperTests::SelfDestroying::s_ManagedClass);
    Wrapper* script = static_cast<Wrapper*>(GetOrCreateScriptingWrapper(&behaviour));
    ASSERT_TRUE(behaviour.GetEnabled());

    // Despite its name this schedules the destruction. The behaviour is disabled straight away,
    // but the wrapper counts as alive until the frame below runs the delayed calls.
    Wrapper::DestroyNow(script);
    EXPECT_FALSE(behaviour.GetEnabled()) << "disabled at once";
    EXPECT_TRUE(Wrapper::op_Implicit(script)) << "still alive until the delayed calls run";
    // A behaviour has no name of its own and answers with that of its game object.
    EXPECT_EQ(ManagedStringToUtf8(script->get_name()), "Target");
    RunScriptFrame();
    EXPECT_TRUE(Wrapper::op_Equality(script, nullptr));
    EXPECT_EQ(ManagedStringToUtf8(script->ToString()), "null");
    EXPECT_EQ(RaisedBy([&] { script->get_name(); }), "NullReferenceException: ");
    EXPECT_TRUE(Wrapper::op_Implicit(gameObject)) << "only the behaviour went";

    EXPECT_EQ(RaisedBy([&] { Wrapper::DestroyNow(script); }), "returned") << "destroying a dead wrapper does nothing";
    EXPECT_EQ(RaisedBy([] { Wrapper::DestroyNow(nullptr); }), "returned");
}

TEST_F(EngineObjectWrapperTest, InstantiateRefusesBadSourcesAndClonesThatDidNotSurvive)
{
    const ZelkoEngine::Vector3 position{1, 2, 3};
    const ZelkoEngine::Quaternion rotation{0, 0, 0, 1};
    EXPECT_EQ(RaisedBy([&] { Wrapper::Instantiate(nullptr, position, rotation); }),
              "ArgumentException: The Object you want to instantiate is null.");
    // Allocated without a native object, so a refusal that names the argument must come from the
    // class check.
    auto* asset = static_cast<Wrapper*>(AllocateManagedObject(&ZelkoEngine::ScriptableObject::s_ManagedClass));
    EXPECT_EQ(RaisedBy([&] { Wrapper::Instantiate(asset, position, rotation); }).rfind("ArgumentException: ", 0), 0u)
        << "refused by class before the engine sees the unbound object";

    Wrapper* source = NewGameObject("Source");
    Wrapper* clone = Wrapper::Instantiate(source, position, rotation);
    ASSERT_TRUE(Wrapper::op_Implicit(clone));
    // The clone was not made by NewGameObject, so its ID is added by hand for TearDown to find.
    created.push_back(static_cast<GameObject*>(clone->m_CachedPtr)->GetInstanceID());
    EXPECT_NE(clone, source);

    // The script is attached while the flag is still off, so the source survives its own Awake.
    // With the flag on, the clone destroys itself as it wakes and Instantiate has nothing to
    // return.
    AddScriptBehaviour(*static_cast<GameObject*>(source->m_CachedPtr), &WrapperTests::SelfDestroying::s_ManagedClass);
    WrapperTests::s_DestroyOnAwake = true;
    ManagedObject* raised = nullptr;
    // Caught by hand and not through RaisedBy, which gives back text, because the checks below
    // need the exception object for its class and result code.
    try
    {
        Wrapper::Instantiate(source, position, rotation);
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        raised = thrown.GetException();
    }
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->klass, &ZelkoEngine::ZelkoException::s_ManagedClass);
    EXPECT_EQ(static_cast<System::Exception*>(raised)->m_HResult, int32_t(0x80004003u));
    EXPECT_FALSE(GetManagedExceptionMessage(raised).empty());

    // Made directly and not thrown, yet it carries the same result code, so the code comes from
    // the exception's constructor and not from Instantiate.
    ManagedObject* engineMade = CreateManagedException(&ZelkoEngine::ZelkoException::s_ManagedClass, "made by the engine");
    EXPECT_EQ(static_cast<System::Exception*>(engineMade)->m_HResult, int32_t(0x80004003u)) << "its own constructor ran";
    EXPECT_EQ(GetManagedExceptionMessage(engineMade), "made by the engine");
}

TEST_F(EngineObjectWrapperTest, FindObjectsOfTypeReturnsArraysOfTheRequestedTypeAndLogsBadTypes)
{
    Wrapper* holder = NewGameObject("Holder");
    AddScriptBehaviour(*static_cast<GameObject*>(holder->m_CachedPtr), &WrapperTests::SelfDestroying::s_ManagedClass);
    ManagedArray* found = Wrapper::FindObjectsOfType(GetManagedType(&WrapperTests::SelfDestroying::s_ManagedClass));
    ASSERT_NE(found, nullptr);
    // The array's element class has to be the requested script type and not the common base, so
    // that script code can cast the array to that type.
    EXPECT_EQ(found->klass->elementClass, &WrapperTests::SelfDestroying::s_ManagedClass);
    EXPECT_EQ(found->length, 1);

    // Capturing starts just before the two bad calls. Each returns null and logs its own line
    // once: a null type has no name to report, while Plain is named because it does not derive
    // from the engine's object class.
    LogCapture log;
    EXPECT_EQ(Wrapper::FindObjectsOfType(nullptr), nullptr);
    EXPECT_EQ(Wrapper::FindObjectsOfType(GetManagedType(&WrapperTests::Plain::s_ManagedClass)), nullptr);
    EXPECT_EQ(log.CountLines("FindAllObjectsOfType: Invalid Type"), 1);
    EXPECT_EQ(log.CountLines("FindAllObjectsOfType: The type has to be derived from ZelkoEngine.Object. Type is Plain."), 1);
}
