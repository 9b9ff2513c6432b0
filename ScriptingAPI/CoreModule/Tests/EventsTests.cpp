// Events with persistent and runtime listeners over a small set of listener scripts.
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "ScriptingAPI/CoreModule/Events.h"
#include "ScriptingAPI/CoreModule/SmallCoreClasses.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace EventTests
{
    using namespace ZelkoEngine::Events;

    // Listener calls in the order they happened, as "name.method(argument)". The tests compare
    // this log with the calls they expect.
    std::vector<std::string> s_Calls;

    // Names a listener or an argument for the log: "static" for null, "dead" for a wrapper whose
    // native object is gone, the game object's name for a script, and otherwise the object's own
    // name. The null pointer check has to come before the native object is touched.
    std::string NameOf(ManagedObject* self)
    {
        if (self == nullptr)
            return "static";
        auto* wrapper = static_cast<ZelkoEngine::Object*>(self);
        if (wrapper->m_CachedPtr == nullptr)
            return "dead";
        ::Object* native = static_cast<::Object*>(wrapper->m_CachedPtr);
        if (::MonoBehaviour* behaviour = dynamic_pptr_cast<::MonoBehaviour>(native))
            return behaviour->GetGameObjectPtr()->GetName();
        return native->GetName();
    }

    struct ListenerBase : ZelkoEngine::MonoBehaviour
    {
        // Registered below as private in the base class, so a lookup on Listener finds it only by
        // searching base classes and non-public methods.
        void BasePing() { s_Calls.push_back(NameOf(this) + ".BasePing"); }
        // Listener declares a method of the same name with an object parameter. Logging the
        // integer here and "object" there shows which of the two a lookup chose.
        void Counted(int32_t value) { s_Calls.push_back(NameOf(this) + ".Counted(" + std::to_string(value) + ")"); }
        ZELKO_MANAGED_CLASS();
    };

    struct Listener : ListenerBase
    {
        // The methods from here on differ in parameter type, one for each argument mode under
        // test, and log the value they receive, so a test can tell a stored argument from the one
        // passed to Invoke.
        void OnHit(int32_t value) { s_Calls.push_back(NameOf(this) + ".OnHit(" + std::to_string(value) + ")"); }
        void OnPing() { s_Calls.push_back(NameOf(this) + ".OnPing"); }
        void TakeFloat(float value) { s_Calls.push_back(NameOf(this) + ".TakeFloat(" + std::to_string(value) + ")"); }
        void TakeText(ManagedString* value) { s_Calls.push_back(NameOf(this) + ".TakeText(" + ManagedStringToUtf8(value) + ")"); }
        void TakeFlag(bool value) { s_Calls.push_back(NameOf(this) + ".TakeFlag(" + (value ? "true" : "false") + ")"); }
        void TakeTarget(ZelkoEngine::Object* value)
        {
            // Null is handled here because NameOf would call it "static".
            s_Calls.push_back(NameOf(this) + ".TakeTarget(" + (value == nullptr ? "null" : NameOf(value)) + ")");
        }
        // The right name with a parameter of the root class: refused for integer listeners.
        void Counted(ManagedObject*) { s_Calls.push_back(NameOf(this) + ".Counted(object)"); }
        static void StaticPing() { s_Calls.push_back("static.StaticPing"); }
        static void StaticHit(int32_t value) { s_Calls.push_back("static.StaticHit(" + std::to_string(value) + ")"); }
        ZELKO_MANAGED_CLASS();
    };

    // A script's event field type.
    struct HitEvent : ZelkoEvent1<int32_t>
    {
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_BEGIN_MANAGED_CLASS(EventTests::ListenerBase, "Assembly-CSharp.dll", "EventTests", "ListenerBase", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(BasePing, kManagedMethodPrivate)
    ZELKO_METHOD(Counted, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(EventTests::Listener, "Assembly-CSharp.dll", "EventTests", "Listener", EventTests::ListenerBase)
    ZELKO_METHOD(OnHit, kManagedMethodPublic)
    ZELKO_METHOD(OnPing, kManagedMethodPublic)
    ZELKO_METHOD(TakeFloat, kManagedMethodPublic)
    ZELKO_METHOD(TakeText, kManagedMethodPublic)
    ZELKO_METHOD(TakeFlag, kManagedMethodPublic)
    ZELKO_METHOD(TakeTarget, kManagedMethodPublic)
    ZELKO_METHOD(Counted, kManagedMethodPublic)
    ZELKO_METHOD(StaticPing, kManagedMethodPublic)
    ZELKO_METHOD(StaticHit, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(EventTests::HitEvent, "Assembly-CSharp.dll", "EventTests", "HitEvent", EventTests::ZelkoEvent1<int32_t>)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
ZELKO_END_MANAGED_CLASS()

namespace
{
    using namespace EventTests;

    ManagedString* Text(const char* utf8) { return NewManagedString(utf8, std::strlen(utf8)); }

    class EventTest : public ::testing::Test
    {
    protected:
        // May be called again within a test: it replaces the event and clears the log, but leaves
        // the list of created objects alone, so TearDown still finds them all.
        void SetUp() override
        {
            RegisterAllInternalCalls();
            s_Calls.clear();
            event = static_cast<HitEvent*>(AllocateManagedObject(&HitEvent::s_ManagedClass));
            // Allocation and construction are separate steps, and AddPersistent needs the listener
            // list to exist on the event.
            event->Ctor();
        }

        void TearDown() override
        {
            // Objects are remembered by instance ID, not by pointer, because a test may already
            // have destroyed some through Kill. For those the lookup finds nothing and the cast
            // gives null.
            for (InstanceID id : created)
                if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(::Object::FindObjectInMemory(id)))
                    DestroyObjectImmediately(gameObject);
        }

        // Creates a game object of that name with a Listener script on it and returns the script's
        // managed wrapper. NameOf reports the same name in the log.
        Listener* NewListener(const char* name)
        {
            GameObject& gameObject = CreateActiveGameObject(name);
            created.push_back(gameObject.GetInstanceID());
            return static_cast<Listener*>(GetOrCreateScriptingWrapper(&AddScriptBehaviour(gameObject, &Listener::s_ManagedClass)));
        }

        // Destroys the whole game object, which takes the script with it. The managed wrapper
        // outlives them, so a test can still use it as a dead target. Call it once per listener,
        // since it goes through the native pointer.
        void Kill(Listener* listener) { DestroyObjectImmediately(static_cast<::MonoBehaviour*>(listener->m_CachedPtr)->GetGameObjectPtr()); }

        // Adds straight to the saved list, which the event does not notice. Call it before the
        // first Invoke, or follow it with OnAfterDeserialize. The listener is returned so that the
        // caller can fill in its stored arguments or state.
        PersistentListener* AddPersistent(Listener* target, const char* method, ListenerArgumentMode mode)
        {
            auto* listener = static_cast<PersistentListener*>(AllocateManagedObject(&PersistentListener::s_ManagedClass));
            listener->Ctor();
            listener->m_TargetObject = target;
            // Null and "" stay different: null leaves the method name unset, while "" stores an
            // empty string.
            listener->m_Method = method != nullptr ? Text(method) : nullptr;
            listener->m_ArgumentMode = mode;
            ManagedListAdd(event->m_SavedListeners->m_ListenerList, listener);
            return listener;
        }

        // Makes a new delegate on each call, so removing a callback made here depends on an equal
        // target and method, not on the same delegate object. A null target is for static methods.
        EventCallback1<int32_t>* Callback(Listener* target, const char* method)
        {
            return static_cast<EventCallback1<int32_t>*>(static_cast<System::Delegate*>(System::CreateManagedDelegateByName(
                &EventCallback1<int32_t>::s_ManagedClass, target, &Listener::s_ManagedClass, method)));
        }

        // Clears the log first, so the result holds the calls of this one invocation.
        std::vector<std::string> Invoke(int32_t value)
        {
            s_Calls.clear();
            event->Invoke(value);
            return s_Calls;
        }

        HitEvent* event = nullptr;
        std::vector<InstanceID> created;
    };

    typedef std::vector<std::string> Calls;
}

TEST_F(EventTest, PersistentListenersRunFirstInStoredOrderThenRuntimeOnesInTheOrderAdded)
{
    Listener* a = NewListener("A");
    Listener* b = NewListener("B");
    Listener* c = NewListener("C");
    AddPersistent(a, "OnHit", kEventArguments);
    // In this mode the listener gets its stored 7 whatever the event is invoked with, so B logs 7
    // for both 5 and 6.
    AddPersistent(b, "OnHit", kIntArgument)->m_StoredArguments->m_IntValue = 7;
    event->AddRuntimeCallback(Callback(c, "OnHit"));
    event->AddRuntimeCallback(Callback(nullptr, "StaticHit"));
    EXPECT_EQ(Invoke(5), (Calls{"A.OnHit(5)", "B.OnHit(7)", "C.OnHit(5)", "static.StaticHit(5)"}));
    EXPECT_EQ(Invoke(6), (Calls{"A.OnHit(6)", "B.OnHit(7)", "C.OnHit(6)", "static.StaticHit(6)"}));

    // The runtime calls are now C, static, C, A. Removing C's callback takes out both of its
    // entries and leaves static, A.
    event->AddRuntimeCallback(Callback(c, "OnHit"));
    event->AddRuntimeCallback(Callback(a, "OnHit"));
    event->RemoveRuntimeCallback(Callback(c, "OnHit"));
    EXPECT_EQ(Invoke(1), (Calls{"A.OnHit(1)", "B.OnHit(7)", "static.StaticHit(1)", "A.OnHit(1)"}))
        << "every runtime call of that target and method goes, no persistent one";

    // A is the target of a persistent and of a runtime call, and both drop out; nothing is raised.
    Kill(a);
    EXPECT_EQ(Invoke(2), (Calls{"B.OnHit(7)", "static.StaticHit(2)"})) << "a destroyed target is skipped silently";
}

// A call remembers the callback it checked last; every change of its callback field (a delegate
// combined in or taken out, down to a static one) must be seen on the next invocation.
TEST_F(EventTest, ACallFollowsEveryChangeOfItsCallback)
{
    Listener* a = NewListener("A");
    Listener* b = NewListener("B");
    // The call object is kept so that the steps below can change its callback after it has been
    // added to the event.
    auto* call = static_cast<TypedCall1<int32_t>*>(ZelkoEvent1<int32_t>::MakeCallFor(event, Callback(a, "OnHit")));
    event->AddRuntimeCall(call);
    EXPECT_EQ(Invoke(1), (Calls{"A.OnHit(1)"}));
    struct Step
    {
        bool add;
        Listener* target;
        const char* method;
        int32_t value;
        Calls expected;
    };
    // The steps build on each other. From A the callback becomes A+B, B, B+static, static,
    // static+A and finally A. Invoking after each change makes the call check its callback again,
    // including the moves to and from one without a target.
    const Step steps[] = {
        {true, b, "OnHit", 2, {"A.OnHit(2)", "B.OnHit(2)"}},
        {false, a, "OnHit", 3, {"B.OnHit(3)"}},
        {true, nullptr, "StaticHit", 4, {"B.OnHit(4)", "static.StaticHit(4)"}},
        {false, b, "OnHit", 5, {"static.StaticHit(5)"}},
        {true, a, "OnHit", 6, {"static.StaticHit(6)", "A.OnHit(6)"}},
        {false, nullptr, "StaticHit", 7, {"A.OnHit(7)"}},
    };
    for (const Step& step : steps)
    {
        if (step.add)
            call->AddCallback(Callback(step.target, step.method));
        else
            call->RemoveCallback(Callback(step.target, step.method));
        EXPECT_EQ(Invoke(step.value), step.expected) << (step.add ? "after adding " : "after removing ") << step.method;
    }
    // After the last step A is the sole target left, so its destruction must silence the call.
    Kill(a);
    EXPECT_EQ(Invoke(8), Calls{}) << "the remembered target was destroyed";
}

// Covers a listener's way from saved data to a call: its state, the method name, and the parameter
// type that its mode asks for. If one of them does not fit, the outcome is no call, not an
// exception.
TEST_F(EventTest, PersistentListenersResolveTheirMethodByModeOrMakeNoCall)
{
    Listener* target = NewListener("T");
    Listener* dead = NewListener("D");
    // A game object without a script, used as the stored object argument.
    GameObject& other = CreateActiveGameObject("Other");
    created.push_back(other.GetInstanceID());

    // One saved listener and the single log entry it should give. The defaults describe an enabled
    // listener without a stored object; a state of 0 switches it off.
    struct Case
    {
        const char* method;
        ListenerArgumentMode mode;
        const char* calls; // what one invocation with 9 calls, "" for no call
        int state = 2;
        const char* objectType = nullptr;
        bool storeOtherObject = false;
    };
    const Case cases[] = {
        {"OnPing", kNoArgument, "T.OnPing"},
        {"BasePing", kNoArgument, "T.BasePing"}, // private, declared in the base class
        {"StaticPing", kNoArgument, ""},         // only instance methods are looked up
        {"OnPing", kNoArgument, "", 0},          // disabled
        {"", kNoArgument, ""},
        {"Nothing", kNoArgument, ""},
        {"TakeFloat", kIntArgument, ""},         // the mode wants an integer
        {"TakeFloat", kFloatArgument, "T.TakeFloat(0.500000)"},
        {"Counted", kIntArgument, "T.Counted(3)"}, // the root-class parameter is refused, the base's method found
        {"TakeText", kStringArgument, "T.TakeText(stored)"},
        {"TakeFlag", kBoolArgument, "T.TakeFlag(true)"},
        {"OnHit", kEventArguments, "T.OnHit(9)"},
        {"OnHit", ListenerArgumentMode(7), ""},
        {"TakeTarget", kObjectArgument, "T.TakeTarget(Other)", 2, "EventTests.Nowhere, Assembly-CSharp", true},
        {"TakeTarget", kObjectArgument, "T.TakeTarget(null)", 2, "ZelkoEngine.Transform", true},
        {"TakeTarget", kObjectArgument, "T.TakeTarget(null)", 2, nullptr, false},
    };
    for (const Case& c : cases)
    {
        // A new event for each row keeps listeners of earlier rows out and forces the calls to be
        // built afresh. The target lives on through all rows.
        SetUp();
        PersistentListener* listener = AddPersistent(target, c.method, c.mode);
        listener->m_State = c.state;
        CallArguments* stored = listener->m_StoredArguments;
        // All stored values are set in every row, so it is the mode that decides which one
        // arrives: 3 for an integer, 0.5 for a float, and the 9 given to Invoke when the event's
        // own argument is wanted.
        stored->m_IntValue = 3;
        stored->m_FloatValue = 0.5f;
        stored->m_StringValue = Text("stored");
        stored->m_BoolValue = true;
        // The type name limits what may be passed. A name that cannot be resolved lets the stored
        // game object through, while a resolvable type that a game object is not, such as
        // Transform, turns it into null.
        stored->m_ObjectValueType = c.objectType != nullptr ? Text(c.objectType) : nullptr;
        if (c.storeOtherObject)
            stored->m_ObjectValue = static_cast<ZelkoEngine::Object*>(GetOrCreateScriptingWrapper(&other));
        Calls expected;
        if (c.calls[0] != '\0')
            expected.push_back(c.calls);
        // The message names the method and mode, since a failure here would not say which row it
        // came from.
        EXPECT_EQ(Invoke(9), expected) << c.method << " mode " << int(c.mode);
    }

    // Here the target is destroyed before the first Invoke, so the call is never made, unlike one
    // that goes silent later.
    SetUp();
    AddPersistent(dead, "OnPing", kNoArgument);
    Kill(dead);
    EXPECT_EQ(Invoke(1), Calls{}) << "a destroyed target makes no call";
}

TEST_F(EventTest, PersistentCallsAreRebuiltOnlyAfterDeserialization)
{
    Listener* target = NewListener("T");
    AddPersistent(target, "OnPing", kNoArgument);
    EXPECT_EQ(Invoke(1), (Calls{"T.OnPing"}));
    // The first Invoke has already built the calls from the list, so this listener stays unheard
    // until the event is told that its data was loaded again.
    AddPersistent(target, "OnHit", kEventArguments);
    EXPECT_EQ(Invoke(2), (Calls{"T.OnPing"})) << "no rebuild without a change of calls";
    // Marks the built calls as out of date. The next Invoke reads the saved list again and finds
    // both listeners.
    event->OnAfterDeserialize();
    EXPECT_EQ(Invoke(3), (Calls{"T.OnPing", "T.OnHit(3)"}));
    // Searching for the text instead of comparing it leaves room for whatever follows the assembly
    // name.
    EXPECT_NE(ManagedStringToUtf8(event->m_EventTypeName).find("EventTests.HitEvent, Assembly-CSharp"), std::string::npos);
}

// Calls are run here through their argument-array entry, without invoking the event. The checks go
// from the number of elements to their types, and a valid array then reaches the method.
TEST_F(EventTest, TheArgumentArrayInvokeChecksCountAndTypes)
{
    Listener* target = NewListener("T");
    // MakeCall binds target and method and hands the call back; it is used directly and not added
    // to the event.
    auto* call = static_cast<TypedCall1<int32_t>*>(event->MakeCall(
        target, GetManagedMethodInfo(FindManagedMethod(&Listener::s_ManagedClass, "OnHit"))));
    ManagedArray* two = NewManagedArray(&ManagedCore::g_Object, 2);
    ManagedArray* one = NewManagedArray(&ManagedCore::g_Object, 1);
    EXPECT_EQ(RaisedBy([&] { CallBase::InvokeWithArguments(call, two); }).rfind("ArgumentException: Passed argument 'args' is invalid size", 0), 0u);
    one->At<ManagedObject*>(0) = Text("seven");
    EXPECT_EQ(RaisedBy([&] { CallBase::InvokeWithArguments(call, one); }),
              "ArgumentException: Passed argument 'args[0]' is of the wrong type. Type:System.String Expected:System.Int32");
    // A null element passes the type check, but there is nothing to unbox for an integer
    // parameter, so a null reference is raised instead of an argument error.
    one->At<ManagedObject*>(0) = nullptr;
    EXPECT_EQ(RaisedBy([&] { CallBase::InvokeWithArguments(call, one); }).rfind("NullReferenceException", 0), 0u);
    int32_t seven = 7;
    one->At<ManagedObject*>(0) = BoxManagedValue(&ManagedCore::g_Int32, &seven);
    s_Calls.clear();
    CallBase::InvokeWithArguments(call, one);
    EXPECT_EQ(s_Calls, (Calls{"T.OnHit(7)"}));

    // This listener's call carries its stored string, so it differs from the plain typed calls
    // above in where its argument comes from.
    PersistentListener* listener = AddPersistent(target, "TakeText", kStringArgument);
    CallBase* textCall = listener->MakeRuntimeCall(event);
    ASSERT_NE(textCall, nullptr);
    // RaisedBy answers "returned" when nothing was raised. The array still holds the boxed 7,
    // which a string parameter would refuse if it were looked at.
    EXPECT_EQ(RaisedBy([&] { CallBase::InvokeWithArguments(textCall, one); }), "returned") << "a stored-argument call ignores what it is given";
    one->At<ManagedObject*>(0) = nullptr;
    // The closed class for string is made at run time from the generic definition, and Shared is
    // the C++ argument used for it here. As with other managed objects, Ctor follows the
    // allocation.
    auto* textTyped = static_cast<TypedCall1<Shared>*>(NewCall(MakeManagedGenericClass(&TypedCallDefinition::s_ManagedClass, &ManagedCore::g_String)));
    textTyped->Ctor(target, GetManagedMethodInfo(FindManagedMethod(&Listener::s_ManagedClass, "TakeText")));
    s_Calls.clear();
    // The same null that failed for an integer is valid for a string parameter and is logged as
    // empty text.
    CallBase::InvokeWithArguments(textTyped, one);
    EXPECT_EQ(s_Calls, (Calls{"T.TakeText()"})) << "a null element reaches a reference parameter as null";

    EXPECT_EQ(RaisedBy([] { CallBase::CanInvoke(nullptr); }).rfind("NullReferenceException", 0), 0u);
    // OnHit is an instance method, so a call for it cannot be made without a target.
    EXPECT_EQ(RaisedBy([&] { event->MakeCall(nullptr, GetManagedMethodInfo(FindManagedMethod(&Listener::s_ManagedClass, "OnHit"))); }),
              "ArgumentNullException: target");
}

// The event type without arguments keeps the same order. Its persistent listener can still call a
// method that takes a parameter, because the value 4 comes from the saved data.
TEST_F(EventTest, AnEventWithoutArgumentsCallsPersistentThenRuntimeListeners)
{
    Listener* target = NewListener("T");
    auto* plain = static_cast<ZelkoEvent*>(AllocateManagedObject(&ZelkoEvent::s_ManagedClass));
    plain->Ctor();
    auto* listener = static_cast<PersistentListener*>(AllocateManagedObject(&PersistentListener::s_ManagedClass));
    listener->Ctor();
    listener->m_TargetObject = target;
    listener->m_Method = Text("OnHit");
    listener->m_ArgumentMode = kIntArgument;
    listener->m_StoredArguments->m_IntValue = 4;
    ManagedListAdd(plain->m_SavedListeners->m_ListenerList, listener);
    auto* ping = static_cast<EventCallback*>(static_cast<System::Delegate*>(
        System::CreateManagedDelegateByName(&EventCallback::s_ManagedClass, target, &Listener::s_ManagedClass, "OnPing")));
    plain->AddRuntimeCallback(ping);
    s_Calls.clear();
    plain->Invoke();
    EXPECT_EQ(s_Calls, (Calls{"T.OnHit(4)", "T.OnPing"}));
    // Takes out the runtime callback alone; the saved listener is still called afterwards.
    plain->RemoveRuntimeCallback(ping);
    s_Calls.clear();
    plain->Invoke();
    EXPECT_EQ(s_Calls, (Calls{"T.OnHit(4)"}));
}

TEST(DelegateCreation, RefusesMethodsWhoseSignatureDiffersFromTheDelegateType)
{
    // This test has no fixture, so it registers the internal calls itself.
    RegisterAllInternalCalls();
    // A bare managed object is enough, because the delegates are created but never invoked; no
    // native script stands behind it.
    auto* target = static_cast<Listener*>(AllocateManagedObject(&Listener::s_ManagedClass));
    const ManagedMethod* takeFloat = FindManagedMethod(&Listener::s_ManagedClass, "TakeFloat");
    const ManagedMethod* onPing = FindManagedMethod(&Listener::s_ManagedClass, "OnPing");
    const ManagedMethod* staticHit = FindManagedMethod(&Listener::s_ManagedClass, "StaticHit");
    ManagedClass* intCallback = &EventCallback1<int32_t>::s_ManagedClass;
    // The delegate type takes one 32-bit integer. TakeFloat fails on the parameter type and OnPing
    // on the parameter count.
    EXPECT_EQ(RaisedBy([&] { System::CreateManagedDelegate(intCallback, target, takeFloat); }).rfind("ArgumentException", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { System::CreateManagedDelegate(intCallback, target, onPing); }).rfind("ArgumentException", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { System::CreateManagedDelegate(intCallback, target, staticHit); }).rfind("ArgumentException", 0), 0u)
        << "a static method takes no target";
    EXPECT_EQ(RaisedBy([&] { System::CreateManagedDelegate(intCallback, nullptr, FindManagedMethod(&Listener::s_ManagedClass, "OnHit")); })
                  .rfind("ArgumentException", 0), 0u)
        << "an instance method needs one";
    // StaticHit without a target is the combination that fits: static, with one integer parameter.
    System::Delegate* made = ZelkoEngineInternal::DelegateReflection::CreateDelegate(
        GetManagedMethodInfo(staticHit), GetManagedType(intCallback), nullptr);
    // Reading the method back from the delegate must give the very method record it was made from.
    EXPECT_EQ(ZelkoEngineInternal::DelegateReflection::GetMethodInfo(made)->GetMethod(), staticHit);
}
