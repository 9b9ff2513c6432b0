// The Object, GameObject, Component and Behaviour internal calls, called as managed code calls
// them: bound by their full names with the argument lists.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptFieldClassHelpers.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

#include <gtest/gtest.h>
#include <cstring>

// Exercises the engine's scripting calls end to end: typed handles are bound by full name, invoked
// on wrappers, and judged by what comes back, what is raised, what is logged and what the native
// object looks like afterwards. The script classes declared first append to the shared
// ScriptEvents() list, so message tests can compare which methods ran and in what order. The base
// fixture registers the calls, installs its own tag manager and remembers the instance IDs of the
// game objects it makes, so that teardown can destroy them and put the old manager back. The query
// fixture runs that setup first and then builds a small fixed hierarchy on top of it.
#define TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace BindingTests
{
    // BindReceiver implements this interface and BindSecond does not, so a search by interface
    // type has a known answer on the same objects as a search by class.
    struct IBindMarker : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    // Its methods log their own names when a message reaches them. Hit also tells a null argument
    // from a given one, and Kill destroys the game object it sits on while the message is still
    // being delivered.
    struct BindReceiver : ZelkoEngine::MonoBehaviour
    {
        void Hit(ManagedObject* value);
        void Kill();
        // XXH32 (seed 0x8F37154B) gives both names the hash 0x848c5615.
        void Message23065();
        void Message115528();
        ZELKO_MANAGED_CLASS();
    };

    // Shares the names Hit and Kill with BindReceiver. Added after it on one game object, it shows
    // whether a message goes on to the next script or stops.
    struct BindSecond : ZelkoEngine::MonoBehaviour
    {
        void Hit(ManagedObject* value);
        void Kill();
        ZELKO_MANAGED_CLASS();
    };

    // Carries the single-instance attribute in its registration below; the class itself needs no
    // members for the rule to apply.
    struct BindSingle : ZelkoEngine::MonoBehaviour
    {
        ZELKO_MANAGED_CLASS();
    };
    // Has no attribute of its own. The limit has to be found on its base class, and it must hold
    // whichever of the two is added first.
    struct BindSingleChild : BindSingle
    {
        ZELKO_MANAGED_CLASS();
    };
    // Adding this one must also bring in BindSecond, through the requirement attached in its
    // registration.
    struct BindNeedsSecond : ZelkoEngine::MonoBehaviour
    {
        ZELKO_MANAGED_CLASS();
    };

    // Derives straight from ManagedObject, so it serves as the class that AddComponent and
    // FindObjectsOfType must turn down.
    struct BindPlain : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };
    // A component class that no engine type stands behind.
    struct BindNotEngine : ZelkoEngine::Component
    {
        ZELKO_MANAGED_CLASS();
    };

    // A managed list of references, usable as the result list of GetComponentsInternal.
    struct ComponentList : ManagedList<ZelkoEngine::Component*>
    {
        ZELKO_MANAGED_CLASS();
    };
    // A managed list whose elements are plain values, not references. GetComponentsInternal must
    // refuse it.
    struct FloatList : ManagedList<float>
    {
        ZELKO_MANAGED_CLASS();
    };

    // The tests compare the whole list, so both the text and the order of these entries matter.
    void Record(const char* what) { ScriptEvents().push_back(what); }

    void BindReceiver::Hit(ManagedObject* value)
    {
        Record(value != nullptr ? "BindReceiver.Hit(value)" : "BindReceiver.Hit(null)");
    }
    void BindReceiver::Kill()
    {
        // Recorded before the destruction below. The message test expects this to be the one
        // entry, so BindSecond.Kill must not follow it.
        Record("BindReceiver.Kill");
        ::MonoBehaviour* self = dynamic_pptr_cast<::MonoBehaviour>(static_cast<::Object*>(m_CachedPtr));
        // The game object goes away inside one of its own scripts' messages, while the sender
        // still has BindSecond left to visit.
        DestroyObjectImmediately(self != nullptr ? self->GetGameObjectPtr() : nullptr);
    }
    void BindReceiver::Message23065() { Record("BindReceiver.Message23065"); }
    void BindReceiver::Message115528() { Record("BindReceiver.Message115528"); }
    void BindSecond::Hit(ManagedObject*) { Record("BindSecond.Hit"); }
    void BindSecond::Kill() { Record("BindSecond.Kill"); }

    // One of the three slots is filled. The attribute test expects the two empty ones to be kept,
    // giving an array of three. The registration passes the address of this constant, so it lives
    // at namespace scope.
    const ZelkoEngine::RequireComponentTypes kNeedsSecond = {{&BindSecond::s_ManagedClass, nullptr, nullptr}};
}

using namespace BindingTests;

