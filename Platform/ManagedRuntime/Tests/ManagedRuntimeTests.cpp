/*
 * Checks the managed object runtime from the native side: memory layouts and class records,
 * dispatch and invocation, exceptions, internal calls, handles, finalizers, collection and the
 * liveness walk. Most tests allocate objects of the classes in ManagedTestClasses.h, act on them
 * through the runtime's functions and compare raw memory, records or returned objects. Methods are
 * looked up by name in a class record and then passed to the invoker, which hands back a result
 * and fills an exception slot. Internal call names, static fields and finalizer counts are shared
 * by the whole process, so tests that change them use names of their own, compare with an earlier
 * count or reset the field. Objects that must become garbage are created on threads that end
 * before the collection.
 */
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedInvoke.h"
#include "Platform/ManagedRuntime/ManagedLiveness.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/Tests/ManagedTestClasses.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace ZelkoTests;

namespace
{
    // Reads by byte offset, so the check does not depend on how the C++ types declare their
    // members. Copying the bytes avoids alignment and aliasing trouble.
    template<class T> T ReadAt(const void* object, int offset)
    {
        T value;
        std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof(T));
        return value;
    }

    // Searches only the methods the class itself lists, not those of its parents, and returns the
    // first match. A negative count accepts any number of parameters; an exact count is needed to
    // pick between overloads. The result points into the class record, and a name that is not
    // found gives null.
    const ManagedMethod* MethodNamed(const ManagedClass* klass, const char* name, int parameterCount = -1)
    {
        for (const ManagedMethod& method : klass->methods)
            if (std::strcmp(method.name, name) == 0 && (parameterCount < 0 || method.ParameterCount() == parameterCount))
                return &method;
        return nullptr;
    }

    // Four bytes per UTF-16 unit is more than UTF-8 can need, so the buffer cannot overflow; it is
    // then cut to the count the conversion returns. A null string starts with an empty buffer.
    std::string Utf8(const ManagedString* string)
    {
        std::string text(string != nullptr ? string->length * 4 : 0, '\0');
        text.resize(ConvertManagedStringToUtf8(string, text.data()));
        return text;
    }
}

