/*
 * Checks how managed script classes become method tables, MonoScript objects and engine type
 * mappings, with the classes of the BehaviourTests namespace as input. The cache tests either call
 * CreateMonoScriptCache directly and release the result by hand, or reach the cache through a
 * MonoScript or MonoBehaviour that holds it. Log checks read a LogCapture that is created before
 * the call under test. The manager table, the core class record and the manager's cache map belong
 * to the whole process, so a test that changes one of them has to put it back.
 */
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingSystemTypeEngineData.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptingAPI/CoreModule/ErrorAndTaskForwarding.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <cstring>
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include <gtest/gtest.h>

namespace
{
bool Contains(const std::string& text, const char* part)
{
    // find answers npos for no match, so a match at position 0 still counts.
    return text.find(part) != std::string::npos;
}
}

// Every wrongly declared method of one class, with the text it is reported with; the cache is
// still built and only the offending slots stay empty.
TEST(MonoScriptCache, WronglyDeclaredMethodsAreReportedAndLeftOut)
{
    GetCoreScriptingClasses(); // a record rebuilt here would log its own missing members
    LogCapture log;
    ScriptingClassPtr klass = &BehaviourTests::Miswritten::s_ManagedClass;
    // The call hands over one reference, which the Release() at the end gives back.
    MonoScriptCache* cache = CreateMonoScriptCache(klass, nullptr, 0);
    // An assert rather than an expect: an unusable kind comes with an empty methods list, and the
    // slot checks below would index past it.
    ASSERT_EQ(cache->scriptKind, kScriptBehaviour);

    // The text is compared whole, line breaks and final full stops included, and mode as the exact
    // combination of flags, not as a bit test.
    struct Expected
    {
        const char* text;
        int mode;
    };
    // OnLevelWasLoaded has two rows because finding it gives a deprecation warning and its string
    // parameter gives an error, as an int is expected. LateUpdate and the coroutine Start have no
    // row, since both are passed over without a message.
    const Expected expected[] = {
        {"Script error (Miswritten): Update() can not take parameters.", kScriptCompileError | kLog},
        {"Script error (Miswritten): Awake() can not be a coroutine.", kScriptCompileError | kLog},
        {"Script error (Miswritten): OnAudioFilterRead.\nThe function must have exactly 2 parameters.\nThe function will be ignored.",
         kScriptCompileError | kLog},
        {"Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored.",
         kScriptCompileError | kLog},
        {"Script error: OnJointBreak\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
         kScriptCompileError | kLog},
        {"OnLevelWasLoaded was found on Miswritten\nThis message has been deprecated and will be removed in a later version of Zelko.\n"
         "Add a delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has completed",
         kScriptingWarning},
        {"Script error: OnLevelWasLoaded\nThis message parameter has to be of type: int\nThe message will be ignored.",
         kScriptCompileError | kLog},
    };
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.Entries())
        messages.push_back(entry.message);
    // Each text is searched for in the whole log, so the order in which the methods are reported
    // is left open.
    for (const Expected& e : expected)
    {
        bool found = false;
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.message == e.text)
            {
                found = true;
                EXPECT_EQ(entry.mode, e.mode) << e.text;
                EXPECT_EQ(entry.file, "Runtime/Mono/MonoScriptCache") << e.text;
            }
        EXPECT_TRUE(found) << e.text;
    }
    // The search alone would let surplus messages through. Seven rows against exactly seven
    // entries means that an extra or repeated report fails here.
    EXPECT_EQ(log.Entries().size(), std::size(expected));

    EXPECT_EQ(cache->methods[kSlotUpdate], nullptr);
    EXPECT_EQ(cache->methods[kSlotAwake], nullptr);
    EXPECT_EQ(cache->methods[kSlotStart], nullptr) << "a coroutine Start is left out of the plain slot silently";
    // Returning an IEnumerator moves Start to a slot of its own, while the same return type on
    // Awake is an error.
    EXPECT_NE(cache->methods[kSlotCoroutineStart], nullptr);
    EXPECT_EQ(cache->methods[kSlotLateUpdate], nullptr) << "static methods are not collected";
    cache->Release();
}