// The class names given in these registrations turn up as text in the expectations, such as
// "BindReceiver@Root" or "IBindMarker[]", and the method names are what SendMessage is asked for.
// Renaming one here means changing the expected strings too.
ZELKO_BEGIN_MANAGED_INTERFACE(IBindMarker, TEST_ASSEMBLY, "", "IBindMarker")
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BindReceiver, TEST_ASSEMBLY, "", "BindReceiver", ZelkoEngine::MonoBehaviour)
    ZELKO_INTERFACE(IBindMarker)
    ZELKO_METHOD(Hit, kManagedMethodPublic)
    ZELKO_METHOD(Kill, kManagedMethodPublic)
    ZELKO_METHOD(Message23065, kManagedMethodPublic)
    ZELKO_METHOD(Message115528, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BindSecond, TEST_ASSEMBLY, "", "BindSecond", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Hit, kManagedMethodPublic)
    ZELKO_METHOD(Kill, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BindSingle, TEST_ASSEMBLY, "", "BindSingle", ZelkoEngine::MonoBehaviour)
    ZELKO_CLASS_ATTRIBUTE(ZelkoEngine::SingleInstanceAttribute)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BindSingleChild, TEST_ASSEMBLY, "", "BindSingleChild", BindSingle)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BindNeedsSecond, TEST_ASSEMBLY, "", "BindNeedsSecond", ZelkoEngine::MonoBehaviour)
    AddManagedAttribute(klass.attributes, &ZelkoEngine::RequiresComponentsAttribute::s_ManagedClass, &kNeedsSecond);
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BindPlain, TEST_ASSEMBLY, "", "BindPlain", ManagedObject)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BindNotEngine, TEST_ASSEMBLY, "", "BindNotEngine", ZelkoEngine::Component)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ComponentList, "mscorlib.dll", "System.Collections.Generic", "List`1[ZelkoEngine.Component]", ManagedObject)
    ZELKO_MANAGED_LIST_MEMBERS(&ZelkoEngine::Component::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(FloatList, "mscorlib.dll", "System.Collections.Generic", "List`1[System.Single]", ManagedObject)
    ZELKO_MANAGED_LIST_MEMBERS(&ManagedCore::g_Single)
ZELKO_END_MANAGED_CLASS()

namespace
{
// Wrappers are compared through this pointer, so an equal result means the very same managed
// object and not merely an equivalent one.
typedef ScriptingObjectPtr Ptr;

// The C++ signature is written by hand beside the name, and the two have to agree. An instance
// call takes its self wrapper as an extra first Ptr which the name does not list:
// GetComponent(System.Type) becomes Ptr(Ptr, Ptr), while the static FindObjectsOfType(System.Type)
// stays Ptr(Ptr).
ManagedInternalCall<void(Ptr, float)> s_Destroy("ZelkoEngine.Object::Destroy(ZelkoEngine.Object,System.Single)");
ManagedInternalCall<Ptr(Ptr)> s_FindObjectsOfType("ZelkoEngine.Object::FindObjectsOfType(System.Type)");
ManagedInternalCall<void(Ptr)> s_DontDestroyOnLoad("ZelkoEngine.Object::DontDestroyOnLoad(ZelkoEngine.Object)");
ManagedInternalCall<void(Ptr, int32_t)> s_SetHideFlags("ZelkoEngine.Object::set_hideFlags(ZelkoEngine.HideFlags)");
ManagedInternalCall<Ptr(Ptr)> s_CloneSingle("ZelkoEngine.Object::Internal_CloneSingle(ZelkoEngine.Object)");
// Struct arguments marked & in the name arrive as pointers, which lets a test pass null for the
// position.
ManagedInternalCall<Ptr(Ptr, const ZelkoEngine::Vector3*, const ZelkoEngine::Quaternion*)> s_InstantiateSingle(
    "ZelkoEngine.Object::Internal_InstantiateSingle_Injected(ZelkoEngine.Object,ZelkoEngine.Vector3&,ZelkoEngine.Quaternion&)");
ManagedInternalCall<Ptr(Ptr)> s_ToString("ZelkoEngine.Object::ToString(ZelkoEngine.Object)");
ManagedInternalCall<Ptr(Ptr)> s_GetName("ZelkoEngine.Object::GetName(ZelkoEngine.Object)");
ManagedInternalCall<void(Ptr, Ptr)> s_SetName("ZelkoEngine.Object::SetName(ZelkoEngine.Object,System.String)");

ManagedInternalCall<Ptr(Ptr, Ptr)> s_GetComponent("ZelkoEngine.GameObject::GetComponent(System.Type)");
// Returns nothing. The System.IntPtr argument is the address of a slot that receives the wrapper,
// or null when there is no match.
ManagedInternalCall<void(Ptr, Ptr, Ptr*)> s_GameObjectFastPath("ZelkoEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)");
ManagedInternalCall<Ptr(Ptr, Ptr, int32_t)> s_GetComponentInChildren(
    "ZelkoEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)");
// After the type come four flags in this order: typed result array, recursive, include inactive,
// search parents. The last argument is an optional result list; with null there, the matches come
// back as an array.
ManagedInternalCall<Ptr(Ptr, Ptr, int32_t, int32_t, int32_t, int32_t, Ptr)> s_GetComponentsInternal(
    "ZelkoEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)");
ManagedInternalCall<Ptr(Ptr, Ptr)> s_AddComponent("ZelkoEngine.GameObject::Internal_AddComponentWithType(System.Type)");
ManagedInternalCall<Ptr(Ptr)> s_GameObjectTransform("ZelkoEngine.GameObject::get_transform()");
// Booleans go in as int32_t, so a test can send values such as 2 or -1 and check that they count
// as true.
ManagedInternalCall<void(Ptr, int32_t)> s_SetActiveProperty("ZelkoEngine.GameObject::set_active(System.Boolean)");
ManagedInternalCall<void(Ptr, int32_t)> s_SetActive("ZelkoEngine.GameObject::SetActive(System.Boolean)");
ManagedInternalCall<bool(Ptr)> s_ActiveInHierarchy("ZelkoEngine.GameObject::get_activeInHierarchy()");
ManagedInternalCall<Ptr(Ptr)> s_GetTag("ZelkoEngine.GameObject::get_tag()");
ManagedInternalCall<void(Ptr, Ptr)> s_SetTag("ZelkoEngine.GameObject::set_tag(System.String)");
ManagedInternalCall<Ptr(Ptr)> s_FindWithTag("ZelkoEngine.GameObject::FindGameObjectWithTag(System.String)");
ManagedInternalCall<Ptr(Ptr)> s_FindAllWithTag("ZelkoEngine.GameObject::FindGameObjectsWithTag(System.String)");
ManagedInternalCall<void(Ptr, Ptr, Ptr, int32_t)> s_GameObjectSendMessage(
    "ZelkoEngine.GameObject::SendMessage(System.String,System.Object,ZelkoEngine.SendMessageOptions)");
// Does not return the new object. It gives a native game object to a wrapper the caller has
// already allocated, just as a constructor works on an existing instance.
ManagedInternalCall<void(Ptr, Ptr)> s_CreateGameObject(
    "ZelkoEngine.GameObject::Internal_CreateGameObject(ZelkoEngine.GameObject,System.String)");
ManagedInternalCall<Ptr(Ptr)> s_Find("ZelkoEngine.GameObject::Find(System.String)");

ManagedInternalCall<Ptr(Ptr)> s_ComponentTransform("ZelkoEngine.Component::get_transform()");
ManagedInternalCall<Ptr(Ptr)> s_ComponentGameObject("ZelkoEngine.Component::get_gameObject()");
ManagedInternalCall<void(Ptr, Ptr, Ptr*)> s_ComponentFastPath("ZelkoEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)");
ManagedInternalCall<void(Ptr, Ptr, Ptr, int32_t)> s_ComponentSendMessage(
    "ZelkoEngine.Component::SendMessage(System.String,System.Object,ZelkoEngine.SendMessageOptions)");
ManagedInternalCall<bool(Ptr)> s_GetEnabled("ZelkoEngine.Behaviour::get_enabled()");
ManagedInternalCall<void(Ptr, int32_t)> s_SetEnabled("ZelkoEngine.Behaviour::set_enabled(System.Boolean)");

// SetUp registers this number as "Enemy". The tag test also uses kEnemyTag + 7, that is 20007, as
// a number with no name behind it.
constexpr int kEnemyTag = 20000;
// Registered but given to no object, so a search for it must come back empty instead of raising
// the error for an undefined tag.
constexpr int kUnusedTag = 20001;

// Gives the System.Type object that stands for the class, which is the form the calls take their
// type arguments in.
Ptr TypeOf(ManagedClass& klass)
{
    return GetScriptingSystemTypeOfClass(&klass);
}

Ptr BindingText(const char* utf8)
{
    return CreateScriptingString(utf8);
}

// A null string reads as "<null>", which keeps it apart from an empty one. The SetName test relies
// on that difference.
std::string Utf8(Ptr string)
{
    return string != nullptr ? std::string(ScriptingStringToUtf8(string).c_str()) : std::string("<null>");
}

// Follows the native pointer stored in the wrapper. The wrapper outlives its native object, and a
// null here is how the tests see that the object has been destroyed.
Object* Native(Ptr wrapper)
{
    return static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper));
}

// The cast is unchecked and the pointer is dereferenced, so the wrapper must belong to a living
// game object. For a component wrapper, go through Native() and cast to the component's own type.
GameObject& NativeGameObject(Ptr wrapper)
{
    return *static_cast<GameObject*>(Native(wrapper));
}

// Names the managed class of the wrapper, so a script reads as "BindReceiver" and not as the
// native type that carries it.
const char* ClassNameOf(Ptr object)
{
    return object != nullptr ? GetScriptingClassName(GetScriptingObjectClass(object)) : "<null>";
}

// The class names of a managed array's elements, comma-separated, and owner game-object names.
std::string Describe(Ptr array)
{
    std::string text;
    for (int32_t i = 0; i < GetScriptingArrayLength(array); ++i)
    {
        Ptr element = *GetScriptingArrayObjectElementPtr(array, i);
        // Spare slots at the end of a result list stay visible: three matches in an array of five
        // end in ",null,null".
        if (element == nullptr)
        {
            text += std::string(text.empty() ? "" : ",") + "null";
            continue;
        }
        // A component is labelled with the name of its game object, as in "BindSecond@A". An
        // element that is no component uses its own name, as in "GameObject@First".
        Zelko::Component* component = dynamic_pptr_cast<Zelko::Component>(Native(element));
        // The separator is made a std::string first because both choices and the class name are
        // plain C strings, which cannot be joined with +.
        text += std::string(text.empty() ? "" : ",") + ClassNameOf(element) + "@" +
                (component != nullptr ? component->GetGameObject().GetName() : Native(element)->GetName());
    }
    return text;
}