TEST(ManagedRuntime, ObjectLayoutsMatchTheContractTheEngineReads)
{
    // These 11 bytes become 8 UTF-16 units: the two-byte letter is one unit, and the four-byte
    // character at the end is a surrogate pair.
    ManagedString* string = NewManagedString("h\xC3\xA9llo \xF0\x9F\x98\x80", 11);
    ManagedArray* ints = NewManagedArray(&ManagedCore::g_Int32, 3);
    ints->At<int32_t>(2) = 42;
    ManagedArray* refs = NewManagedArray(&Counter::s_ManagedClass, 2);
    int32_t boxedValue = 1234;
    ManagedObject* box = BoxManagedValue(&ManagedCore::g_Int32, &boxedValue);
    ASSERT_TRUE(string && ints && refs && box);

    struct Case { const char* what; int64_t actual; int64_t expected; };
    // An object starts with two 8-byte words, class and monitor, so its data begins at 16. String
    // units start at 20, after the length: unit 1 is at 20 + 2 = 22, the pair begins with unit 6
    // at 20 + 12 = 32, and the terminator follows unit 7 at 36. Array elements start at 32, after
    // the bounds and the length.
    const Case cases[] = {
        {"class pointer is the first word", (int64_t)ReadAt<ManagedClass*>(string, 0), (int64_t)&ManagedCore::g_String},
        {"string length in UTF-16 units at 16", ReadAt<int32_t>(string, 16), 8},
        {"string code unit 1 at 22", ReadAt<char16_t>(string, 22), 0xE9},
        {"surrogate pair from 32", ReadAt<char16_t>(string, 32), 0xD83D},
        {"string NUL-terminated", ReadAt<char16_t>(string, 20 + 2 * 8), 0},
        {"array bounds null at 16", (int64_t)ReadAt<void*>(ints, 16), 0},
        {"array length at 24", ReadAt<int32_t>(ints, 24), 3},
        {"int element 2 at 32 + 2*4", ReadAt<int32_t>(ints, 40), 42},
        {"zeroed elements", ReadAt<int32_t>(ints, 32), 0},
        {"reference arrays use 8-byte elements", refs->klass->elementSize, 8},
        {"int arrays use 4-byte elements", ints->klass->elementSize, 4},
        {"boxed value at 16", ReadAt<int32_t>(box, 16), 1234},
        {"monitor word zero", (int64_t)ReadAt<void*>(box, 8), 0},
        {"first field follows the header", FindManagedFieldInHierarchy(&Counter::s_ManagedClass, "m_Count")->offset, 16},
        {"boxed value-type size", Vector3::s_ManagedClass.instanceSize, 16 + 12},
        {"enum element size is its underlying size", GetManagedArrayElementSizeOfClass(ManagedClassOf<Mode>::Get()), 4},
        {"bool element size", GetManagedArrayElementSizeOfClass(&ManagedCore::g_Boolean), 1},
        {"array class kind", GetManagedArrayClass(&ManagedCore::g_Int32)->byValueType.kind, kManagedTypeSZArray},
        {"string type code", ManagedCore::g_String.byValueType.kind, kManagedTypeString},
        {"value type kind", Vector3::s_ManagedClass.byValueType.kind, kManagedTypeValueType},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    EXPECT_EQ(Utf8(string), "h\xC3\xA9llo \xF0\x9F\x98\x80");
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(Utf8(NewManagedString("a\xFF" "b", 3)), "a\xEF\xBF\xBD" "b") << "invalid UTF-8 becomes U+FFFD";
    // A negative length gives null here and raises nothing.
    EXPECT_EQ(NewManagedArray(&ManagedCore::g_Int32, -1), nullptr);
}

TEST(ManagedRuntime, ClassRecordsDescribeFieldsMethodsNestingAndAttributes)
{
    ManagedImage* image = &FindManagedAssembly("Assembly-CSharp.dll")->image;
    ManagedClass* counter = FindManagedClass(image, "ZelkoTests", "Counter");
    ASSERT_EQ(counter, &Counter::s_ManagedClass);
    EXPECT_STREQ(image->name, "Assembly-CSharp");
    EXPECT_EQ(FindManagedClass(image, "ZelkoTests", "Inner"), nullptr) << "nested classes are reached through the outer one";
    ManagedClass* inner = FindManagedNestedClass(counter, "Inner");
    ASSERT_EQ(inner, &Counter::Inner::s_ManagedClass);
    EXPECT_EQ(inner->declaringClass, counter);
    EXPECT_EQ(FindManagedNestedClass(inner, "Deepest"), &Counter::Inner::Deepest::s_ManagedClass);
    EXPECT_EQ(FindManagedClass(GetManagedCorlibImage(), "System", "String"), &ManagedCore::g_String);

    // The search starts at the derived class and climbs to the parent, so the record found names
    // Counter as its declaring class.
    const ManagedField* position = FindManagedFieldInHierarchy(&LoudCounter::s_ManagedClass, "m_Position");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->declaringClass, counter);
    // Type records are compared by address: a field refers to the very record inside its class,
    // not to an equal copy.
    EXPECT_EQ(position->type, &Vector3::s_ManagedClass.byValueType);
    EXPECT_TRUE(counter->hasReferences);
    EXPECT_FALSE(Vector3::s_ManagedClass.hasReferences);
    EXPECT_TRUE(ManagedAttributesContain(counter->attributes, &TestAttribute::s_ManagedClass));
    EXPECT_TRUE(ManagedAttributesContain(counter->attributes, &System::Attribute::s_ManagedClass)) << "subclass counts";
    // Attributes are kept per member, so the one on the first field must not show up on the
    // second.
    EXPECT_TRUE(ManagedAttributesContain(counter->fields[0].attributes, &TestAttribute::s_ManagedClass));
    EXPECT_FALSE(ManagedAttributesContain(counter->fields[1].attributes, &TestAttribute::s_ManagedClass));

    const ManagedMethod* describe = MethodNamed(counter, "Describe");
    ASSERT_NE(describe, nullptr);
    EXPECT_TRUE(describe->IsStatic());
    EXPECT_EQ(describe->ParameterCount(), 12);
    EXPECT_EQ(describe->parameterTypes[11], &ManagedCore::g_Int32.byReferenceType) << "pointer to a value is by reference";
    EXPECT_EQ(describe->parameterTypes[6]->klass, GetManagedArrayClass(&ManagedCore::g_Int32));
    // The name is allocated for the caller, who must give it back through the runtime's own free
    // function.
    char* name = GetManagedTypeFullName(describe->parameterTypes[11]);
    EXPECT_STREQ(name, "System.Int32&");
    FreeManagedRuntimeMemory(name);
    // This variant writes into the caller's buffer and is told its size. The namespace appears
    // once, at the outermost class, and each nested level follows a slash.
    char nested[128] = {};
    AppendManagedClassFullName(&Counter::Inner::Deepest::s_ManagedClass, nested, sizeof(nested));
    EXPECT_STREQ(nested, "ZelkoTests.Counter/Inner/Deepest");

    // The subclass test counts interfaces, while the parent test follows only the chain of base
    // classes; the same pair of classes therefore gives two answers.
    EXPECT_TRUE(ManagedClassIsSubclassOf(&Sequence::s_ManagedClass, &System::Collections::IEnumerator::s_ManagedClass));
    EXPECT_FALSE(ManagedClassHasParent(&Sequence::s_ManagedClass, &System::Collections::IEnumerator::s_ManagedClass));
    EXPECT_TRUE(IsManagedGenericList(&ListOfInt::s_ManagedClass));
    EXPECT_FALSE(IsManagedGenericList(&GenericList::s_ManagedClass)) << "the open definition is not a list instance";
    EXPECT_FALSE(IsManagedGenericDictionary(&ListOfInt::s_ManagedClass));
    EXPECT_EQ(ListOfInt::s_ManagedClass.byValueType.kind, kManagedTypeGenericInst);
    EXPECT_EQ(ListOfInt::s_ManagedClass.genericArguments[0], &ManagedCore::g_Int32);
    // A class and its System.Type object lead to each other, and asking twice gives the same
    // object, so type objects can be compared by address.
    EXPECT_EQ(GetManagedClassFromSystemType(GetManagedSystemType(counter)), counter);
    EXPECT_EQ(GetManagedSystemType(counter), GetManagedSystemType(counter));
}

