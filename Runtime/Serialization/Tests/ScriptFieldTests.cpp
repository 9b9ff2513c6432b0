/*
 * Checks how the fields of managed script objects are serialized, by running them through the
 * binary, type tree, tolerant, remap and JSON transfers. The fixture starts the managed runtime
 * and registers the transfer tables; a script cache then provides one command list per transfer
 * key, and running that list moves the fields of one instance. ScriptedObject is the usual way in,
 * as it hands a transfer on to TransferScriptFields with the right key. The tests share the list
 * of engine game objects and the callback log, both of which are globals that the fixture resets.
 * The last part loads events stored under former field names and invokes them.
 */
#include "Modules/JSON/JsonReadTransfer.h"
#include "Modules/JSON/ScriptFieldJsonRead.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadConverterTable.h"
#include "Runtime/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Serialization/Tests/ScriptFieldTestClasses.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"
#include "ScriptingAPI/CoreModule/Events.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

using namespace ScriptFieldTests;

namespace
{
// The engine game objects behind the references the examples hold, with fixed instance IDs.
std::vector<Object*> s_GameObjects;

// An engine game object of that instance ID and its managed wrapper, bound the way the engine
// binds them.
ZelkoEngine::GameObject* MakeGameObject(InstanceID instanceID)
{
    // The fixed ID makes stored references predictable: an object made with 20 is written as the
    // number 20, and reading 20 finds this object again.
    Object* object = CreateObjectOfType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic(), instanceID,
                                        kMemBaseObject, kCreateObjectDefault);
    // The fixture's TearDown deletes what is listed here, so a test must not delete these objects
    // itself.
    s_GameObjects.push_back(object);
    return static_cast<ZelkoEngine::GameObject*>(
        ConnectScriptingWrapperToObject(NewScriptingObject(&ZelkoEngine::GameObject::s_ManagedClass), object));
}

ManagedString* String(const char* text) { return static_cast<ManagedString*>(CreateScriptingString(text)); }

// A script component's native side: its transfer functions hand the managed instance on.
template<uint16_t Key = 0>
struct ScriptedObject
{
    // Neither pointer is owned: the script cache belongs to the fixture, which releases it in
    // TearDown.
    ScriptingObjectPtr instance;
    MonoScriptCache* script;
    static const char* GetTypeString() { return "MonoBehaviour"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // Key 0 stands for the transfer's own kind. The remap test passes kScriptFieldRemapKey
        // instead, because remap command lists are not stored under the remap transfer's kind.
        TransferScriptFields(&transfer, Key != 0 ? Key : uint16_t(T::kTransferKind), instance,
                             GetScriptingObjectClass(instance), script);
    }
};

// Sets up the runtime, the class tables and the transfer tables for one test and takes them down
// in reverse order. It also owns the script caches and the engine game objects that the tests
// create.
class ScriptFieldFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp at once, and the test framework then skips the test body
        // but still calls TearDown.
        ASSERT_TRUE(InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration"));
        SafeReadConverterTable::Build();
        m_Manager = CreateObject<MonoManager>();
        ScriptingClassPtr coreObject = GetCoreScriptingClasses().object;
        // The image is found through the core object class, and stays null when that class is not
        // there.
        SetUpScriptingClasses(m_Manager->GetCommonClasses(), coreObject != nullptr ? GetScriptingClassImage(coreObject) : nullptr);
        // Command lists take their callbacks from these tables, so both registrations come before
        // the first script cache. JSON has a registration of its own.
        RegisterScriptFieldTransferTables();
        RegisterJSONScriptFieldTables();
        // The log is a global and would otherwise still hold the entries of an earlier test.
        g_CallbackLog.clear();
    }
    void TearDown() override
    {
        // The script caches go first, since their command lists were built from the tables
        // destroyed next.
        for (MonoScriptCache* script : m_Scripts)
            script->Release();
        UnregisterJSONScriptFieldTables();
        DestroyScriptFieldTransferTables();
        for (Object* object : s_GameObjects)
            DeleteObject(object);
        // The list outlives the fixture, so pointers left in it would be deleted a second time
        // after the next test.
        s_GameObjects.clear();
        DeleteObject(m_Manager);
    }

    // Creates a script cache and keeps it for TearDown, which gives up the reference. Tests can
    // therefore use the pointer until they end without releasing it.
    MonoScriptCache* Script(ScriptingClassPtr klass)
    {
        MonoScriptCache* script = CreateMonoScriptCache(klass, nullptr, 0);
        m_Scripts.push_back(script);
        return script;
    }

    // Builds the object most tests start from: speed 1.5, data {7, "abcde"}, values {10, 11, 12}
    // and a reference to game object 20. The expected bytes of the binary test repeat these
    // numbers, so both change together.
    ExampleScript* MakeExample()
    {
        auto* example = static_cast<ExampleScript*>(NewScriptingObject(&ExampleScript::s_ManagedClass));
        example->speed = 1.5f;
        example->data.number = 7;
        example->data.text = String("abcde");
        example->values = static_cast<ListOfInt32*>(NewScriptingObject(&ListOfInt32::s_ManagedClass));
        // The item array has four slots but the list uses three. A write that followed the array
        // length instead of m_Size would store a fourth item and fail the byte comparison.
        example->values->m_Items = static_cast<ManagedArrayOf<int32_t>*>(NewScriptingArray(&ManagedCore::g_Int32, 4, 4));
        for (int i = 0; i < 3; ++i)
            example->values->m_Items->At<int32_t>(i) = 10 + i;
        example->values->m_Size = 3;
        // This also creates the engine object with ID 20, so calling MakeExample twice in one test
        // would ask for the same ID twice.
        example->target = MakeGameObject(20);
        return example;
    }

    std::vector<MonoScriptCache*> m_Scripts;
    MonoManager* m_Manager = nullptr;
};