// The parameter name of the ArgumentNullException a call raised, or what else happened.
template<class Call>
std::string NullArgumentOf(Call call)
{
    // A managed exception raised by a call travels through native code as a C++
    // ManagedExceptionThrow, so an ordinary catch can pick it up.
    try
    {
        call();
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        ManagedObject* exception = thrown.GetException();
        // m_ParamName belongs to ArgumentException, so the class is checked before the cast below.
        // A derived exception class passes as well; an unrelated one gives a text that matches no
        // parameter name.
        if (!ScriptingClassHasParent(GetScriptingObjectClass(exception), &System::ArgumentException::s_ManagedClass))
            return "not an argument exception";
        return Utf8(static_cast<System::ArgumentException*>(exception)->m_ParamName);
    }
    return "returned";
}

// The text and the context ID must match exactly, while the mode needs only one bit in common with
// the entry. Pass 0 as the context for messages logged without an object.
bool Logged(const LogCapture& log, const std::string& text, int mode, InstanceID context)
{
    // The whole capture is searched, so neither the position of a message nor how often it was
    // logged affects the answer.
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message == text && (entry.mode & mode) != 0 && entry.instanceID == context)
            return true;
    return false;
}

// GoogleTest builds a new fixture object for each test, so the log and the ID list start out
// fresh. The manager table and ScriptEvents() are shared between tests and have to be reset or
// restored by hand.
class GameObjectBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, because the handles above can be used only once the calls behind their
        // names are registered.
        RegisterAllInternalCalls();
        // The engine start made the manager; a run without one gets it for this test only.
        ownsAttributeManager = GetManagedAttributeManager() == nullptr;
        // The null check has to stand before this line. Afterwards it could no longer tell a
        // manager made here from one that was already running, and TearDown would not know whether
        // to destroy it.
        CreateManagedAttributeManager();
        // Saved before the slot is overwritten below, since TearDown puts this pointer back.
        previousTagManager = GetManagerFromTable(kTagManagerSlot);
        tags = CreateObject<TagManager>();
        // Reset runs before the registrations, so the two test tags are added on top of the reset
        // state.
        tags->Reset();
        tags->RegisterTag(kEnemyTag, core::string("Enemy"));
        tags->RegisterTag(kUnusedTag, core::string("Unused"));
        SetManagerInTable(kTagManagerSlot, tags);
        // The list is shared, so entries left by an earlier test would otherwise appear in this
        // one's comparison.
        ScriptEvents().clear();
    }

    void TearDown() override
    {
        // IDs are kept instead of pointers because a test may already have destroyed an object, or
        // an earlier pass of this loop may have removed it along with its parent. The lookup then
        // finds nothing and the entry is skipped.
        for (InstanceID id : created)
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::FindObjectInMemory(id)))
                DestroyObjectImmediately(gameObject);
        // Runs the pending delayed calls, such as a timed Destroy, while the test's tag manager is
        // still installed.
        RunScriptFrame();
        // The old manager goes back into the table before the test's own is deleted, so the slot
        // never points at a deleted object.
        SetManagerInTable(kTagManagerSlot, previousTagManager);
        DeleteObject(tags);
        if (ownsAttributeManager)
            DestroyManagedAttributeManager();
    }

    // A game object made through the creating call, as the managed constructor does.
    Ptr NewGameObject(const char* name, Ptr parent = nullptr)
    {
        // The wrapper has to exist before the creating call, which fills it in. NativeGameObject()
        // may be used on it only after that call.
        Ptr wrapper = NewScriptingObject(&ZelkoEngine::GameObject::s_ManagedClass);
        // A null name is passed on as a null string, not an empty one; that is the case in which
        // the engine picks "New Game Object".
        s_CreateGameObject(wrapper, name != nullptr ? BindingText(name) : nullptr);
        GameObject& gameObject = NativeGameObject(wrapper);
        // Recorded right away, so the object is cleaned up even if a later check ends the test
        // early.
        created.push_back(gameObject.GetInstanceID());
        if (parent != nullptr)
            gameObject.GetTransformPtr()->SetParent(NativeGameObject(parent).GetTransformPtr());
        return wrapper;
    }

    // Returns null when the component rules refuse the class. Tests that go on to use the result
    // assert that it is not null.
    Ptr Add(Ptr gameObject, ManagedClass& klass)
    {
        return s_AddComponent(gameObject, TypeOf(klass));
    }

    LogCapture log;
    TagManager* tags = nullptr;
    GameManager* previousTagManager = nullptr;
    bool ownsAttributeManager = false;
    // NewGameObject fills this in. A test that gets a game object another way, as by cloning, has
    // to add the ID itself.
    std::vector<InstanceID> created;
};

// Walks the table of registered calls instead of the handles above, so a call that is still
// pending fails here even if no other test uses it.
TEST_F(GameObjectBindingsTest, EveryObjectAndGameObjectCallIsBoundAndNoLongerPending)
{
    const char* const prefixes[] = {"ZelkoEngine.Object::", "ZelkoEngine.GameObject::", "ZelkoEngine.Component::",
                                    "ZelkoEngine.Behaviour::"};
    // The prefixes end in "::", so a name is matched by its whole class and counted once at most.
    size_t bound = 0;
    for (size_t i = 0; i < GetAllInternalCallCount(); ++i)
        for (const char* prefix : prefixes)
            if (std::strncmp(GetAllInternalCallName(i), prefix, std::strlen(prefix)) == 0)
            {
                EXPECT_FALSE(IsInternalCallPending(i)) << GetAllInternalCallName(i);
                EXPECT_NE(ResolveManagedInternalCall(GetAllInternalCallName(i), 0), nullptr);
                ++bound;
            }
    // Without this count the test would pass if no name matched at all. It equals the handles
    // declared above: 9 for Object, 16 for GameObject, 4 for Component and 2 for Behaviour. Adding
    // or removing a call in these classes means changing it.
    EXPECT_EQ(bound, 31u);
}

// Covers creation, naming and lookup together, because the path searches further down depend on
// the rename from "Hero" to "Leader".
TEST_F(GameObjectBindingsTest, CreatedGameObjectsHaveNamesATransformAndAreFoundByPath)
{
    Ptr hero = NewGameObject("Hero");
    Ptr unnamed = NewGameObject(nullptr);
    Ptr child = NewGameObject("Child", hero);

    GameObject& native = NativeGameObject(hero);
    // Asserted, not just expected, because the next line reads element 0 of the container.
    ASSERT_EQ(native.GetComponentCount(), 1);
    EXPECT_TRUE(native.GetComponentContainer()[0].component->Is<Transform>());
    EXPECT_TRUE(s_ActiveInHierarchy(hero));
    EXPECT_EQ(Utf8(s_GetName(unnamed)), "New Game Object");

    // Asking for the transform twice must give one wrapper. Managed code compares references, so a
    // second wrapper for the same native object would look like a different transform.
    Ptr transform = s_GameObjectTransform(hero);
    EXPECT_STREQ(ClassNameOf(transform), "Transform");
    EXPECT_EQ(s_GameObjectTransform(hero), transform) << "the live wrapper is reused";
    EXPECT_EQ(s_ComponentTransform(transform), transform);
    EXPECT_EQ(s_ComponentGameObject(transform), hero);

    s_SetName(hero, nullptr);
    EXPECT_EQ(Utf8(s_GetName(hero)), "") << "a null name arrives as the empty string";
    s_SetName(hero, BindingText("Leader"));
    EXPECT_EQ(Utf8(s_GetName(hero)), "Leader");
    EXPECT_EQ(Utf8(s_ToString(hero)), "Leader (ZelkoEngine.GameObject)");
    EXPECT_EQ(Utf8(s_ToString(transform)), "Leader (ZelkoEngine.Transform)");
    EXPECT_EQ(Utf8(s_ToString(nullptr)), "null");

    // A bare name finds an object below the root level, a path is followed from parent to child,
    // and a leading slash ties the first name to a root.
    EXPECT_EQ(s_Find(BindingText("Child")), child);
    EXPECT_EQ(s_Find(BindingText("Leader/Child")), child);
    EXPECT_EQ(s_Find(BindingText("/Leader")), hero);
    EXPECT_EQ(s_Find(BindingText("/Child")), nullptr) << "a leading slash searches the roots only";
    EXPECT_EQ(s_Find(BindingText("Nobody")), nullptr);
}

