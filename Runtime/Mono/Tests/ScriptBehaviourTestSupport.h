#pragma once
// Test scripts written as managed C++ classes, and helpers that give them behaviours on game
// objects. Every script method appends "Class.Method" to the event log.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

class GameObject;
class MonoBehaviour;
class MonoScript;

std::vector<std::string>& ScriptEvents();

namespace BehaviourTests
{
    struct LifeCycle : ZelkoEngine::MonoBehaviour
    {
        void Awake();
        void OnEnable();
        void Start();
        void FixedUpdate();
        void Update();
        void LateUpdate();
        void OnDisable();
        void OnDestroy();
        ZELKO_MANAGED_CLASS();
    };

    struct ThrowingAwake : ZelkoEngine::MonoBehaviour
    {
        void Awake();
        void OnEnable();
        void Start();
        void Update();
        ZELKO_MANAGED_CLASS();
    };

    // Messages and calls with one argument.
    struct Receiver : ZelkoEngine::MonoBehaviour
    {
        static float s_LastFloat;
        static int32_t s_LastInt;
        void OnApplicationPause(bool paused);
        void OnJointBreak(float force);
        void OnPreCull();
        void TakeFloat(float value);
        void TakeInt(int32_t value);
        void TakeTwo(int32_t a, int32_t b);
        void Ping();
        ZELKO_MANAGED_CLASS();
    };

    // Methods declared against the rules; each check logs its own text.
    struct Miswritten : ZelkoEngine::MonoBehaviour
    {
        void Update(int32_t value);
        System::Collections::IEnumerator* Awake();
        System::Collections::IEnumerator* Start();
        void OnApplicationQuit(bool quitting);
        void OnJointBreak(float force, int32_t extra);
        void OnLevelWasLoaded(ManagedString* level);
        void OnAudioFilterRead(int32_t channels);
        static void LateUpdate();
        ZELKO_MANAGED_CLASS();
    };

    struct Settings : ZelkoEngine::ScriptableObject
    {
        void Awake();
        void OnEnable();
        void OnDisable();
        void OnDestroy();
        ZELKO_MANAGED_CLASS();
    };

    // Destroys its own behaviour again from OnDestroy.
    struct SelfDestroying : ZelkoEngine::MonoBehaviour
    {
        void OnDestroy();
        ZELKO_MANAGED_CLASS();
    };

    struct SharedScript : ZelkoEngine::MonoBehaviour
    {
        ZELKO_MANAGED_CLASS();
    };

    // Serialized fields of the common kinds: a number, a float, a string and an object reference.
    struct Serialized : ZelkoEngine::MonoBehaviour
    {
        int32_t count;
        float speed;
        ManagedString* label;
        ZelkoEngine::GameObject* target;
        ZELKO_MANAGED_CLASS();
    };

    struct Plain : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    struct AbstractScript : ZelkoEngine::MonoBehaviour
    {
        ZELKO_MANAGED_CLASS();
    };

    struct Ordered : ZelkoEngine::MonoBehaviour
    {
        void Update();
        ZELKO_MANAGED_CLASS();
    };

    // Yields its values in order, one per step, then finishes; logs "Label.step" per MoveNext.
    struct Yielder : ManagedObject
    {
        ManagedArrayOf<ManagedObject*>* m_Values;
        ManagedString* m_Label;
        int32_t m_Index;
        ManagedObject* m_Current;
        bool m_ThrowOnStep;
        bool MoveNext();
        ManagedObject* get_Current();
        void Reset();
        ZELKO_MANAGED_CLASS();
    };

    // A completion handler of asynchronous operations that counts its calls.
    struct CompletionCounter : System::MulticastDelegate
    {
        static int s_Calls;
        static void Count(ZelkoEngine::AsyncOperation*) { ++s_Calls; }
        void Invoke(ZelkoEngine::AsyncOperation* operation) { System::InvokeManagedDelegate<void>(this, operation); }
        // Installs a new counter as the operation's handler and zeroes the count.
        static void InstallOn(ZelkoEngine::AsyncOperation* operation);
        ZELKO_MANAGED_CLASS();
    };

    struct Starter : ZelkoEngine::MonoBehaviour
    {
        static Yielder* s_Next;
        System::Collections::IEnumerator* Start();
        ZELKO_MANAGED_CLASS();
    };
}

// An active game object with a transform, named when a name is given.
GameObject& CreateActiveGameObject(const char* name = nullptr);
// A behaviour of the class on the game object, through a run-time script asset.
MonoBehaviour& AddScriptBehaviour(GameObject& gameObject, ManagedClass* klass, bool enabled = true);
BehaviourTests::Yielder* MakeYielder(const char* label, std::vector<ManagedObject*> values);
// One frame's script steps, in player-loop order.
void RunScriptFrame(bool fixedStep = true);
void AdvanceScriptTime(double seconds);

// Tests around one script behaviour on an active game object, started past its first frame;
// the game object is destroyed after each test unless the test did so and cleared it.
class ScriptHostTest : public ::testing::Test
{
protected:
    void StartHost(ManagedClass* script, const char* name = nullptr);
    void TearDown() override;

    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};