// Gives null for a key that has no list, such as 7, so callers check the result before they look
// at the commands.
const ScriptFieldCommandList* ListOf(MonoScriptCache* script, uint16_t key)
{
    return GetScriptCommandListCache(script, key);
}
}

// Compares the command list of ExampleScript with the transfer table of the same key, command by
// command. The list has the same shape for the five keys and differs just in which table the
// callbacks come from.
TEST_F(ScriptFieldFixture, ExampleClassCommandListsPerKey)
{
    MonoScriptCache* script = Script(&ExampleScript::s_ManagedClass);
    for (uint16_t key : {uint16_t(1), uint16_t(3), uint16_t(5), uint16_t(6), uint16_t(9)})
    {
        SCOPED_TRACE(key);
        const ScriptFieldTransferTable& table = *GetScriptFieldTransferTable(key);
        const ScriptFieldCommandList* list = ListOf(script, key);
        ASSERT_NE(list, nullptr);
        // Four fields give six commands: speed, data, the two members of data, values and target.
        ASSERT_EQ(list->commands.size(), 6u);
        const ScriptFieldCommand* c = list->commands.data();
        EXPECT_EQ(c[0].callback, table.entries[2].valueCallback); // Single
        EXPECT_STREQ(c[0].data.fieldName, "speed");
        // A nested struct is one command followed directly by the commands of its members. Here
        // subCommandCount 2 covers c[2] and c[3], so c[4] is the script's next field.
        EXPECT_EQ(c[1].callback, table.nestedEntry.valueCallback);
        EXPECT_EQ(c[1].data.subCommandCount, 2u);
        EXPECT_EQ(c[1].data.isValueType, 1);
        EXPECT_EQ(c[2].callback, table.entries[0].valueCallback); // Int32
        EXPECT_EQ(c[3].callback, table.entries[3].valueCallback); // String
        // A list of integers stays a single command: the array callback handles the count and the
        // storage, and the Int32 row supplies the callback for the elements.
        EXPECT_EQ(c[4].callback, table.arrayField);
        EXPECT_EQ(c[4].data.elementCallback, table.entries[0].arrayCallback);
        EXPECT_EQ(c[4].data.valueClass, &ManagedCore::g_Int32);
        EXPECT_EQ(c[5].callback, table.objectEntry.valueCallback);
    }
    // Remapping concerns references alone, so numbers, strings and the integer list get no command
    // and target is the one that remains. Its callback comes from table 7 although the list has
    // its own key.
    const ScriptFieldCommandList* remap = ListOf(script, kScriptFieldRemapKey);
    ASSERT_NE(remap, nullptr);
    ASSERT_EQ(remap->commands.size(), 1u);
    EXPECT_EQ(remap->commands[0].callback, GetScriptFieldTransferTable(7)->objectEntry.valueCallback);
    EXPECT_EQ(ListOf(script, 7), nullptr); // remap lists live under 263 only
}