// An unusable class still yields a cache object rather than null; its kind says why the class
// can't run, and a null class counts as a missing script.
TEST(MonoScriptCache, KindsOfUnusableClassesAndTheirTexts)
{
    struct Case
    {
        ScriptingClassPtr klass;
        int kind;
        const char* text;
    };
    const Case cases[] = {
        {&BehaviourTests::Plain::s_ManagedClass, kScriptNotDerived, "The class named 'Plain' is not derived from MonoBehaviour or ScriptableObject!"},
        {&BehaviourTests::AbstractScript::s_ManagedClass, kScriptAbstract, "The class named 'AbstractScript' is abstract. The script class can't be abstract!"},
        {nullptr, kScriptMissing, "The referenced script (Unknown) on this Behaviour is missing!"},
    };
    for (const Case& c : cases)
    {
        MonoScriptCache* cache = CreateMonoScriptCache(c.klass, nullptr, 0);
        EXPECT_EQ(cache->scriptKind, c.kind);
        // There are no slots at all here, so code that indexes methods by slot has to look at
        // scriptKind first.
        EXPECT_TRUE(cache->methods.empty());
        // The name is asked for only when there is a class to ask. Wrapping the result in
        // std::string makes the check compare characters, not pointers.
        EXPECT_EQ(std::string(ScriptStatusMessage(cache->scriptKind, c.klass ? GetScriptingClassName(c.klass) : "").c_str()), c.text);
        cache->Release();
    }
}

TEST(MonoScriptCache, ScriptsOfOneClassShareOneCacheThatLivesWhileHeld)
{
    ScriptingClassPtr klass = &BehaviourTests::SharedScript::s_ManagedClass;
    MonoScript* first = CreateRuntimeMonoScript(klass);
    MonoScript* second = CreateRuntimeMonoScript(klass);
    ASSERT_NE(first->GetScriptCache(), nullptr);
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    // Copied out while the cache is alive, because the final lookup happens after it is destroyed
    // and must not read the key from it.
    const uint64_t key = first->GetScriptCache()->key;
    EXPECT_EQ(GetMonoManager()->FindScriptCache(key), first->GetScriptCache());
    EXPECT_EQ(FindMonoScriptByClassName("BehaviourTests.SharedScript"), FindMonoScriptForClass(klass));
    EXPECT_EQ(FindMonoScriptByClassName("SharedScript"), FindMonoScriptForClass(klass));
    // A namespace that doesn't match fails the lookup; it is not dropped in favour of the bare
    // class name, which would have matched.
    EXPECT_EQ(FindMonoScriptByClassName("Other.SharedScript"), nullptr);
    DeleteObject(first);
    EXPECT_EQ(GetMonoManager()->FindScriptCache(key), second->GetScriptCache());
    // For the next check this must be the last script of the class. One left alive by another test
    // would keep the cache in the map and make the check fail.
    DeleteObject(second);
    EXPECT_EQ(GetMonoManager()->FindScriptCache(key), nullptr) << "the last holder's release destroys the cache";
}

// Tools run scripts without a scripting manager (the data builder describes script classes): no
// map holds a cache then, so each behaviour's cache is held by that behaviour alone and goes
// with it.
TEST(MonoScriptCache, WithoutAManagerABehavioursCacheIsHeldByTheBehaviourAlone)
{
    // The address of the table entry is kept, not just its value, so that the same entry can be
    // emptied now and refilled later.
    GameManager** slot = &GetGameManagerTable().managers[kMonoManagerSlot];
    // The destructor also runs when a failed ASSERT returns early, so later tests find their
    // manager again. The saved pointer has to be taken before the entry is set to null, or null
    // would be what gets restored.
    struct PutBack
    {
        GameManager** slot;
        GameManager* manager;
        ~PutBack() { *slot = manager; }
    } putBack{slot, *slot};
    *slot = nullptr;
    ASSERT_EQ(GetMonoManager(), nullptr);
    MonoBehaviour* first = CreateObject<MonoBehaviour>();
    MonoBehaviour* second = CreateObject<MonoBehaviour>();
    first->SetScriptClass(&BehaviourTests::SharedScript::s_ManagedClass);
    second->SetScriptClass(&BehaviourTests::SharedScript::s_ManagedClass);
    ASSERT_NE(first->GetScriptCache(), nullptr);
    ASSERT_NE(second->GetScriptCache(), nullptr);
    // Both behaviours run the same class, so one shared cache would show a count of 2. A count of
    // 1 on each means two separate caches.
    EXPECT_EQ(first->GetScriptCache()->GetRefCount(), 1);
    EXPECT_EQ(second->GetScriptCache()->GetRefCount(), 1);
    // Both go while the manager is still absent, because putBack restores it only at the end of
    // the scope; the release of a cache is thus covered without a map too.
    DestroyObjectImmediately(first);
    DestroyObjectImmediately(second);
}