TEST(ManagedRuntime, VirtualAndInterfaceMethodsDispatchThroughTheVtable)
{
    ManagedObject* loud = AllocateManagedObject(&LoudCounter::s_ManagedClass);
    ManagedObject* plain = AllocateManagedObject(&Counter::s_ManagedClass);
    // The lookup uses the base class's method. Which code runs is decided later, from the class of
    // the target object.
    const ManagedMethod* speak = MethodNamed(&Counter::s_ManagedClass, "Speak", 0);
    ASSERT_NE(speak, nullptr);
    const ManagedMethod* loudSpeak = GetManagedVirtualMethod(loud, speak);
    EXPECT_EQ(loudSpeak->declaringClass, &LoudCounter::s_ManagedClass);
    EXPECT_EQ(GetManagedVirtualMethod(plain, speak), speak);
    // An override takes over the slot of the method it replaces; with a slot of its own, a call
    // through the base method would miss it.
    EXPECT_EQ(loudSpeak->vtableSlot, speak->vtableSlot);
    EXPECT_EQ(CallManagedVirtual<int32_t>(loud, speak), 2);
    EXPECT_EQ(CallManagedVirtual<int32_t>(plain, speak), 1);

    ManagedObject* sequence = AllocateManagedObject(&Sequence::s_ManagedClass);
    // Here the method comes from the interface, so the runtime has to find the class's
    // implementation of it, not just an override in a parent's slot.
    const ManagedMethod* moveNext = MethodNamed(&System::Collections::IEnumerator::s_ManagedClass, "MoveNext");
    const ManagedMethod* implementation = GetManagedVirtualMethod(sequence, moveNext);
    EXPECT_EQ(implementation->declaringClass, &Sequence::s_ManagedClass);
    // With a result address given, the bool is written there unboxed, as one byte.
    uint8_t result = 0;
    ManagedObject* exception = nullptr;
    InvokeManagedMethod(moveNext, sequence, nullptr, &exception, &result) ;
    EXPECT_EQ(exception, nullptr) << "an abstract method runs its override on the target";
    EXPECT_EQ(result, 1);
}