// Both the game object and its transform are destroyed natively while their wrappers are still
// held, the state managed code is in when it keeps a stale reference.
TEST_F(GameObjectBindingsTest, CallsOnADestroyedSelfRaiseAnEmptyNullReference)
{
    Ptr gameObject = NewGameObject("Doomed");
    Ptr transform = s_GameObjectTransform(gameObject);
    DestroyObjectImmediately(&NativeGameObject(gameObject));
    // Asserted so that the calls below really do run on dead objects; otherwise they would act on
    // live ones and the test would prove nothing.
    ASSERT_EQ(Native(gameObject), nullptr);
    ASSERT_EQ(Native(transform), nullptr);

    // Starts out non-null so that the check after the loop can tell a cleared slot from an
    // untouched one.
    Ptr slot = gameObject;
    // GetComponent and the fast path get a null type on purpose. On a living object GetComponent
    // answers that with "Type cannot be null.", so the null reference expected here shows that
    // self is checked before the arguments.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"GetName", [&] { s_GetName(gameObject); }},
        {"SetName", [&] { s_SetName(gameObject, BindingText("x")); }},
        {"set_hideFlags", [&] { s_SetHideFlags(gameObject, 1); }},
        {"Internal_CloneSingle", [&] { s_CloneSingle(gameObject); }},
        {"DontDestroyOnLoad", [&] { s_DontDestroyOnLoad(gameObject); }},
        {"GetComponent", [&] { s_GetComponent(gameObject, nullptr); }},
        {"SetActive", [&] { s_SetActive(gameObject, 1); }},
        {"get_tag", [&] { s_GetTag(gameObject); }},
        {"SendMessage", [&] { s_GameObjectSendMessage(gameObject, BindingText("Hit"), nullptr, 0); }},
        {"GameObject.GetComponentFastPath", [&] { s_GameObjectFastPath(gameObject, nullptr, &slot); }},
        {"Component.get_gameObject", [&] { s_ComponentGameObject(transform); }},
        {"Behaviour.get_enabled", [&] { s_GetEnabled(transform); }},
        {"Component.get_transform", [&] { s_ComponentTransform(transform); }},
    };
    // RaisedBy gives the exception class, a colon and the message, so the text ending in a space
    // stands for an empty message.
    for (const auto& call : calls)
        EXPECT_EQ(RaisedBy(call.second), "NullReferenceException: ") << call.first;
    EXPECT_EQ(slot, nullptr) << "the fast path clears the result before raising";
    EXPECT_EQ(RaisedBy([&] { s_Destroy(gameObject, 0.0f); }), "returned") << "destroying nothing is no error";
    EXPECT_EQ(RaisedBy([&] { s_Destroy(nullptr, 0.0f); }), "returned");
}

// Setting a bad tag logs an error and keeps the old tag, while searching for one raises an
// exception. The two halves of this test hold the calls to that difference.
TEST_F(GameObjectBindingsTest, TagsAreSetReadAndSearched)
{
    Ptr first = NewGameObject("First");
    Ptr second = NewGameObject("Second");
    EXPECT_EQ(Utf8(s_GetTag(first)), "Untagged");

    s_SetTag(first, BindingText("Enemy"));
    s_SetTag(second, BindingText("Enemy"));
    EXPECT_EQ(Utf8(s_GetTag(first)), "Enemy");
    // Both refused names come after "Enemy" was stored, so the number read back below must still
    // be 20000.
    s_SetTag(first, BindingText("Nope"));
    s_SetTag(first, BindingText(""));
    EXPECT_EQ(NativeGameObject(first).GetTag(), kEnemyTag) << "undefined tags are not stored";
    const InstanceID context = NativeGameObject(first).GetInstanceID();
    EXPECT_TRUE(Logged(log, "Tag: Nope is not defined.", kError, context));
    EXPECT_TRUE(Logged(log, "Tag: tag name is null or empty.", kError, context));

    Ptr all = s_FindAllWithTag(BindingText("Enemy"));
    EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(all)), "GameObject[]");
    const std::string found = Describe(all);
    // The order of tagged objects is not fixed, so either order passes. The single search is then
    // compared with element 0 of this same array instead of with a named object.
    EXPECT_TRUE(found == "GameObject@First,GameObject@Second" || found == "GameObject@Second,GameObject@First") << found;
    EXPECT_EQ(s_FindWithTag(BindingText("Enemy")), *GetScriptingArrayObjectElementPtr(all, 0)) << "the first of the tagged list";
    EXPECT_EQ(GetScriptingArrayLength(s_FindAllWithTag(BindingText("Unused"))), 0);
    EXPECT_EQ(s_FindWithTag(BindingText("Unused")), nullptr);

    // An empty or null name is an ArgumentException; a name that is well formed but unknown is a
    // ZelkoException.
    EXPECT_EQ(RaisedBy([] { s_FindWithTag(BindingText("")); }), "ArgumentException: Tag: tag name is null or empty.");
    EXPECT_EQ(RaisedBy([] { s_FindAllWithTag(nullptr); }), "ArgumentException: Tag: tag name is null or empty.");
    EXPECT_EQ(RaisedBy([] { s_FindWithTag(BindingText("Nope")); }), "ZelkoException: Tag: Nope is not defined.");
    EXPECT_EQ(RaisedBy([] { s_FindAllWithTag(BindingText("Nope")); }), "ZelkoException: Tag: Nope is not defined.");

    // Set on the native side because set_tag accepts only defined names. 20007 has no name, so
    // get_tag has no string to return and raises.
    NativeGameObject(second).SetTag(kEnemyTag + 7);
    EXPECT_EQ(RaisedBy([&] { s_GetTag(second); }), "ZelkoException: GameObject has undefined tag!");
}

// The parent's state changes what the child reports for the hierarchy, but the child's own flag
// stays set. That is why switching the parent back on is enough to revive the child.
TEST_F(GameObjectBindingsTest, ActivationFollowsTheHierarchy)
{
    Ptr parent = NewGameObject("Parent");
    Ptr child = NewGameObject("Child", parent);
    s_SetActive(parent, 0);
    EXPECT_FALSE(s_ActiveInHierarchy(parent));
    EXPECT_FALSE(s_ActiveInHierarchy(child));
    EXPECT_TRUE(NativeGameObject(child).IsSelfActive());
    s_SetActiveProperty(parent, 2);
    EXPECT_TRUE(s_ActiveInHierarchy(child)) << "any non-zero flag counts as true";
}