// Covers two transfers: bytes written from one object and read into another, and a type tree
// described from the source. The five fields are the values compared on the copy; the tree lists
// seven, as it also has m_Name and m_PropertiesHash.
TEST(MonoScript, EveryTransferKindCarriesAllFiveFields)
{
    MonoScript* source = CreateObject<MonoScript>();
    source->SetName("Receiver");
    // The arguments are the script text, class name, namespace and assembly name, in that order.
    // All four are strings, so a swap would compile and show only in the checks below.
    source->Initialize(core::string("text"), core::string("Receiver"), core::string("BehaviourTests"), core::string("Assembly-CSharp"));
    source->SetExecutionOrder(12);
    MonoScript* copy = CreateObject<MonoScript>();
    ReadObjectBytes(*copy, WriteObjectBytes(*source, 0), 0);
    EXPECT_EQ(copy->GetExecutionOrder(), 12);
    EXPECT_STREQ(copy->GetScriptClassName().c_str(), "Receiver");
    EXPECT_STREQ(copy->GetNameSpace().c_str(), "BehaviourTests");
    EXPECT_STREQ(copy->GetAssemblyName().c_str(), "Assembly-CSharp");
    EXPECT_STREQ(copy->GetScript().c_str(), "text");
    // The class is looked up from the names that the read has just restored. It is registered
    // under Assembly-CSharp.dll, while the script stores Assembly-CSharp.
    copy->Rebuild();
    EXPECT_EQ(copy->GetClass(), &BehaviourTests::Receiver::s_ManagedClass) << "the assembly name resolves without its extension";

    TypeTree tree;
    TypeTreeTransfer describe(0, tree, source, int32_t(sizeof(MonoScript)));
    // Opens the root node under which the object adds its fields. It has to be paired with
    // EndTransfer before the tree is walked.
    describe.BeginTransfer("Base", "MonoScript", source, 0);
    source->VirtualTransferTypeTree(describe);
    describe.EndTransfer();
    // The order is part of the check: the cursor moves in step with this list, so a field inserted
    // in the middle shifts every pair after it.
    const char* const fields[][2] = {{"m_Name", "string"}, {"m_Script", "string"}, {"m_ExecutionOrder", "int"},
                                     {"m_PropertiesHash", "Hash128"}, {"m_ClassName", "string"},
                                     {"m_Namespace", "string"}, {"m_AssemblyName", "string"}};
    TypeTreeCursor field = tree.Root().FirstChild();
    for (const auto& expected : fields)
    {
        // Stops before a name is asked of a null cursor, which happens when the tree has fewer
        // fields than the list.
        ASSERT_FALSE(field.IsNull()) << expected[0];
        EXPECT_STREQ(field.Name(), expected[0]);
        EXPECT_STREQ(field.Type(), expected[1]);
        field = field.NextSibling();
    }
    // After the seventh step the cursor must be past the last field, so an eighth one fails here.
    EXPECT_TRUE(field.IsNull());
    DeleteObject(source);
    DeleteObject(copy);
}