TEST(ManagedRuntime, InvokersUnpackEveryArgumentKindAndBoxResults)
{
    ManagedClass* counter = &Counter::s_ManagedClass;
    ManagedObject* exception = nullptr;

    bool flag = true;
    int32_t number = -5;
    float ratio = 0.5f;
    ManagedString* text = NewManagedString("text", 4);
    ManagedObject* object = AllocateManagedObject(&Sequence::s_ManagedClass);
    Vector3 vector{1, 2, 3};
    ManagedArray* array = NewManagedArray(&ManagedCore::g_Int32, 2);
    array->At<int32_t>(1) = 8;
    Mode mode = Mode::Running;
    int64_t big = -1234567890123;
    void* pointer = reinterpret_cast<void*>(0x1000);
    uint64_t unsignedBig = 18446744073709551615ull;
    int32_t out = 0;
    // Values, enums and pointers are passed as the address of a variable that holds them, while
    // strings, arrays and other objects are passed as the object pointer itself. The out parameter
    // gets the address to write to. A reference passed by its address would be read as an object
    // at the wrong place.
    void* arguments[12] = {&flag, &number, &ratio, text, object, &vector, array, &mode, &big, &pointer, &unsignedBig, &out};
    ManagedObject* described = InvokeManagedMethod(MethodNamed(counter, "Describe"), nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->klass, &ManagedCore::g_String);
    // Eleven values are printed for twelve arguments, since the last one is the out parameter. The
    // 14 is 1 + 4 + 9 from the vector, and the 8 is element 1 of the array.
    EXPECT_EQ(Utf8(static_cast<ManagedString*>(described)),
              "1 -5 0.5 text Sequence 14 8 7 -1234567890123 0x1000 18446744073709551615");
    EXPECT_EQ(out, 99) << "out argument receives the value";

    // A new object starts with its fields at zero, so adding 41 returns 41.
    ManagedObject* self = AllocateManagedObject(counter);
    int32_t amount = 41;
    void* addArguments[1] = {&amount};
    ManagedObject* boxed = InvokeManagedMethod(MethodNamed(counter, "Add"), self, addArguments, &exception);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(boxed->klass, &ManagedCore::g_Int32);
    EXPECT_EQ(*static_cast<int32_t*>(UnboxManagedObject(boxed)), 41);
    // The count is now 41 and the same argument is passed again; 41 is not above 41, so the boxed
    // bool holds 0.
    ManagedObject* isAbove = InvokeManagedMethod(MethodNamed(counter, "IsAbove"), self, addArguments, &exception);
    EXPECT_EQ(isAbove->klass, &ManagedCore::g_Boolean);
    EXPECT_EQ(*static_cast<uint8_t*>(UnboxManagedObject(isAbove)), 0);

    float x = 2;
    void* vectorArguments[1] = {&x};
    ManagedObject* boxedVector = InvokeManagedMethod(MethodNamed(counter, "MakeVector"), nullptr, vectorArguments, &exception);
    ASSERT_NE(boxedVector, nullptr);
    EXPECT_EQ(boxedVector->klass, &Vector3::s_ManagedClass);
    EXPECT_EQ(static_cast<Vector3*>(UnboxManagedObject(boxedVector))->z, 6);

    // The target is a plain C++ value without an object header. 1 + 4 + 4 = 9 arrives in raw, and
    // the returned object is null because the result went there.
    Vector3 value{1, 2, 2};
    float raw = 0;
    EXPECT_EQ(InvokeManagedMethod(MethodNamed(&Vector3::s_ManagedClass, "SqrMagnitude"), &value, nullptr, &exception, &raw), nullptr);
    EXPECT_EQ(raw, 9) << "value-type methods take the value's address; raw results are not boxed";

    void* missing[1] = {nullptr};
    EXPECT_EQ(InvokeManagedMethod(MethodNamed(counter, "Add"), self, missing, &exception), nullptr);
    ASSERT_NE(exception, nullptr) << "a missing by-value argument raises instead of crashing";
    EXPECT_EQ(exception->klass, &System::ArgumentNullException::s_ManagedClass);
    // The slot still holds the exception of the call before, so only its class proves that this
    // call raised: an instance method without a target gives a NullReferenceException.
    EXPECT_EQ(InvokeManagedMethod(MethodNamed(counter, "Add"), nullptr, addArguments, &exception), nullptr);
    EXPECT_EQ(exception->klass, &System::NullReferenceException::s_ManagedClass);
}