// Goes through refusals, the single-instance rule and required components on one object, so the
// final component list also shows that no refused class slipped in.
TEST_F(GameObjectBindingsTest, ComponentsAreAddedUnderTheComponentRules)
{
    Ptr hero = NewGameObject("Hero");
    const InstanceID context = NativeGameObject(hero).GetInstanceID();

    Ptr receiver = Add(hero, BindReceiver::s_ManagedClass);
    ASSERT_NE(receiver, nullptr);
    EXPECT_STREQ(ClassNameOf(receiver), "BindReceiver");
    EXPECT_NE(FindMonoScriptForClass(&BindReceiver::s_ManagedClass), nullptr) << "a run-time script was created";
    EXPECT_EQ(static_cast<MonoBehaviour*>(Native(receiver))->GetGameObjectPtr(), &NativeGameObject(hero));

    // A class to try, the text it must log and the mode bit to look for. A null class stands for a
    // null type argument.
    struct Refusal
    {
        ManagedClass* klass;
        const char* text;
        int mode;
    };
    // One row for each kind of refusal: no type, the bare MonoBehaviour base, a second Transform,
    // a component class without an engine type, and a class that is no component at all.
    const Refusal refusals[] = {
        {nullptr, "AddComponent asking for invalid type", kScriptingWarning},
        {&ZelkoEngine::MonoBehaviour::s_ManagedClass,
         "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.", kError},
        {&ZelkoEngine::Transform::s_ManagedClass,
         "Can't add component 'Transform' to Hero because such a component is already added to the game object!", kLog},
        {&BindNotEngine::s_ManagedClass, "AddComponent asking for \"BindNotEngine\" which is not a Zelko engine type.", kScriptingWarning},
        {&BindPlain::s_ManagedClass, "AddComponent asking for \"BindPlain\" which is not a Zelko engine type.", kScriptingWarning},
    };
    for (const Refusal& refusal : refusals)
    {
        EXPECT_EQ(s_AddComponent(hero, refusal.klass != nullptr ? TypeOf(*refusal.klass) : nullptr), nullptr) << refusal.text;
        EXPECT_TRUE(Logged(log, refusal.text, refusal.mode, context)) << refusal.text;
    }
    // The two are the Transform from creation and the BindReceiver added above.
    EXPECT_EQ(NativeGameObject(hero).GetComponentCount(), 2) << "refusals add nothing";

    ASSERT_NE(Add(hero, BindSingle::s_ManagedClass), nullptr);
    EXPECT_EQ(Add(hero, BindSingle::s_ManagedClass), nullptr);
    EXPECT_TRUE(Logged(log, "Can't add 'BindSingle' to Hero because a 'BindSingle' is already added to the game object!", kLog, context));
    // The child class is refused because of the attribute on its base, and the message names the
    // BindSingle that is already there.
    EXPECT_EQ(Add(hero, BindSingleChild::s_ManagedClass), nullptr);
    EXPECT_TRUE(Logged(log, "Can't add 'BindSingleChild' to Hero because a 'BindSingle' is already added to the game object!", kLog, context));
    // The same rule in the opposite order: the derived class is present and the base is being
    // added. The message then has a second line naming the class that carries the limit, since it
    // differs from the one found on the object.
    Ptr other = NewGameObject("Other");
    ASSERT_NE(Add(other, BindSingleChild::s_ManagedClass), nullptr);
    EXPECT_EQ(Add(other, BindSingle::s_ManagedClass), nullptr);
    EXPECT_TRUE(Logged(log,
                       "Can't add 'BindSingle' to Other because a 'BindSingleChild' is already added to the game object!\n"
                       "A GameObject can only contain one 'BindSingle' component.",
                       kLog, NativeGameObject(other).GetInstanceID()));

    // A required script class is added only when its script asset exists.
    if (FindMonoScriptForClass(&BindSecond::s_ManagedClass) == nullptr)
        CreateRuntimeMonoScript(&BindSecond::s_ManagedClass);
    // Hero has no BindSecond yet, so this one call adds two components. The listing below shows
    // the required one in front of the one asked for.
    Ptr needs = Add(hero, BindNeedsSecond::s_ManagedClass);
    ASSERT_NE(needs, nullptr);
    Ptr all = s_GetComponentsInternal(hero, TypeOf(ZelkoEngine::Component::s_ManagedClass), 1, 0, 1, 0, nullptr);
    EXPECT_EQ(Describe(all), "Transform@Hero,BindReceiver@Hero,BindSingle@Hero,BindSecond@Hero,BindNeedsSecond@Hero")
        << "the required script is added first";
}

// Root (BindReceiver) with children A (BindSecond, with A1: BindReceiver) and inactive B (BindReceiver).
class ComponentQueryTest : public GameObjectBindingsTest
{
protected:
    // The base setup must come first, because making objects and adding components needs the
    // registered calls and the managers.
    void SetUp() override
    {
        GameObjectBindingsTest::SetUp();
        root = NewGameObject("Root");
        a = NewGameObject("A", root);
        a1 = NewGameObject("A1", a);
        b = NewGameObject("B", root);
        rootReceiver = Add(root, BindReceiver::s_ManagedClass);
        aSecond = Add(a, BindSecond::s_ManagedClass);
        a1Receiver = Add(a1, BindReceiver::s_ManagedClass);
        Add(b, BindReceiver::s_ManagedClass);
        // B is switched off last, so its receiver is added while the object is active, as on the
        // others. From here on B's own active flag is false, which the activity tests depend on.
        s_SetActive(b, 0);
    }

    // Takes the typed flag last so that it can default to 1, although the call itself expects it
    // first. It passes no result list, so the matches come back as an array.
    Ptr All(Ptr from, ManagedClass& klass, int recursive, int includeInactive, int parents, int typed = 1)
    {
        return s_GetComponentsInternal(from, TypeOf(klass), typed, recursive, includeInactive, parents, nullptr);
    }

    Ptr root, a, a1, b, rootReceiver, aSecond, a1Receiver;
};

// Checks the plain lookup, the child lookup and both fast paths on the same objects, including how
// each one reports a missing match or a missing argument.
TEST_F(ComponentQueryTest, SingleSearchesFindTheFirstMatch)
{
    EXPECT_EQ(s_GetComponent(root, TypeOf(BindReceiver::s_ManagedClass)), rootReceiver);
    EXPECT_EQ(s_GetComponent(root, TypeOf(BindSecond::s_ManagedClass)), nullptr);
    EXPECT_EQ(s_GetComponent(root, TypeOf(IBindMarker::s_ManagedClass)), rootReceiver) << "interfaces match script classes";
    EXPECT_EQ(s_GetComponent(root, TypeOf(ZelkoEngine::Transform::s_ManagedClass)), s_GameObjectTransform(root));
    EXPECT_EQ(RaisedBy([&] { s_GetComponent(root, nullptr); }), "ArgumentException: Type cannot be null.");

    // Root itself has no BindSecond, so the match must come from child A. The next search starts
    // at A and has to go down to A1 in the same way.
    EXPECT_EQ(s_GetComponentInChildren(root, TypeOf(BindSecond::s_ManagedClass), 0), aSecond);
    EXPECT_EQ(s_GetComponentInChildren(a, TypeOf(BindReceiver::s_ManagedClass), 0), a1Receiver);
    EXPECT_EQ(RaisedBy([&] { s_GetComponentInChildren(root, nullptr, 0); }), "ArgumentException: Type cannot be null.");

    // Reused for several calls without being reset. The "no match" case therefore starts with the
    // receiver in it and passes only if the call really writes null.
    Ptr slot = root;
    s_GameObjectFastPath(root, TypeOf(ZelkoEngine::Transform::s_ManagedClass), &slot);
    EXPECT_EQ(slot, s_GameObjectTransform(root));
    s_GameObjectFastPath(root, TypeOf(BindReceiver::s_ManagedClass), &slot);
    EXPECT_EQ(slot, rootReceiver);
    s_GameObjectFastPath(root, TypeOf(BindSecond::s_ManagedClass), &slot);
    EXPECT_EQ(slot, nullptr) << "no match writes null and returns";
    s_ComponentFastPath(aSecond, TypeOf(ZelkoEngine::Transform::s_ManagedClass), &slot);
    EXPECT_EQ(slot, s_GameObjectTransform(a));
    EXPECT_EQ(NullArgumentOf([&] { s_GameObjectFastPath(root, TypeOf(BindSecond::s_ManagedClass), nullptr); }), "result");
    // Type and result are both null here, yet the error names "result", so that pointer is checked
    // before the type.
    EXPECT_EQ(NullArgumentOf([&] { s_ComponentFastPath(aSecond, nullptr, nullptr); }), "result");
}