TEST_F(ScriptFieldFixture, CacheHoldsNineKeysAndRefusesATenth)
{
    LogCapture console;
    ScriptCommandListCache cache;
    uint8_t depthError = 0;
    // The same kind and class are added again and again, and each call takes a new slot: adding
    // does not look for an existing list.
    for (int i = 0; i < kScriptCommandListCacheSlots; ++i)
        EXPECT_TRUE(AddKindToCommandListCache(1, &ExampleScript::s_ManagedClass, cache, depthError));
    EXPECT_FALSE(AddKindToCommandListCache(1, &ExampleScript::s_ManagedClass, cache, depthError));
    // The refused add leaves the count at the limit.
    EXPECT_EQ(cache.count, kScriptCommandListCacheSlots);
    // A kind without a table is reported instead of running.
    EXPECT_FALSE(TransferScriptFields(nullptr, 2, MakeExample(), &ExampleScript::s_ManagedClass, nullptr));
}

// Pins the stored form of ExampleScript byte by byte, then reads it into another object and writes
// that one again. The second write must give identical bytes, so nothing may be lost or reordered
// on the way.
TEST_F(ScriptFieldFixture, BinaryWriteFormAndByteExactRoundTrip)
{
    ExampleScript* source = MakeExample();
    ScriptedObject<> object{source, Script(&ExampleScript::s_ManagedClass)};
    const std::vector<uint8_t> bytes = WriteBinary(object);
    ByteImage expected;
    // The members of data follow speed directly, with no header for the struct. Five characters
    // leave the stream unaligned, so padding comes before the next value.
    expected.Add(1.5f).Add(int32_t(7)).AddString("abcde").Align();
    // The list is stored as its count and that many items; the unused fourth slot of the source
    // array leaves no trace.
    expected.Add(int32_t(3)).Add(int32_t(10)).Add(int32_t(11)).Add(int32_t(12)).Align();
    expected.Add(int32_t(20)).Add(int64_t(0)); // the reference by instance ID
    EXPECT_EQ(bytes, expected.bytes);

    // Read into a fresh object whose list holds a longer item array: the count differs, so the
    // items are replaced by exactly three; then the object writes the same bytes again.
    auto* copy = static_cast<ExampleScript*>(NewScriptingObject(&ExampleScript::s_ManagedClass));
    // The copy uses the source's script cache, as both objects are of the same class.
    ScriptedObject<> target{copy, object.script};
    BinaryReadBytes(target, bytes);
    EXPECT_EQ(copy->speed, 1.5f);
    EXPECT_EQ(copy->data.number, 7);
    ASSERT_NE(copy->values, nullptr);
    EXPECT_EQ(copy->values->m_Size, 3);
    // The array is sized by the stored count, so it has three slots where the source had four.
    EXPECT_EQ(GetScriptingArrayLength(copy->values->m_Items), 3);
    // ID 20 leads back to the wrapper already bound to that game object, so the pointers are equal
    // and not just the IDs.
    EXPECT_EQ(copy->target, source->target);
    EXPECT_EQ(WriteBinary(target), bytes);

    // An array of the stored length is reused in place.
    ManagedArrayOf<int32_t>* items = copy->values->m_Items;
    // Three items are stored and the array now has three slots, so the second read fills the same
    // array. Code that holds on to the array sees the new values.
    BinaryReadBytes(target, bytes);
    EXPECT_EQ(copy->values->m_Items, items);
}

// A count that is negative or far larger than the data must neither allocate nor stop the read:
// the list comes out present but empty, and the fields before it keep their values.
TEST_F(ScriptFieldFixture, DamagedCountsReadAsEmptyArrays)
{
    LogCapture console;
    MonoScriptCache* script = Script(&ExampleScript::s_ManagedClass);
    for (int32_t count : {-1, 0x7FFFFFFF})
    {
        ByteImage image;
        // The image ends right after the count. The reference behind it has no bytes left, which
        // is why target is expected to be null.
        image.Add(2.0f).Add(int32_t(1)).AddString("x").Align().Add(count);
        auto* copy = static_cast<ExampleScript*>(NewScriptingObject(&ExampleScript::s_ManagedClass));
        ScriptedObject<> target{copy, script};
        BinaryReadBytes(target, image.bytes);
        EXPECT_EQ(copy->speed, 2.0f);
        ASSERT_NE(copy->values, nullptr);
        EXPECT_EQ(copy->values->m_Size, 0);
        EXPECT_EQ(copy->target, nullptr);
    }
}