// Calls the throwing method directly and not through the invoker, so nothing on the way puts the
// exception into a slot and it reaches the caller as a C++ exception.
static void DeepManagedFrame(ManagedString* message)
{
    Counter::Throw(message);
}

TEST(ManagedRuntime, ExceptionsAreCaughtIntoTheSlotWithAManagedStackTrace)
{
    ManagedString* message = NewManagedString("went wrong", 10);
    void* arguments[1] = {message};
    ManagedObject* exception = nullptr;
    // The invoker catches the exception, returns null and leaves the object in the slot; no C++
    // exception gets out of it.
    EXPECT_EQ(InvokeManagedMethod(MethodNamed(&Counter::s_ManagedClass, "Throw"), nullptr, arguments, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass, &System::InvalidOperationException::s_ManagedClass);
    EXPECT_EQ(GetManagedExceptionMessage(exception), "went wrong");
    std::string trace = GetManagedExceptionStackTrace(exception);
    // A frame is written as class, colon, method and parameter types. The frames of the invoker
    // and of the raising helper must not appear, so the trace shows managed code only.
    EXPECT_NE(trace.find("ZelkoTests.Counter:Throw(System.String)"), std::string::npos) << "[" << trace << "]";
    EXPECT_EQ(trace.find("InvokeManagedMethod"), std::string::npos) << "the trace stops at the invocation\n" << trace;
    EXPECT_EQ(trace.find("RaiseManaged"), std::string::npos) << trace;

    try
    {
        DeepManagedFrame(message);
        FAIL();
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        // Collects while the exception is being handled. If the thrown C++ object did not keep its
        // managed exception alive, the message read next could come from freed memory.
        CollectManagedGarbage();
        EXPECT_EQ(GetManagedExceptionMessage(thrown.GetException()), "went wrong") << "held alive while in flight";
    }
}

static int32_t AddNumbers(int32_t a, int32_t b) { return a + b; }
static int32_t Negate(int32_t a) { return -a; }

TEST(ManagedRuntime, InternalCallsBindLazilyByFullNameThenBareName)
{
    // Registered without a parameter list, but with a fingerprint of its signature. The slot below
    // asks for the name with parameters and has to fall back to this bare name.
    AddManagedInternalCall("ZelkoTests.Native::AddNumbers", reinterpret_cast<const void*>(&AddNumbers),
                           InternalCallSignatureFingerprint<int32_t (*)(int32_t, int32_t)>());
    AddManagedInternalCall("ZelkoTests.Native::Negate(System.Int32)", reinterpret_cast<const void*>(&Negate), 0);
    // The bare name leads to another function than the full one, so the result of negate shows
    // which of the two entries was chosen.
    AddManagedInternalCall("ZelkoTests.Native::Negate", reinterpret_cast<const void*>(&AddNumbers), 0);

    // Slots of this run: each binds afresh.
    ManagedInternalCall<int32_t(int32_t, int32_t)> add("ZelkoTests.Native::AddNumbers(System.Int32,System.Int32)");
    ManagedInternalCall<int32_t(int32_t)> negate("ZelkoTests.Native::Negate(System.Int32)");
    // Creating a slot looks nothing up; the first call does, and then keeps the function.
    EXPECT_FALSE(add.IsBound());
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_TRUE(add.IsBound());
    EXPECT_EQ(negate(4), -4) << "the full name wins over the bare one";

    // The table keeps what a run adds, so each run of the test misses a name of its own.
    static int s_Runs = 0;
    const std::string missingName = "ZelkoTests.Native::Render" + std::to_string(++s_Runs);
    const std::string missingFullName = missingName + "()";
    ManagedInternalCall<void()> missing(missingFullName.c_str());
    // The second attempt shows that a failed lookup is not remembered as a binding: the slot stays
    // unbound and raises again with the full name as the message.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            missing();
            FAIL();
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            EXPECT_EQ(thrown.GetException()->klass, &System::MissingMethodException::s_ManagedClass);
            EXPECT_EQ(GetManagedExceptionMessage(thrown.GetException()), missingFullName);
        }
        EXPECT_FALSE(missing.IsBound());
    }
    // The plus sign turns the lambda into a plain function pointer, whose address can be
    // registered. The slot that missed twice finds it under the bare name.
    AddManagedInternalCall(missingName.c_str(), reinterpret_cast<const void*>(+[] {}), 0);
    missing();
    EXPECT_TRUE(missing.IsBound()) << "a miss is retried on the next call";

    // The lookup falls back to the bare AddNumbers, whose fingerprint says two ints in and an int
    // out. This slot takes and returns a float, so the call is refused and logged; calling through
    // the mismatch would be undefined behaviour.
    static ManagedInternalCall<float(float)> wrongSignature("ZelkoTests.Native::AddNumbers(System.Single)");
    // Must exist before the call, so that it receives the line logged during the refusal.
    LogCapture console;
    EXPECT_THROW(wrongSignature(1.0f), ManagedExceptionThrow);
    ASSERT_FALSE(console.Lines().empty());
    EXPECT_NE(console.Lines()[0].text.find("Internal call ZelkoTests.Native::AddNumbers(System.Single) was registered with another signature"),
              std::string::npos);
}