// Engine base classes take a different test from exact classes, so each answer is compared both
// with a fixed expectation and with GetComponent.
TEST_F(ComponentQueryTest, TheTypedFastPathFindsTheFirstComponentOfAnEngineClassOrOneDerivedFromIt)
{
    // Root gets a second receiver after the first: engine classes match by their type subtree,
    // wherever the component sits in the list, and the earliest match wins; the general query
    // is the reference for every case.
    Ptr secondReceiver = Add(root, BindReceiver::s_ManagedClass);
    ASSERT_NE(secondReceiver, nullptr);
    Ptr empty = NewGameObject("Empty");
    // Holds addresses of the wrapper variables, so a null address in "expected" can stand for "no
    // match". The object called Empty has a Transform only, which is not a Behaviour.
    struct
    {
        Ptr* from;
        ManagedClass* klass;
        Ptr* expected;
    } cases[] = {
        {&root, &ZelkoEngine::MonoBehaviour::s_ManagedClass, &rootReceiver},
        {&root, &ZelkoEngine::Behaviour::s_ManagedClass, &rootReceiver},
        {&a, &ZelkoEngine::MonoBehaviour::s_ManagedClass, &aSecond},
        {&empty, &ZelkoEngine::MonoBehaviour::s_ManagedClass, nullptr},
        {&empty, &ZelkoEngine::Behaviour::s_ManagedClass, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(GetScriptingClassName(c.klass));
        // Preset to a wrapper that is not an expected answer, so a call that left the slot alone
        // would fail in each row.
        Ptr slot = root;
        s_GameObjectFastPath(*c.from, TypeOf(*c.klass), &slot);
        EXPECT_EQ(slot, c.expected != nullptr ? *c.expected : nullptr);
        EXPECT_EQ(slot, s_GetComponent(*c.from, TypeOf(*c.klass)));
    }
    Ptr slot = nullptr;
    s_GameObjectFastPath(root, TypeOf(ZelkoEngine::Component::s_ManagedClass), &slot);
    EXPECT_EQ(slot, s_GameObjectTransform(root)) << "the transform comes first";
}

// The flags are tried one by one on a fixed tree in which B is inactive, so a changed row points
// to the flag that behaves differently.
TEST_F(ComponentQueryTest, SearchesWalkChildrenAndParentsByActivity)
{
    struct Case
    {
        Ptr* from;
        int recursive, includeInactive, parents;
        const char* found;
    };
    // From Root, recursion alone skips B, and including inactive objects adds it. Starting at B
    // finds its receiver although B is off. The parent search from A1 passes A, which has no
    // receiver, and ends at Root.
    const Case cases[] = {
        {&root, 0, 0, 0, "BindReceiver@Root"},
        {&root, 1, 0, 0, "BindReceiver@Root,BindReceiver@A1"},
        {&root, 1, 1, 0, "BindReceiver@Root,BindReceiver@A1,BindReceiver@B"},
        {&b, 1, 0, 0, "BindReceiver@B"},
        {&a1, 1, 0, 1, "BindReceiver@A1,BindReceiver@Root"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(All(*c.from, BindReceiver::s_ManagedClass, c.recursive, c.includeInactive, c.parents)), c.found)
            << c.recursive << c.includeInactive << c.parents;

    // Now A1 is inactive through its ancestor while its own flag is still set. The downward search
    // goes by that own flag, so A1 is found and B is not.
    s_SetActive(root, 0);
    EXPECT_EQ(Describe(All(root, BindReceiver::s_ManagedClass, 1, 0, 0)), "BindReceiver@Root,BindReceiver@A1")
        << "an inactive start is searched, and so are children whose own flag is set";
    // The upward search looks at activity in the hierarchy, so with Root off even the receiver on
    // the starting object A1 is left out.
    EXPECT_EQ(Describe(All(a1, BindReceiver::s_ManagedClass, 1, 0, 1)), "") << "parents are searched only when active";

    // With the typed flag set, the array's element type is the requested one, even an interface.
    // The last query clears it and gets Component[] with the same kind of content.
    Ptr typed = All(root, IBindMarker::s_ManagedClass, 1, 1, 0);
    EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(typed)), "IBindMarker[]");
    EXPECT_EQ(GetScriptingArrayLength(typed), 3);
    Ptr untyped = All(root, BindSecond::s_ManagedClass, 1, 1, 0, 0);
    EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(untyped)), "Component[]");
    EXPECT_EQ(Describe(untyped), "BindSecond@A");
}

// A caller's list must come out consistent: matches at the front, size and version updated, and
// the array replaced only when it is too short.
TEST_F(ComponentQueryTest, ResultListsAreFilledInPlaceOrGrown)
{
    ComponentList* list = static_cast<ComponentList*>(AllocateManagedObject(&ComponentList::s_ManagedClass));
    // Five slots for three matches. The array must stay the same object, with m_Size at 3 and the
    // last two slots null.
    list->m_Items = static_cast<ManagedArrayOf<ZelkoEngine::Component*>*>(NewManagedArray(&ZelkoEngine::Component::s_ManagedClass, 5));
    ManagedArray* original = list->m_Items;
    // With a list given, the matches go into it and the call itself returns null.
    EXPECT_EQ(s_GetComponentsInternal(root, TypeOf(BindReceiver::s_ManagedClass), 1, 1, 1, 0, list), nullptr);
    EXPECT_EQ(static_cast<ManagedArray*>(list->m_Items), original) << "a long enough array is kept";
    EXPECT_EQ(list->m_Size, 3);
    EXPECT_EQ(list->m_Version, 1);
    EXPECT_EQ(Describe(list->m_Items), "BindReceiver@Root,BindReceiver@A1,BindReceiver@B,null,null");

    // One slot is too few for the two receivers on active objects, Root and A1. The version goes
    // from 1 to 2, since each fill counts as one change.
    list->m_Items = static_cast<ManagedArrayOf<ZelkoEngine::Component*>*>(NewManagedArray(&ZelkoEngine::Component::s_ManagedClass, 1));
    s_GetComponentsInternal(root, TypeOf(BindReceiver::s_ManagedClass), 1, 1, 0, 0, list);
    EXPECT_EQ(GetScriptingArrayLength(list->m_Items), 2) << "a short array is replaced by one of exactly the count";
    EXPECT_EQ(list->m_Size, 2);
    EXPECT_EQ(list->m_Version, 2);

    // Wrappers written into a list of floats or into a non-list would overwrite managed memory.
    FloatList* floats = static_cast<FloatList*>(AllocateManagedObject(&FloatList::s_ManagedClass));
    // Eight slots would be enough for the three matches, so the refusal must come from the element
    // type and not from a lack of room.
    floats->m_Items = static_cast<ManagedArrayOf<float>*>(NewManagedArray(&ManagedCore::g_Single, 8));
    const std::string refused = "ArgumentException: The result list must be a List<T> of a reference type.";
    EXPECT_EQ(RaisedBy([&] { s_GetComponentsInternal(root, TypeOf(BindReceiver::s_ManagedClass), 1, 1, 1, 0, floats); }), refused);
    EXPECT_EQ(floats->m_Size, 0);
    EXPECT_EQ(RaisedBy([&] { s_GetComponentsInternal(root, TypeOf(BindReceiver::s_ManagedClass), 1, 1, 1, 0, BindingText("list")); }), refused);
}