// Checks that the type tree describes script fields by name and stored type, as if they were
// fields of the native object.
TEST_F(ScriptFieldFixture, TypeTreeOfScriptFields)
{
    ExampleScript* source = MakeExample();
    ScriptedObject<> object{source, Script(&ExampleScript::s_ManagedClass)};
    TypeTree tree;
    TypeTreeTransfer transfer(0, tree, &object, int32_t(sizeof(object)));
    // The fields live in the managed instance and not inside the ScriptedObject, so the instance's
    // address range is given as a second one for working out offsets.
    transfer.SetSecondaryRange(source, int32_t(sizeof(ExampleScript)));
    transfer.Transfer(object, "Base");
    struct Expected { const char* path; const char* type; };
    // A list shows up as a vector whose items are at Array.data, and a reference as a PPtr with
    // the class name in its type.
    const Expected expected[] = {{"speed", "float"}, {"data", "ExampleData"}, {"data.number", "int"},
                                 {"data.text", "string"}, {"values", "vector"}, {"values.Array.data", "int"},
                                 {"target", "PPtr<$GameObject>"}, {"target.m_PathID", "SInt64"}};
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.path);
        TypeTreeCursor node = tree.Root().FindChildByPath(e.path);
        // Stops the test on a missing node, before its type is read.
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(node.Type(), e.type);
    }
    // The top bit marks an offset into the secondary range. A field 24 bytes into the managed
    // object, for example, would be recorded as 0x80000018, which is negative as an int32_t and is
    // therefore compared unsigned.
    const int32_t speedOffset = tree.GetByteOffset(tree.Root().FindChildByPath("speed").GetIndex());
    EXPECT_EQ(uint32_t(speedOffset),
              0x80000000u | uint32_t(GetScriptingFieldOffset(FindScriptingFieldByName(&ExampleScript::s_ManagedClass, "speed"))));
}

// Reads bytes written by OldLayout into NewLayout. The type tree says what was stored, and fields
// are matched by name, so order and integer width may differ.
TEST_F(ScriptFieldFixture, TolerantReadOfAChangedLayout)
{
    auto* old = static_cast<OldLayout*>(NewScriptingObject(&OldLayout::s_ManagedClass));
    // NewLayout has no count, so the read has to pass over these bytes and still find the fields
    // after them.
    old->count = 99;
    // Negative and too large for one byte: the conversion to int must take both stored bytes and
    // extend the sign. Without the sign it would arrive as 65236.
    old->small = -300;
    old->label = String("kept");
    old->position = ZelkoEngine::Vector3{1, 2, 3};
    ScriptedObject<> stored{old, Script(&OldLayout::s_ManagedClass)};
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    // The tree is made from the very object that was written, so it matches the bytes exactly.
    TypeTree tree;
    {
        TypeTreeTransfer transfer(0, tree, &stored, int32_t(sizeof(stored)));
        transfer.Transfer(stored, "Base");
    }

    auto* current = static_cast<NewLayout*>(NewScriptingObject(&NewLayout::s_ManagedClass));
    // This value is not in the stored data, so finding it unchanged shows that a missing field is
    // left alone and not reset.
    current->fresh = 5;
    ScriptedObject<> target{current, Script(&NewLayout::s_ManagedClass)};
    SafeReadBytes(target, bytes, tree);
    ASSERT_NE(current->label, nullptr);
    EXPECT_EQ(ScriptingStringToUtf8(current->label), core::string("kept")); // reordered
    EXPECT_EQ(current->small, -300);                                         // SInt16 into int
    EXPECT_EQ(current->position.z, 3.0f);
    EXPECT_EQ(current->fresh, 5);                                            // not stored: kept
}

// Runs the remap transfer twice over one reference: first just to collect IDs, then to replace
// them. The replacement has to reach the managed field itself.
TEST_F(ScriptFieldFixture, ReferenceRemapMapsAndWritesBack)
{
    struct TableFunctor : GenerateIDFunctor
    {
        std::vector<int32_t> seen;
        int32_t RemapID(int32_t id, uint32_t) override
        {
            // Recording the ID before mapping it shows what the transfer passes in, and how often.
            seen.push_back(id);
            return id == 20 ? 40 : id;
        }
    };
    ExampleScript* example = MakeExample();
    // The object with ID 40 has to exist before the second pass, because the mapped ID is turned
    // back into a wrapper when it is written to the field.
    ZelkoEngine::GameObject* clone = MakeGameObject(40);
    ScriptedObject<kScriptFieldRemapKey> object{example, Script(&ExampleScript::s_ManagedClass)};
    TableFunctor functor;
    {
        // With false the functor is still asked, but its answer is dropped: target keeps ID 20
        // although the functor returned 40.
        PPtrRemapTransfer collecting(0, false);
        collecting.SetFunctor(&functor);
        object.Transfer(collecting);
    }
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(example->target), 20);
    // With true the answer is written back, so target becomes the wrapper of object 40.
    PPtrRemapTransfer cloning(kTransferCloning, true);
    cloning.SetFunctor(&functor);
    object.Transfer(cloning);
    EXPECT_EQ(example->target, clone);
    // One entry per pass. Other integers of the script, such as data.number 7, do not reach the
    // functor.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{20, 20}));
    EXPECT_EQ(cloning.GetMetaFlags(), 0u);
}