static int32_t Twice(int32_t a) { return 2 * a; }

TEST(ManagedRuntime, RegisteringANameAgainWithAnotherFunctionRebindsItsSlots)
{
    // As a test double and the real call replace each other: the slot follows the table.
    static ManagedInternalCall<int32_t(int32_t)> kept("ZelkoTests.Native::Swapped(System.Int32)");
    // The slot is first bound by the call that follows, to Negate, so 3 gives -3.
    AddManagedInternalCall("ZelkoTests.Native::Swapped", reinterpret_cast<const void*>(&Negate), 0);
    EXPECT_EQ(kept(3), -3);
    {
        // A second slot binds to the same name and is destroyed at the end of this block. The
        // registration after it has to unbind the slots of the name, and would write into a dead
        // object if this one were still listed.
        ManagedInternalCall<int32_t(int32_t)> passing("ZelkoTests.Native::Swapped(System.Int32)");
        EXPECT_EQ(passing(4), -4);
    } // a slot that goes away leaves the table's list
    AddManagedInternalCall("ZelkoTests.Native::Swapped", reinterpret_cast<const void*>(&Twice), 0);
    // Registering only clears the binding; the next call looks the name up again and reaches
    // Twice, so 3 now gives 6.
    EXPECT_FALSE(kept.IsBound());
    EXPECT_EQ(kept(3), 6);
    AddManagedInternalCall("ZelkoTests.Native::Swapped", reinterpret_cast<const void*>(&Twice), 0);
    EXPECT_TRUE(kept.IsBound()) << "the same function again keeps the binding";
    // Changing back works the same way and leaves the table as the test first set it, with Negate
    // under this name.
    AddManagedInternalCall("ZelkoTests.Native::Swapped", reinterpret_cast<const void*>(&Negate), 0);
    EXPECT_EQ(kept(3), -3);
}

TEST(ManagedRuntime, StrongHandlesKeepTargetsWeakHandlesOfCollectedObjectsReadNull)
{
    // 0xFFFFFFFF stands for no handle. The last check of this test shows that reading it gives
    // null.
    uint32_t weak = 0xFFFFFFFFu;
    uint32_t strongWeak = 0xFFFFFFFFu;
    uint32_t strong = 0xFFFFFFFFu;
    // The objects are only ever referenced from a thread that ends, so no stale stack word of this
    // thread can keep them alive; the ended thread's stack must no longer be scanned.
    std::thread([&] {
        AttachManagedThread();
        ManagedObject* dropped = AllocateManagedObject(&Counter::s_ManagedClass);
        ManagedObject* kept = AllocateManagedObject(&Counter::s_ManagedClass);
        static_cast<Counter*>(kept)->m_Count = 77;
        weak = NewManagedWeakGCHandle(dropped);
        // The kept object gets a weak handle as well as a strong one, so the test can tell a weak
        // handle whose object lives on from one whose object was collected.
        strongWeak = NewManagedWeakGCHandle(kept);
        strong = NewManagedGCHandle(kept);
        EXPECT_EQ(GetManagedGCHandleTarget(weak), dropped);
    }).join();
    // One collection may not be enough, so up to three are tried, ending as soon as the weak
    // handle reads null.
    for (int i = 0; i < 3 && GetManagedGCHandleTarget(weak) != nullptr; ++i)
        CollectManagedGarbage();
    EXPECT_EQ(GetManagedGCHandleTarget(weak), nullptr);
    ASSERT_NE(GetManagedGCHandleTarget(strong), nullptr);
    EXPECT_EQ(static_cast<Counter*>(GetManagedGCHandleTarget(strong))->m_Count, 77);
    EXPECT_EQ(GetManagedGCHandleTarget(strongWeak), GetManagedGCHandleTarget(strong));
    FreeManagedGCHandle(strong);
    FreeManagedGCHandle(weak);
    FreeManagedGCHandle(strongWeak);
    // The slot of a freed handle reads null although its object may still be in memory.
    EXPECT_EQ(GetManagedGCHandleTarget(strong), nullptr);
    EXPECT_EQ(GetManagedGCHandleTarget(0xFFFFFFFFu), nullptr);
}