// Both scripts sit on one object in a known order, so the event list shows who was reached, in
// what order and how often.
TEST_F(GameObjectBindingsTest, MessagesReachEveryScriptByMethodName)
{
    Ptr hero = NewGameObject("Hero");
    Add(hero, BindReceiver::s_ManagedClass);
    Ptr second = Add(hero, BindSecond::s_ManagedClass);
    const int32_t seven = 7;
    Ptr boxed = BoxManagedValue(&ManagedCore::g_Int32, &seven);

    // The component call goes to the whole game object and not just to the component it is made
    // on, so two sends of Hit give four events. The unknown method adds none.
    s_GameObjectSendMessage(hero, BindingText("Hit"), boxed, 1);
    s_ComponentSendMessage(second, BindingText("Hit"), boxed, 0);
    s_GameObjectSendMessage(hero, BindingText("NoSuchMethod"), nullptr, 1);
    EXPECT_EQ(ScriptEvents(), (std::vector<std::string>{"BindReceiver.Hit(value)", "BindSecond.Hit", "BindReceiver.Hit(value)",
                                                        "BindSecond.Hit"}));

    // Names with equal hashes still reach their own methods.
    ScriptEvents().clear();
    // Going from one name to the other and back would expose a method lookup remembered by hash
    // alone: the second or third call would run the wrong method.
    s_GameObjectSendMessage(hero, BindingText("Message23065"), nullptr, 0);
    s_GameObjectSendMessage(hero, BindingText("Message115528"), nullptr, 0);
    s_GameObjectSendMessage(hero, BindingText("Message23065"), nullptr, 0);
    EXPECT_EQ(ScriptEvents(), (std::vector<std::string>{"BindReceiver.Message23065", "BindReceiver.Message115528",
                                                        "BindReceiver.Message23065"}));

    ScriptEvents().clear();
    s_SetActive(hero, 0);
    s_GameObjectSendMessage(hero, BindingText("Hit"), nullptr, 0);
    EXPECT_TRUE(ScriptEvents().empty()) << "an inactive game object receives nothing";

    s_SetActive(hero, 1);
    // BindReceiver destroys the object during its turn. Exactly one event means that the sender
    // noticed this and did not go on to BindSecond.
    s_GameObjectSendMessage(hero, BindingText("Kill"), nullptr, 0);
    EXPECT_EQ(ScriptEvents(), (std::vector<std::string>{"BindReceiver.Kill"})) << "the loop stops with its game object";
    EXPECT_EQ(Native(hero), nullptr);
}

// Checks the native side as well as the property, because a disabled behaviour must also leave its
// manager; the flag alone would not show that.
TEST_F(GameObjectBindingsTest, BehavioursAreEnabledAndDisabled)
{
    Ptr hero = NewGameObject("Hero");
    Ptr receiver = Add(hero, BindReceiver::s_ManagedClass);
    EXPECT_TRUE(s_GetEnabled(receiver));
    s_SetEnabled(receiver, 0);
    EXPECT_FALSE(s_GetEnabled(receiver));
    EXPECT_FALSE(static_cast<Behaviour*>(Native(receiver))->IsAddedToManager());
    s_SetEnabled(receiver, -1);
    EXPECT_TRUE(s_GetEnabled(receiver));
}

// Each call has its own answer for a component without an owner: get_transform raises a
// ZelkoException, get_gameObject returns null, and the fast path and SendMessage raise a null
// reference.
TEST_F(GameObjectBindingsTest, AComponentWithoutGameObjectHasNoTransform)
{
    // Created directly and not along with a game object, so it has no owner. It is not in the
    // created list either, which is why the test deletes it at the end.
    Transform* loose = CreateObject<Transform>();
    Ptr wrapper = GetOrCreateScriptingWrapper(loose);
    ASSERT_NE(wrapper, nullptr);
    Ptr slot = wrapper;
    EXPECT_EQ(RaisedBy([&] { s_ComponentTransform(wrapper); }), "ZelkoException: The component is not attached to any game object!");
    EXPECT_EQ(s_ComponentGameObject(wrapper), nullptr);
    EXPECT_EQ(RaisedBy([&] { s_ComponentFastPath(wrapper, nullptr, &slot); }), "NullReferenceException: ");
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(RaisedBy([&] { s_ComponentSendMessage(wrapper, BindingText("Hit"), nullptr, 0); }), "NullReferenceException: ");
    DeleteObject(loose);
}

// Covers a plain clone of a game object and a placed clone made from a component, including what
// kind of wrapper each one returns.
TEST_F(GameObjectBindingsTest, ClonesCopyTheHierarchyAndInstancesTakeTheirPose)
{
    Ptr hero = NewGameObject("Hero");
    NewGameObject("Child", hero);
    Add(hero, BindReceiver::s_ManagedClass);

    Ptr clone = s_CloneSingle(hero);
    ASSERT_NE(clone, nullptr);
    // The clone did not come from NewGameObject, so its ID has to be added here for TearDown to
    // find it.
    created.push_back(NativeGameObject(clone).GetInstanceID());
    EXPECT_NE(clone, hero);
    EXPECT_EQ(Utf8(s_GetName(clone)), "Hero(Clone)");
    EXPECT_STREQ(ClassNameOf(s_GetComponent(clone, TypeOf(BindReceiver::s_ManagedClass))), "BindReceiver");
    EXPECT_EQ(NativeGameObject(clone).GetTransformPtr()->GetChildrenCount(), 1);

    const ZelkoEngine::Vector3 position = {1, 2, 3};
    const ZelkoEngine::Quaternion rotation = {0, 0, 0, 1};
    Ptr placed = s_InstantiateSingle(s_GameObjectTransform(hero), &position, &rotation);
    ASSERT_NE(placed, nullptr);
    Transform* placedTransform = static_cast<Transform*>(Native(placed));
    // Records the owning game object and not the transform, because TearDown skips an ID that does
    // not belong to a GameObject.
    created.push_back(placedTransform->GetGameObject().GetInstanceID());
    const Vector3f at = placedTransform->GetPosition();
    EXPECT_FLOAT_EQ(at.x, 1);
    EXPECT_FLOAT_EQ(at.y, 2);
    EXPECT_FLOAT_EQ(at.z, 3);
    EXPECT_STREQ(ClassNameOf(placed), "Transform") << "a component's clone is answered by the clone of that component";

    // Hero is a valid source here, so the error concerns the position alone. The null source in
    // the next line raises a null reference instead.
    EXPECT_EQ(NullArgumentOf([&] { s_InstantiateSingle(hero, nullptr, &rotation); }), "pos");
    EXPECT_EQ(RaisedBy([] { s_CloneSingle(nullptr); }), "NullReferenceException: ");
}