// Runs the JSON command list directly, without ScriptedObject, so the test fills in the instance
// and its class by hand.
TEST_F(ScriptFieldFixture, JsonReadOfScriptFields)
{
    MonoScriptCache* script = Script(&ExampleScript::s_ManagedClass);
    auto* example = static_cast<ExampleScript*>(NewScriptingObject(&ExampleScript::s_ManagedClass));
    example->speed = 9;
    // The text leaves out speed on purpose. For the reference, m_FileID carries the instance ID of
    // the game object.
    JsonReadTransfer transfer("{\"data\":{\"number\":4,\"text\":\"json\"},\"values\":[5,6],"
                              "\"target\":{\"m_FileID\":20,\"m_PathID\":0}}");
    // Must exist before the commands run, so that ID 20 can be resolved.
    MakeGameObject(20);
    const ScriptFieldCommandList* list = ListOf(script, kTransferKindJsonRead);
    ASSERT_NE(list, nullptr);
    ScriptingInstanceRef instance;
    instance.data = example;
    instance.klass = &ExampleScript::s_ManagedClass;
    ExecuteScriptFieldCommands(*list, &transfer, instance);
    EXPECT_EQ(example->speed, 9.0f); // absent member: kept
    EXPECT_EQ(example->data.number, 4);
    EXPECT_EQ(ScriptingStringToUtf8(example->data.text), core::string("json"));
    ASSERT_NE(example->values, nullptr);
    EXPECT_EQ(example->values->m_Size, 2);
    EXPECT_EQ(example->values->m_Items->At<int32_t>(1), 6);
    ASSERT_NE(example->target, nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(example->target), 20);
}

// Callbacks before a write run from the outside in, and callbacks after a read from the inside
// out, so an outer object finds its inner ones finished.
TEST_F(ScriptFieldFixture, SerializationCallbacksRunInOrderAndNotWhileCloning)
{
    auto* script = static_cast<CallbackScript*>(NewScriptingObject(&CallbackScript::s_ManagedClass));
    // The inner object is set so that its own callbacks have something to run on while writing.
    script->inner = static_cast<CallbackInner*>(NewScriptingObject(&CallbackInner::s_ManagedClass));
    ScriptedObject<> object{script, Script(&CallbackScript::s_ManagedClass)};
    const ScriptFieldCommandList* list = ListOf(object.script, kTransferKindBinaryRead);
    ASSERT_NE(list, nullptr);
    // The read list holds both callback commands, at its two ends. Reading skips the first, as the
    // log of the read below shows.
    EXPECT_EQ(list->commands.front().data.isBeforeSerialize, 1);
    EXPECT_EQ(list->commands.back().data.isAfterDeserialize, 1);

    const std::vector<uint8_t> bytes = WriteBinary(object);
    EXPECT_EQ(g_CallbackLog, "outer:before inner:before ");
    g_CallbackLog.clear();
    BinaryReadBytes(object, bytes);
    EXPECT_EQ(g_CallbackLog, "inner:after outer:after ");
    g_CallbackLog.clear();
    // The bytes come from the earlier normal write. With the cloning flag neither direction may
    // call back, so the log stays empty.
    WriteBinary(object, kTransferCloning);
    BinaryReadBytes(object, bytes, kTransferCloning);
    EXPECT_EQ(g_CallbackLog, "");
}