TEST(ManagedRuntime, FinalizersRunOnTheFinalizerThread)
{
    // The counter belongs to the whole process and may already be above zero, so only its growth
    // is checked.
    int before = Finalizable::s_Finalized.load();
    // Eight objects are dropped by a thread that ends, so this thread's stack holds no pointer to
    // them. One finalized object is enough for the test.
    std::thread([] {
        AttachManagedThread();
        for (int i = 0; i < 8; ++i)
            AllocateManagedObject(&Finalizable::s_ManagedClass);
    }).join();
    for (int i = 0; i < 3 && Finalizable::s_Finalized.load() == before; ++i)
    {
        // Collecting only finds the dead objects; their finalizers run on another thread, so the
        // count is read after waiting for them.
        CollectManagedGarbage();
        WaitForPendingManagedFinalizers();
    }
    EXPECT_GT(Finalizable::s_Finalized.load(), before);

    // Without emptying the queue first, the count of 1 expected below could include that older
    // work.
    RunManagedMainThreadWork(); // work other finalizers queued during the collection
    int ran = 0;
    // The function is only queued here, with the address of the local as its data, so it has to
    // run before the local goes out of scope.
    QueueManagedMainThreadWork([](void* data) { ++*static_cast<int*>(data); }, &ran);
    EXPECT_EQ(RunManagedMainThreadWork(), 1);
    EXPECT_EQ(ran, 1);
}

namespace
{
    uint32_t s_NativeHolderHandle = 0xFFFFFFFFu;

    // A native block whose only reference is a native-pointer element of a live managed array,
    // as engine records are held by their managed handles; then the process ends.
    void HoldNativeMemoryFromAManagedObjectAndExit()
    {
        // The block is allocated on a thread that ends, so no stack keeps a pointer to it. The
        // strong handle keeps the array alive, and the array's one element is the only way to the
        // block.
        std::thread([] {
            AttachManagedThread();
            ManagedArray* holder = NewManagedArray(&ManagedCore::g_IntPtr, 1);
            holder->At<void*>(0) = std::malloc(48);
            s_NativeHolderHandle = NewManagedGCHandle(holder);
        }).join();
        // The leak check runs during exit and turns a leak into another exit code. Code 1 reports
        // that the handle was never made, so that a failed setup cannot pass as success.
        std::exit(s_NativeHolderHandle != 0xFFFFFFFFu ? 0 : 1);
    }
}

TEST(ManagedRuntimeDeathTest, NativeMemoryHeldByLiveManagedObjectsIsNoLeakAtExit)
{
#if !defined(ZELKO_ADDRESS_SANITIZER)
    GTEST_SKIP() << "only the leak check at exit can tell";
#endif
    // The threadsafe style starts the test program anew for the child. A plain fork would copy
    // only the calling thread and leave the runtime without its finalizer thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(HoldNativeMemoryFromAManagedObjectAndExit(), testing::ExitedWithCode(0), "");
}

