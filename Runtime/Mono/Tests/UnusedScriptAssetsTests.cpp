/*
 * Runs the collection of unused assets over scriptable objects that managed memory alone refers
 * to, and checks which of them survive. The fixture makes the assets and remembers them, so that
 * its TearDown can delete the survivors. The tests tie one asset to a static field or to a waiting
 * coroutine, leave another one loose as the control, collect, and then ask each asset whether its
 * engine object still exists.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <deque>
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace UnusedAssetTests
{
    // Holds a managed reference in a static field only.
    struct Registry : ManagedObject
    {
        static ManagedObject* s_Held;
        ZELKO_MANAGED_CLASS();
    };
    ManagedObject* Registry::s_Held = nullptr;
}

ZELKO_BEGIN_MANAGED_CLASS(UnusedAssetTests::Registry, "Assembly-CSharp.dll", "UnusedAssetTests", "Registry", ManagedObject)
    ZELKO_STATIC_FIELD(UnusedAssetTests::Registry::s_Held, "s_Held", kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
typedef std::vector<std::string> Events;

// A run-time scriptable object of the test's Settings script, its engine object and ID.
struct ScriptAsset
{
    ScriptAsset()
    {
        wrapper = CreateScriptableObjectWithType(GetScriptingSystemTypeOfClass(&BehaviourTests::Settings::s_ManagedClass), true);
        native = static_cast<MonoBehaviour*>(GetCachedPtrFromScriptingWrapper(wrapper));
        id = native != nullptr ? native->GetInstanceID() : 0;
    }
    // Looks the ID up instead of reading through native, which dangles once the collection has
    // deleted the object. An asset without an engine object has ID 0 and counts as not alive.
    bool Alive() const { return id != 0 && Object::IDToPointer(id) == native; }
    ScriptingObjectPtr wrapper;
    MonoBehaviour* native;
    InstanceID id;
};

class UnusedScriptAssetsTest : public ScriptHostTest
{
protected:
    void TearDown() override
    {
        // The static field outlives the fixture, so a reference left here would reach into the
        // next test.
        UnusedAssetTests::Registry::s_Held = nullptr;
        for (ScriptAsset* asset : m_Assets)
            if (asset->Alive())
                DeleteObject(asset->native);
        ScriptHostTest::TearDown();
    }
    ScriptAsset& Make()
    {
        m_Storage.emplace_back();
        m_Assets.push_back(&m_Storage.back());
        return m_Storage.back();
    }
    // A deque, because emplace_back leaves its existing elements where they are: the references
    // from Make and the pointers in m_Assets stay valid when further assets are made.
    std::deque<ScriptAsset> m_Storage;
    std::vector<ScriptAsset*> m_Assets;
};
}

TEST_F(UnusedScriptAssetsTest, AScriptableObjectHeldByAStaticFieldLivesOnlyWhileManagedReferencesCount)
{
    ScriptAsset& held = Make();
    ASSERT_NE(held.native, nullptr);
    ScriptAsset& loose = Make();
    UnusedAssetTests::Registry::s_Held = held.wrapper;
    ScriptEvents().clear();

    LogCapture console;
    GarbageCollectSharedAssets(true, false);
    EXPECT_TRUE(held.Alive());
    EXPECT_FALSE(loose.Alive());
    ASSERT_FALSE(ScriptEvents().empty());
    EXPECT_EQ(ScriptEvents()[0], "Settings.OnDisable"); // only the unused one is told
    EXPECT_EQ(std::count(ScriptEvents().begin(), ScriptEvents().end(), "Settings.OnDisable"), 1);

    // Without the managed heap the static field is not seen; OnDisable runs before the deletion.
    ScriptEvents().clear();
    GarbageCollectSharedAssets(false, false);
    EXPECT_FALSE(held.Alive());
    ASSERT_FALSE(ScriptEvents().empty());
    EXPECT_EQ(ScriptEvents()[0], "Settings.OnDisable");
    // The wrapper is still held in managed memory through s_Held, but its link to the deleted
    // engine object is cut.
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(held.wrapper), nullptr);
}

TEST_F(UnusedScriptAssetsTest, ABehavioursFieldsAndCoroutinesKeepTheScriptableObjectsTheyReach)
{
    StartHost(&BehaviourTests::LifeCycle::s_ManagedClass);
    ScriptAsset& inCoroutine = Make();
    ScriptAsset& unreached = Make();
    // The enumerator's value list reaches the asset; the coroutine waits a frame on its first step.
    BehaviourTests::Yielder* yielder = MakeYielder("holder", {nullptr, inCoroutine.wrapper});
    // The first value is null, so the enumerator stops there with the asset still ahead of it in
    // the list.
    ASSERT_NE(m_Behaviour->StartCoroutineFromEnumerator(yielder), nullptr);

    LogCapture console;
    GarbageCollectSharedAssets(true, false);
    EXPECT_TRUE(inCoroutine.Alive());
    EXPECT_FALSE(unreached.Alive());
    // The behaviour's script is kept through the behaviour.
    EXPECT_NE(Object::IDToPointer(m_Behaviour->GetScript().GetInstanceID()), nullptr);
    m_Behaviour->StopAllCoroutines();
}