// Puts three difficult fields into one script: a class cycle, a 64-bit enum and a class that can't
// be created. The fields around them must still be serialized.
TEST_F(ScriptFieldFixture, DepthLimitEnumsAndUncreatableObjects)
{
    // Capturing starts before the script cache is made, as the messages are reported while its
    // command lists are built.
    LogCapture console;
    MonoScriptCache* script = Script(&MixedScript::s_ManagedClass);
    const ScriptFieldCommandList* list = ListOf(script, kTransferKindBinaryRead);
    ASSERT_NE(list, nullptr);
    // One cache build reports the composition cycle once and the 64-bit enum once per kind.
    EXPECT_EQ(console.CountLines("Serialization depth limit 7 exceeded at 'CycleB.a'"), 1);
    // The limit is 7, so the trace names level 8 as the first one beyond it.
    EXPECT_EQ(console.CountLines("8: CycleB.a"), 1);
    // Only the binary read list was asked for, yet the message comes six times: one cache build
    // covers six kinds.
    EXPECT_EQ(console.CountLines("Unsupported enum type 'WideEnum' used for field 'wide' in class 'MixedScript'"), 6);
    const ScriptFieldTransferTable& table = *GetScriptFieldTransferTable(kTransferKindBinaryRead);
    bool smallUsesByteRow = false;
    for (const ScriptFieldCommand& command : list->commands)
    {
        EXPECT_STRNE(command.data.fieldName, "wide");
        // Commands may have no field name, so the pointer is tested before the strings are
        // compared.
        if (command.data.fieldName != nullptr && std::strcmp(command.data.fieldName, "small") == 0)
            smallUsesByteRow = command.callback == table.entries[12].valueCallback;
    }
    EXPECT_TRUE(smallUsesByteRow);

    // A nested object that can't be created leaves its field null; nothing is read through it.
    auto* mixed = static_cast<MixedScript*>(NewScriptingObject(&MixedScript::s_ManagedClass));
    mixed->small = SmallEnum::B;
    // This field comes after broken, so reading 77 back shows that the stream stays in step around
    // an object that can't be created.
    mixed->last = 77;
    ScriptedObject<> object{mixed, script};
    const std::vector<uint8_t> bytes = WriteBinary(object);
    auto* copy = static_cast<MixedScript*>(NewScriptingObject(&MixedScript::s_ManagedClass));
    ScriptedObject<> target{copy, script};
    BinaryReadBytes(target, bytes);
    EXPECT_EQ(copy->broken, nullptr);
    EXPECT_EQ(copy->small, SmallEnum::B);
    EXPECT_EQ(copy->last, 77);
    ASSERT_NE(copy->cycle, nullptr); // nested class fields receive new objects
}

namespace
{
// The stored forms of an old layer mask (type version 1) and a packed colour.
struct StoredMask
{
    uint32_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    // The version ends up in the type tree, and that is how the tolerant read can tell this old
    // form from the current one.
    template<class T> void Transfer(T& t) { t.SetVersion(1); t.Transfer(m_Bits, "m_Bits"); }
};
// The colour as one 32-bit number, where the script's Color32 has separate channels.
struct StoredTint
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class T> void Transfer(T& t) { t.SetVersion(2); t.Transfer(rgba, "rgba"); }
};
struct StoredMaskScript
{
    StoredMask mask;
    StoredTint tint;
    static const char* GetTypeString() { return "MonoBehaviour"; }
    // These names match the fields of MaskScript, so the tolerant read pairs them up.
    template<class T> void Transfer(T& t) { t.Transfer(mask, "mask"); t.Transfer(tint, "tint"); }
};
}

// Old data in the other byte order needs two different treatments: the mask is swapped and
// widened, while the colour channels keep their places.
TEST_F(ScriptFieldFixture, TolerantReadOfOldMasksAndSwappedColours)
{
    StoredMaskScript stored;
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    ByteImage image;
    // The mask is stored with its bytes reversed, and the colour as the plain byte sequence 1, 2,
    // 3, 4.
    image.Add(__builtin_bswap32(0x20u)).Add(uint8_t(1)).Add(uint8_t(2)).Add(uint8_t(3)).Add(uint8_t(4));
    auto* script = static_cast<MaskScript*>(NewScriptingObject(&MaskScript::s_ManagedClass));
    ScriptedObject<> target{script, Script(&MaskScript::s_ManagedClass)};
    SafeReadBytes(target, image.bytes, tree, kTransferSwapBytes);
    // After the swap the mask is 0x20. Converting version 1 keeps these low bits and sets the
    // upper 16, which gives 0xFFFF0020.
    EXPECT_EQ(uint32_t(script->mask.m_Mask), 0xFFFF0020u);
    // Red is still the first stored byte. Swapping the colour like an ordinary 32-bit number would
    // give r 4 and a 1.
    EXPECT_EQ(script->tint.r, 1);
    EXPECT_EQ(script->tint.a, 4);
}

// ---- events loaded from script fields, stored under former field names -------------------------

namespace FormerNameTests
{
    // Filled in the order of the calls, so comparing the whole vector checks the order as well as
    // the arguments.
    std::vector<std::string> s_Calls;

    // The managed side of a game object that listens: its methods record the calls.
    struct Listening : ZelkoEngine::Object
    {
        void Hit(int32_t value) { s_Calls.push_back("Hit(" + std::to_string(value) + ")"); }
        void Ping() { s_Calls.push_back("Ping"); }
        ZELKO_MANAGED_CLASS();
    };