// The reference taken at the start stays usable through BuildCoreScriptingClasses, since the
// rebuild refills the same record instead of allocating another.
TEST(CoreScriptingClasses, RebuildReusesTheRecordAndFindsTheFirstManagedClasses)
{
    CoreScriptingClasses& record = GetCoreScriptingClasses();
    EXPECT_EQ(&GetCoreScriptingClasses(), &record);
    EXPECT_NE(record.monoBehaviour, nullptr);
    EXPECT_NE(record.setupCoroutine_InvokeMoveNext, nullptr);
    EXPECT_NE(record.waitForSeconds, nullptr);
    EXPECT_EQ(record.allocator, nullptr);
    {
        // The capture lives only in this block. The record may have been built long before this
        // test, so only the explicit rebuild is sure to log inside it.
        LogCapture log;
        BuildCoreScriptingClasses();
        // Gathered with |=, so one matching entry is enough, whatever is logged after it.
        bool loggedMissingType = false;
        for (const LogCapture::Entry& entry : log.Entries())
            loggedMissingType |= entry.message == "Unable to find type [ZelkoEngine.CoreModule.dll]ZelkoEngine.AssemblyIsEditorAssembly";
        EXPECT_TRUE(loggedMissingType);
        // The allocator class is absent too, as the null above shows, but its absence must stay
        // out of the log, unlike that of AssemblyIsEditorAssembly.
        for (const LogCapture::Entry& entry : log.Entries())
            EXPECT_FALSE(Contains(entry.message, "Allocator")) << "quiet members log nothing";
    }
    EXPECT_EQ(GetCoreScriptingClassesIfBuilt(), &record) << "a rebuild reuses the current record";
    EXPECT_NE(record.monoBehaviour, nullptr);
}

TEST(MonoManager, TypeTablesMapEngineTypesAndManagedClassesBothWays)
{
    MonoManager& manager = *GetMonoManager();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_EQ(manager.GetClassForEngineType(MonoBehaviour::GetTypeStatic()), core.monoBehaviour);
    EXPECT_EQ(manager.GetClassForEngineType(Transform::GetTypeStatic()),
              FindScriptingClass("ZelkoEngine.CoreModule.dll", "ZelkoEngine", "Transform"));
    EXPECT_EQ(manager.GetClassForEngineType(Renderer::GetTypeStatic()),
              FindScriptingClass("ZelkoEngine.CoreModule.dll", "ZelkoEngine", "Renderer"));
    EXPECT_EQ(manager.GetEngineTypeForClass(core.monoBehaviour), MonoBehaviour::GetTypeStatic());
    // The mapping isn't limited to components: a core library value type leads to the engine's
    // basic type of another name.
    EXPECT_EQ(manager.GetEngineTypeForClass(GetCorlibClass("System", "Int32")), FindTypeByName("int"));
    EXPECT_EQ(manager.GetEngineTypeForClass(&BehaviourTests::Plain::s_ManagedClass), nullptr);
    EXPECT_EQ(manager.GetEngineTypeForClass(core.object), Object::GetTypeStatic()) << "one pair per class";
    // The typed component queries read the same answers from the classes themselves.
    EXPECT_EQ(GetScriptingClassEngineData(core.monoBehaviour), MonoBehaviour::GetTypeStatic());
    EXPECT_EQ(GetScriptingSystemTypeEngineData(GetScriptingSystemTypeOfClass(core.object)), Object::GetTypeStatic());
    EXPECT_EQ(GetScriptingClassEngineData(&BehaviourTests::Plain::s_ManagedClass), nullptr);
    EXPECT_EQ(GetScriptingSystemTypeEngineData(nullptr), nullptr);
    // And the engine type's range of type indices from the System.Type object: zero span for no
    // engine type, for null and for an object that is not a System.Type.
    const struct
    {
        ScriptingObjectPtr systemType;
        const RTTI* engineType;
    } ranges[] = {
        {GetScriptingSystemTypeOfClass(core.monoBehaviour), MonoBehaviour::GetTypeStatic()},
        {GetScriptingSystemTypeOfClass(manager.GetClassForEngineType(Renderer::GetTypeStatic())), Renderer::GetTypeStatic()},
        {GetScriptingSystemTypeOfClass(core.object), Object::GetTypeStatic()},
        {GetScriptingSystemTypeOfClass(&BehaviourTests::Plain::s_ManagedClass), nullptr},
        {nullptr, nullptr},
        {CreateScriptingString("not a type"), nullptr},
    };
    for (const auto& c : ranges)
    {
        const ScriptingEngineRange range = GetScriptingSystemTypeEngineRange(c.systemType);
        // A type with index 10 and a subtree count of 3 gives first 10 and span 3. The cases
        // without an engine type give span 0.
        EXPECT_EQ(range.span, c.engineType != nullptr ? c.engineType->subtreeCount : 0u);
        // first is left unchecked for an empty range, so callers should test span before using it.
        if (c.engineType != nullptr)
        {
            EXPECT_EQ(range.first, c.engineType->typeIndex);
        }
    }
    // Positions in the assembly list are relied on as plain numbers, 1 for the image of the core
    // classes and 2 for the script assembly, so reordering the list breaks these checks.
    EXPECT_STREQ(manager.GetAssemblyName(2).c_str(), "Assembly-CSharp.dll");
    EXPECT_STREQ(manager.GetAssemblyName(int32_t(manager.GetAssemblyNames().size())).c_str(), "") << "past the list";
    EXPECT_EQ(manager.GetAssemblyIndexOfImage(GetScriptingClassImage(core.monoBehaviour)), 1);
    // The test installs no context itself, so one must already be current. Its class is compared
    // exactly, and a context of a base class would not do.
    ManagedObject* context = System::Threading::SynchronizationContext::get_Current();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->klass, &ZelkoEngine::ZelkoSynchronizationContext::s_ManagedClass);
    EXPECT_NE(ZelkoEngine::UnhandledExceptionHandler::s_Handler, nullptr) << "found through the catch-all assembly";
}