// Destroy has an immediate part, disabling behaviours, and a later part, removing the object. The
// three-level tree shows how far the first part reaches.
TEST_F(GameObjectBindingsTest, DestroyDisablesBehavioursOneLevelDownThenDestroysInTime)
{
    Ptr root = NewGameObject("Root");
    Ptr child = NewGameObject("Child", root);
    Ptr grandchild = NewGameObject("Grandchild", child);
    Ptr rootBehaviour = Add(root, BindReceiver::s_ManagedClass);
    Ptr childBehaviour = Add(child, BindSecond::s_ManagedClass);
    Ptr grandchildBehaviour = Add(grandchild, BindSecond::s_ManagedClass);

    s_Destroy(root, 0.0f);
    EXPECT_FALSE(s_GetEnabled(rootBehaviour));
    EXPECT_FALSE(s_GetEnabled(childBehaviour));
    EXPECT_TRUE(s_GetEnabled(grandchildBehaviour)) << "only direct children are disabled at once";
    EXPECT_NE(Native(root), nullptr) << "destruction waits for the delayed-call pass";
    // The frame runs the delayed calls, and the waiting destruction then takes the whole tree, the
    // grandchild included.
    RunScriptFrame();
    EXPECT_EQ(Native(root), nullptr);
    EXPECT_EQ(Native(grandchild), nullptr);

    Ptr later = NewGameObject("Later");
    Ptr laterBehaviour = Add(later, BindReceiver::s_ManagedClass);
    // With a delay nothing is disabled in advance. One frame passes without effect; after the time
    // moves on by 1.0, the next frame carries out the destruction.
    s_Destroy(later, 1.0f);
    EXPECT_TRUE(s_GetEnabled(laterBehaviour));
    RunScriptFrame();
    EXPECT_NE(Native(later), nullptr);
    AdvanceScriptTime(1.0);
    RunScriptFrame();
    EXPECT_EQ(Native(later), nullptr);

    Ptr guarded = NewGameObject("Guarded");
    // With this flag value set, Destroy logs an error and the object survives the frame. The flags
    // go back to 0 at the end, before TearDown destroys the object.
    s_SetHideFlags(guarded, 64);
    s_Destroy(guarded, 0.0f);
    RunScriptFrame();
    EXPECT_NE(Native(guarded), nullptr);
    EXPECT_TRUE(Logged(log, "Destroying object \"Guarded\" is not allowed at this time.", kError, NativeGameObject(guarded).GetInstanceID()));
    s_SetHideFlags(guarded, 0);
}

// Three objects carry the same script and differ in one property each, so a single result shows
// that both the hidden and the inactive one were filtered out.
TEST_F(GameObjectBindingsTest, FindObjectsOfTypeLeavesOutHiddenAndInactiveObjects)
{
    Ptr shown = NewGameObject("Shown");
    Ptr hidden = NewGameObject("Hidden");
    Ptr inactive = NewGameObject("Inactive");
    Ptr shownReceiver = Add(shown, BindReceiver::s_ManagedClass);
    Add(hidden, BindReceiver::s_ManagedClass);
    Add(inactive, BindReceiver::s_ManagedClass);
    s_SetHideFlags(hidden, 4);
    EXPECT_EQ(NativeGameObject(hidden).GetHideFlags(), 4u);
    s_SetActive(inactive, 0);

    Ptr found = s_FindObjectsOfType(TypeOf(BindReceiver::s_ManagedClass));
    EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(found)), "BindReceiver[]");
    ASSERT_EQ(GetScriptingArrayLength(found), 1);
    EXPECT_EQ(*GetScriptingArrayObjectElementPtr(found, 0), shownReceiver);
    // Unlike GetComponent, this search does not match interfaces: the visible BindReceiver
    // implements IBindMarker, yet the result is empty.
    EXPECT_EQ(Describe(s_FindObjectsOfType(TypeOf(IBindMarker::s_ManagedClass))), "");

    // A bad type gives null and a logged error, whereas a valid type without matches gives an
    // empty array. These messages have no object to refer to, so the context is 0.
    EXPECT_EQ(s_FindObjectsOfType(TypeOf(BindPlain::s_ManagedClass)), nullptr);
    EXPECT_TRUE(Logged(log, "FindAllObjectsOfType: The type has to be derived from ZelkoEngine.Object. Type is BindPlain.", kError, 0));
    EXPECT_EQ(s_FindObjectsOfType(nullptr), nullptr);
    EXPECT_TRUE(Logged(log, "FindAllObjectsOfType: Invalid Type", kError, 0));
}

// Passing the root's transform moves the root itself into the persistent scene. A child is turned
// down with a warning, logged without a context object.
TEST_F(GameObjectBindingsTest, OnlyRootsSurviveSceneLoads)
{
    Ptr root = NewGameObject("Root");
    Ptr child = NewGameObject("Child", root);
    s_DontDestroyOnLoad(s_GameObjectTransform(root));
    EXPECT_EQ(NativeGameObject(root).GetTransformPtr()->GetScene(), &GetSceneManager().GetDontDestroyOnLoadScene());
    s_DontDestroyOnLoad(child);
    EXPECT_TRUE(Logged(log, "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", kScriptingWarning, 0));
    EXPECT_EQ(RaisedBy([] { s_DontDestroyOnLoad(nullptr); }), "NullReferenceException: ");
}

// The attribute queries the component rules ask, and the collection questions of the script-field
// serializer, on the classes above.
TEST_F(GameObjectBindingsTest, AttributeQueriesAndCollectionClassesAnswerFromTheManagedSide)
{
    const ManagedAttributeManager& attributes = *GetManagedAttributeManager();
    EXPECT_EQ(attributes.GetParentTypeDisallowingMultipleInclusion(&BindSingleChild::s_ManagedClass), &BindSingle::s_ManagedClass);
    EXPECT_EQ(attributes.GetParentTypeDisallowingMultipleInclusion(&BindReceiver::s_ManagedClass), nullptr);
    Ptr required = attributes.GetRequiredComponents(&BindNeedsSecond::s_ManagedClass);
    ASSERT_EQ(GetScriptingArrayLength(required), 3) << "one requirement right below MonoBehaviour keeps its three slots";
    EXPECT_EQ(GetScriptingClassFromSystemType(*GetScriptingArrayObjectElementPtr(required, 0)), &BindSecond::s_ManagedClass);
    EXPECT_EQ(*GetScriptingArrayObjectElementPtr(required, 1), nullptr);
    EXPECT_EQ(attributes.GetRequiredComponents(&BindReceiver::s_ManagedClass), nullptr);
    // Ordered comes from the shared script test support and sets its own execution order; a class
    // that sets none gets 0.
    EXPECT_EQ(attributes.GetDefaultExecutionOrderFor(&BehaviourTests::Ordered::s_ManagedClass), -50);
    EXPECT_EQ(attributes.GetDefaultExecutionOrderFor(&BindReceiver::s_ManagedClass), 0);

    EXPECT_TRUE(IsGenericListClass(&ComponentList::s_ManagedClass));
    EXPECT_FALSE(IsGenericListClass(&BindPlain::s_ManagedClass));
    EXPECT_FALSE(IsGenericListClass(nullptr));
    EXPECT_FALSE(IsGenericDictionaryClass(&ComponentList::s_ManagedClass));
    // The serializer reaches a list's elements through this field. A class that is not a list has
    // no such field, and the lookup gives null.
    ScriptingFieldPtr items = GetListItemsField(&FloatList::s_ManagedClass);
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(GetScriptingFieldName(items), "m_Items");
    EXPECT_EQ(GetListItemsField(&BindReceiver::s_ManagedClass), nullptr);
}
}