    // The stored layout of an event as older data has it: listener fields under their old names.
    struct OldArguments : ManagedObject
    {
        ZelkoEngine::Object* objectArgument;
        ManagedString* objectArgumentAssemblyTypeName;
        int32_t intArgument;
        float floatArgument;
        ManagedString* stringArgument;
        bool m_BoolValue;
        ZELKO_MANAGED_CLASS();
    };
    struct OldListener : ManagedObject
    {
        // Loaded as m_TargetObject of PersistentListener.
        ZelkoEngine::Object* instance;
        ManagedString* methodName;
        int32_t mode;
        // Loaded as m_StoredArguments, whose m_IntValue comes from intArgument. Former names
        // therefore have to be resolved at several levels of nesting.
        OldArguments* arguments;
        int32_t enabled;
        ZELKO_MANAGED_CLASS();
    };
    struct OldListenerList : ManagedList<OldListener*>
    {
        ZELKO_MANAGED_CLASS();
    };
    struct OldGroup : ManagedObject
    {
        OldListenerList* m_Listeners;
        ZELKO_MANAGED_CLASS();
    };
    struct OldEvent : ManagedObject
    {
        OldGroup* m_PersistentListeners;
        ManagedString* m_EventTypeName;
        ZELKO_MANAGED_CLASS();
    };
    struct OldHolder : ZelkoEngine::MonoBehaviour
    {
        // NewHolder uses the same field name, so this level matches without a former name; the
        // renamed fields start inside the event.
        OldEvent* onHit;
        ZELKO_MANAGED_CLASS();
    };

    struct HitEvent : ZelkoEngine::Events::ZelkoEvent1<int32_t>
    {
        // Registered below as ".ctor", the name under which the managed runtime knows a
        // constructor.
        void Ctor() { ZelkoEvent1<int32_t>::Ctor(); }
        ZELKO_MANAGED_CLASS();
    };
    struct NewHolder : ZelkoEngine::MonoBehaviour
    {
        HitEvent* onHit;
        ZELKO_MANAGED_CLASS();
    };
}