TEST(TextAsset, BytesWithZerosSurviveAndArePaddedToFour)
{
    TextAsset* text = CreateObject<TextAsset>();
    const char bytes[5] = {'a', 0, 'b', 0, 'c'};
    // The length is passed explicitly, because a string built up to the first zero would hold only
    // the 'a'.
    text->SetScript(core::string(bytes, 5));
    std::vector<uint8_t> stored = WriteObjectBytes(*text, 0);
    // Twelve bytes are 4 for the length, 5 of text and 3 of padding. The text is stored last, so
    // reading from the end works whatever precedes it.
    ASSERT_GE(stored.size(), 12u);
    const uint8_t* tail = stored.data() + stored.size() - 12;
    EXPECT_EQ(tail[0], 5);
    EXPECT_EQ(std::memcmp(tail + 4, bytes, 5), 0);
    // The text covers offsets 4 to 8, leaving 9 to 11 as padding; or-ing them gives 0 only if each
    // one is zero.
    EXPECT_EQ(tail[9] | tail[10] | tail[11], 0);
    TextAsset* copy = CreateObject<TextAsset>();
    ReadObjectBytes(*copy, stored, 0);
    EXPECT_EQ(copy->GetScript().size(), 5u);
    // memcmp compares all five bytes, where a C string comparison would stop at the zero after
    // 'a'.
    EXPECT_EQ(std::memcmp(copy->GetScript().c_str(), bytes, 5), 0);
    DeleteObject(text);
    DeleteObject(copy);
}

// The lookup cache keeps the name with its hash, so every name answers its own method.
TEST(MonoScriptCache, MethodLookupByNameAnswersEachNameItsOwnMethod)
{
    ScriptingClassPtr klass = &BehaviourTests::Receiver::s_ManagedClass;
    // Ping comes twice in a pass and the whole list is asked twice, so repeated lookups, including
    // the one that finds nothing, must give the same answers as first ones.
    const char* const names[] = {"Ping", "TakeInt", "TakeFloat", "OnPreCull", "Missing", "Ping"};
    for (int pass = 0; pass < 2; ++pass)
        for (const char* name : names)
        {
            ScriptingMethodPtr method = FindScriptMethodCached(klass, name);
            if (std::strcmp(name, "Missing") == 0)
                EXPECT_EQ(method, nullptr);
            else
            {
                ASSERT_NE(method, nullptr) << name;
                // Comparing the method's own name catches a hit that belongs to another name,
                // which a null check would let pass.
                EXPECT_STREQ(GetScriptingMethodName(method), name);
            }
        }
    EXPECT_EQ(FindScriptMethodCached(klass, nullptr), nullptr);
    // Has to follow the loops: Ping has been looked up for Receiver by now, so a cache that went
    // by name alone would answer it for LifeCycle too.
    EXPECT_EQ(FindScriptMethodCached(&BehaviourTests::LifeCycle::s_ManagedClass, "Ping"), nullptr) << "keyed by class too";
}