// Collections stop every attached thread, also one that is busy when a collection starts and
// so takes the stop signal late, again and again.
TEST(ManagedRuntime, RepeatedCollectionsStopABusyAttachedThread)
{
    // Set by the thread once it has attached. The collections wait for it, as they would otherwise
    // run before there is a second thread to stop.
    std::atomic<bool> attached{false};
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        AttachManagedThread();
        attached.store(true);
        // Volatile keeps the compiler from removing the loop, which has no other effect.
        volatile uint64_t work = 0;
        while (!stop.load())
        {
            for (int i = 0; i < 20000; ++i)
                work = work + uint64_t(i);
            // A call that the runtime may take a pending signal in.
            std::this_thread::sleep_for(std::chrono::microseconds(1));
        }
    });
    while (!attached.load())
        std::this_thread::yield();
    for (int i = 0; i < 40; ++i)
    {
        // Each round allocates before it collects, so it also shows that the heap still works
        // after the thread was stopped and resumed.
        ASSERT_NE(AllocateManagedObject(&Counter::s_ManagedClass), nullptr);
        CollectManagedGarbage();
    }
    // Has to come before the join, since the thread loops until it sees this flag.
    stop.store(true);
    busy.join();
}

TEST(ManagedRuntime, StaticInitialiserRunsOnceAcrossRacingThreads)
{
    std::vector<std::thread> threads;
    // Each thread attaches before it touches the heap; the allocation is what may start the
    // class's static initialiser, so up to four threads can ask for it at once.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            AttachManagedThread();
            AllocateManagedObject(&Counter::s_ManagedClass);
        });
    for (std::thread& thread : threads)
        thread.join();
    // The count covers the whole process, so it must be 1 even when an earlier test has already
    // used the class.
    EXPECT_EQ(Counter::s_StaticInitRuns, 1);
}

TEST(ManagedRuntime, LivenessWalkReportsReachableObjectsOfTheFilterClass)
{
    Counter* a = static_cast<Counter*>(AllocateManagedObject(&Counter::s_ManagedClass));
    Counter* b = static_cast<Counter*>(AllocateManagedObject(&LoudCounter::s_ManagedClass));
    Counter* c = static_cast<Counter*>(AllocateManagedObject(&Counter::s_ManagedClass));
    ManagedArray* array = NewManagedArray(&ManagedCore::g_Object, 2);
    // The objects form a loop: a leads to b, b to the array, and the array to c and back to a. A
    // walk that did not mark what it had visited would not end, or would report a twice.
    a->m_Next = b;
    array->At<ManagedObject*>(0) = c;
    array->At<ManagedObject*>(1) = a; // cycle back
    // The field is declared as a Counter but holds an array, so the walk has to follow the
    // object's own class and not the field's type.
    b->m_Next = reinterpret_cast<Counter*>(array);
    Counter* fromStatics = static_cast<Counter*>(AllocateManagedObject(&Counter::s_ManagedClass));
    // Nothing reachable from a leads to this object; only the walk over static fields can find it.
    Counter::s_Root = fromStatics;

    std::vector<ManagedObject*> reported;
    int batches = 0;
    struct Sink { std::vector<ManagedObject*>* reported; int* batches; } sink{&reported, &batches};
    // The 2 is the batch size: the callback is called whenever two objects have been gathered. The
    // sink is passed by address and has to live until the walk has ended.
    ManagedLivenessState* state = BeginManagedLiveness(&Counter::s_ManagedClass, 2,
        [](ManagedObject** objects, int count, void* data) {
            Sink* s = static_cast<Sink*>(data);
            // The objects are copied out during the call, so the test does not rely on the batch
            // array afterwards.
            s->reported->insert(s->reported->end(), objects, objects + count);
            ++*s->batches;
        }, &sink, nullptr, nullptr);
    ManagedLivenessFromRoot(a, state);
    // Three objects match from this root, a, b and c, with b counted because its class derives
    // from the filter class. Two were reported as a full batch and the third is still held back.
    EXPECT_EQ(reported.size(), 2u) << "one full batch reported during the walk";
    ManagedLivenessFromStatics(state);
    EndManagedLiveness(state);
    // A static field keeps its object alive, so it is cleared to leave nothing behind for later
    // walks or collections.
    Counter::s_Root = nullptr;
    // Four objects in two batches: the one from the static field joins the one held back. The
    // total also shows that the array was walked through but not reported, and that nothing was
    // reported twice.
    EXPECT_EQ(reported.size(), 4u);
    EXPECT_EQ(batches, 2);
    for (ManagedObject* expected : {static_cast<ManagedObject*>(a), static_cast<ManagedObject*>(b),
                                    static_cast<ManagedObject*>(c), static_cast<ManagedObject*>(fromStatics)})
        EXPECT_NE(std::find(reported.begin(), reported.end(), expected), reported.end());
}