#define FORMER_ASSEMBLY "Assembly-CSharp.dll"
// Both methods have to be registered by name, since a stored listener holds its method as a string
// and the runtime callbacks look up "Hit" the same way.
ZELKO_BEGIN_MANAGED_CLASS(FormerNameTests::Listening, FORMER_ASSEMBLY, "FormerNameTests", "Listening", ZelkoEngine::Object)
    ZELKO_METHOD(Hit, kManagedMethodPublic)
    ZELKO_METHOD(Ping, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(FormerNameTests::OldArguments, FORMER_ASSEMBLY, "FormerNameTests", "OldArguments", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSerializable)
    ZELKO_FIELD(objectArgument, kManagedFieldPublic)
    ZELKO_FIELD(objectArgumentAssemblyTypeName, kManagedFieldPublic)
    ZELKO_FIELD(intArgument, kManagedFieldPublic)
    ZELKO_FIELD(floatArgument, kManagedFieldPublic)
    ZELKO_FIELD(stringArgument, kManagedFieldPublic)
    ZELKO_FIELD(m_BoolValue, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(FormerNameTests::OldListener, FORMER_ASSEMBLY, "FormerNameTests", "OldListener", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSerializable)
    ZELKO_FIELD(instance, kManagedFieldPublic)
    ZELKO_FIELD(methodName, kManagedFieldPublic)
    ZELKO_FIELD(mode, kManagedFieldPublic)
    ZELKO_FIELD(arguments, kManagedFieldPublic)
    ZELKO_FIELD(enabled, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(FormerNameTests::OldListenerList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&FormerNameTests::OldListener::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(FormerNameTests::OldGroup, FORMER_ASSEMBLY, "FormerNameTests", "OldGroup", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Listeners, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(FormerNameTests::OldEvent, FORMER_ASSEMBLY, "FormerNameTests", "OldEvent", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_PersistentListeners, kManagedFieldPublic)
    ZELKO_FIELD(m_EventTypeName, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(FormerNameTests::OldHolder, FORMER_ASSEMBLY, "FormerNameTests", "OldHolder", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(onHit, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(FormerNameTests::HitEvent, FORMER_ASSEMBLY, "FormerNameTests", "HitEvent", ZelkoEngine::Events::ZelkoEvent1<int32_t>)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(FormerNameTests::NewHolder, FORMER_ASSEMBLY, "FormerNameTests", "NewHolder", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(onHit, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

TEST_F(ScriptFieldFixture, EventListenersStoredUnderFormerNamesLoadAndRunBeforeRuntimeOnes)
{
    using namespace FormerNameTests;
    using namespace ZelkoEngine::Events;
    // Has to come before the tolerant read, which would otherwise find no field for the old names.
    RegisterFormerScriptFieldNames();
    s_Calls.clear();

    // Two listening game objects, wrapped by the listening class.
    auto listening = [](InstanceID id) {
        // Like MakeGameObject, but the wrapper is of class Listening, so that the events find Hit
        // and Ping on it.
        Object* object = CreateObjectOfType(GameObject::GetTypeStatic(), GameObject::GetTypeStatic(), id, kMemBaseObject, kCreateObjectDefault);
        s_GameObjects.push_back(object);
        return static_cast<Listening*>(ConnectScriptingWrapperToObject(NewScriptingObject(&Listening::s_ManagedClass), object));
    };
    Listening* first = listening(31);
    Listening* second = listening(32);

    auto* old = static_cast<OldHolder*>(NewScriptingObject(&OldHolder::s_ManagedClass));
    old->onHit = static_cast<OldEvent*>(NewScriptingObject(&OldEvent::s_ManagedClass));
    old->onHit->m_PersistentListeners = static_cast<OldGroup*>(NewScriptingObject(&OldGroup::s_ManagedClass));
    OldListenerList* stored = static_cast<OldListenerList*>(NewScriptingObject(&OldListenerList::s_ManagedClass));
    old->onHit->m_PersistentListeners->m_Listeners = stored;
    // Adds one listener in the old layout to the stored list. It gets an arguments object even
    // when the method takes none.
    auto oldListener = [&](Listening* target, const char* method, int32_t mode, int32_t intArgument) {
        auto* listener = static_cast<OldListener*>(NewScriptingObject(&OldListener::s_ManagedClass));
        listener->instance = target;
        listener->methodName = String(method);
        listener->mode = mode;
        listener->enabled = 2;
        listener->arguments = static_cast<OldArguments*>(NewScriptingObject(&OldArguments::s_ManagedClass));
        listener->arguments->intArgument = intArgument;
        ManagedListAdd(stored, listener);
    };
    // The second object is added first, so the expected order comes from the list and not from the
    // IDs 31 and 32.
    oldListener(second, "Hit", kIntArgument, 7);
    oldListener(first, "Ping", kNoArgument, 0);

    ScriptedObject<> source{old, Script(&OldHolder::s_ManagedClass)};
    const std::vector<uint8_t> bytes = WriteBinary(source);
    TypeTree tree;
    {
        // The tree keeps the old field names, which is all the tolerant read has to match them by.
        TypeTreeTransfer transfer(0, tree, &source, int32_t(sizeof(source)));
        transfer.Transfer(source, "Base");
    }

    auto* loaded = static_cast<NewHolder*>(NewScriptingObject(&NewHolder::s_ManagedClass));
    ScriptedObject<> target{loaded, Script(&NewHolder::s_ManagedClass)};
    SafeReadBytes(target, bytes, tree);
    ASSERT_NE(loaded->onHit, nullptr);
    // This path uses the current names; the data was stored as m_PersistentListeners and
    // m_Listeners.
    PersistentListenerList* listeners = loaded->onHit->m_SavedListeners->m_ListenerList;
    ASSERT_NE(listeners, nullptr);
    ASSERT_EQ(listeners->m_Size, 2) << "the list stored as m_Listeners";
    EXPECT_EQ(listeners->m_Items->At<PersistentListener*>(0)->m_TargetObject, second) << "stored as instance";
    EXPECT_EQ(listeners->m_Items->At<PersistentListener*>(0)->m_StoredArguments->m_IntValue, 7) << "stored as intArgument";

    // Makes a delegate bound to one listening object, with Hit looked up by name.
    auto callback = [](Listening* who) {
        return static_cast<EventCallback1<int32_t>*>(static_cast<System::Delegate*>(
            System::CreateManagedDelegateByName(&EventCallback1<int32_t>::s_ManagedClass, who, &Listening::s_ManagedClass, "Hit")));
    };
    loaded->onHit->AddRuntimeCallback(callback(first));
    loaded->onHit->AddRuntimeCallback(callback(second));
    // The value 3 reaches the runtime callbacks only. The stored Hit listener passes its own
    // argument 7 and Ping takes none, so the log starts with the two stored calls and ends with
    // Hit(3) twice.
    loaded->onHit->Invoke(3);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Hit(7)", "Ping", "Hit(3)", "Hit(3)"}));
}
