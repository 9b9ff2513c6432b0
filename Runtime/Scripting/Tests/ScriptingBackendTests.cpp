/*
 * Runs the scripting layer against the test classes of the game assembly: strings, arrays,
 * objects, handles, threads, lookups by name and the registration of internal calls. Lookups are
 * compared with the static class records of those test classes, and LogCapture shows which calls
 * report a failure and which stay silent. Much of the state belongs to the process, such as the
 * assembly table, the class caches, the observers and the registered calls. Tests therefore put
 * back what they replace, add lasting registrations once, and reset their own counters at the
 * start.
 */
#include "Platform/ManagedRuntime/Tests/ManagedTestClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace
{
    const char* const kGameAssembly = "Assembly-CSharp.dll";
}

TEST(ScriptingBackend, DomainAndStringsAndArrays)
{
    ScriptingDomainPtr domain = GetScriptingDomain();
    ASSERT_NE(domain, nullptr);
    EXPECT_STREQ(domain->name, "KELTO Root Domain");
    EXPECT_STREQ(domain->configuration, "unused_application_configuration");
    EXPECT_STREQ(GetScriptingImageName(GetScriptingCorlibImage()), "mscorlib");

    EXPECT_TRUE(ScriptingStringToUtf8(nullptr).empty());
    for (size_t length : {size_t(0), size_t(1), size_t(499), size_t(500), size_t(2000)})
    {
        std::string text(length, 'a');
        // Overwrites two bytes in place, so the byte count stays the same while the character
        // count drops by one: 2000 bytes hold 1999 characters. A text of one byte has no room for
        // it.
        if (length > 1)
            text.replace(length / 2, 2, "\xC3\xA9"); // one two-byte character
        ScriptingStringPtr string = CreateScriptingStringWithLength(text.data(), text.size());
        EXPECT_EQ(ScriptingStringToUtf8(string).c_str(), text) << length;
        EXPECT_EQ(ScriptingStringRefToUtf8(&string).size(), text.size());
    }

    EXPECT_EQ(GetScriptingArrayLength(nullptr), 0);
    // The 8 is the size of an element in bytes and the 3 is the number of elements.
    ScriptingArrayPtr array = NewScriptingArray(GetCorlibClass("System", "Object"), 8, 3);
    ScriptingStringPtr element = CreateScriptingString("x");
    SetScriptingArrayObjectElement(array, 2, element);
    EXPECT_EQ(GetScriptingArrayLength(array), 3);
    EXPECT_EQ(*GetScriptingArrayObjectElementPtr(array, 2), element);
    // Elements start 32 bytes into the array object, so element 1 of size 8 lies at 32 + 8 = 40.
    EXPECT_EQ(GetScriptingArrayElementPtr(array, 1, 8), reinterpret_cast<char*>(array) + 40);
    // Goes from the array to its class, to the type of that class and back to the element class,
    // which must be the one the array was made with.
    EXPECT_EQ(GetScriptingElementClassFromType(GetScriptingTypeOfClass(GetScriptingObjectClass(array))),
              GetCorlibClass("System", "Object"));
}

TEST(ScriptingBackend, NewScriptingObjectZeroesWithoutConstructorAndDropsExceptions)
{
    ScriptingClassPtr counter = FindScriptingClass(kGameAssembly, "ZelkoTests", "Counter");
    ScriptingObjectPtr object = NewScriptingObject(counter);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(object), counter);
    // The constructor is a separate step, taken further down, so the zero has to come from the
    // allocation itself.
    EXPECT_EQ(static_cast<ZelkoTests::Counter*>(object)->m_Count, 0);
    ScriptingClassPtr unconstructible = FindScriptingClass(kGameAssembly, "ZelkoTests", "Unconstructible");
    // The failure of the static initialiser shows only as a null result; no exception reaches the
    // caller.
    EXPECT_EQ(NewScriptingObject(unconstructible), nullptr);
    EXPECT_EQ(NewScriptingObject(unconstructible), nullptr) << "a failed static initialiser keeps failing";
    // An interface has no instances, and asking for one gives null as well.
    EXPECT_EQ(NewScriptingObject(GetCorlibClass("System.Collections", "IEnumerator")), nullptr);
    // Starts as a non-null marker that is never dereferenced, so the null found afterwards proves
    // that the call writes its result even when nothing was thrown.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(1);
    RunScriptingDefaultConstructor(object, &exception);
    EXPECT_EQ(exception, nullptr) << "System.Object's .ctor runs";
}

TEST(ScriptingBackend, GCHandleRecords)
{
    ScriptingGCHandle none;
    // A null target takes no handle: the record stays at -1 with no weakness, although a strong
    // handle was asked for.
    none.Acquire(nullptr, kGCHandleStrong);
    EXPECT_EQ(none.GetHandle(), -1);
    EXPECT_EQ(none.Resolve(), nullptr);
    none.Release(); // frees nothing
    EXPECT_EQ(none.GetWeakness(), kGCHandleNone);

    // The collector scans conservatively: a stale copy of one address anywhere may keep that one
    // object alive, so the weak side is shown on many objects of which some must go.
    constexpr int kWeakCount = 32;
    ScriptingGCHandle strong;
    ScriptingGCHandle weaks[kWeakCount];
    // The objects are made on a thread of their own, so that stale addresses left on its stack are
    // gone with it before the collector runs. The join makes sure of that, and also that the
    // records are complete before they are read here.
    std::thread([&] {
        // The new thread has to be attached before it allocates managed objects.
        ScopedThreadAttach attach(GetScriptingDomain());
        ScriptingClassPtr counter = FindScriptingClass(kGameAssembly, "ZelkoTests", "Counter");
        strong.AcquireStrong(NewScriptingObject(counter));
        for (ScriptingGCHandle& weak : weaks)
        {
            weak.AcquireWeak(NewScriptingObject(counter));
            EXPECT_NE(weak.Resolve(), nullptr);
        }
    }).join();
    ScriptingObjectPtr kept = strong.Resolve();
    ASSERT_NE(kept, nullptr);
    const int64_t handle = strong.GetHandle();
    auto collected = [&] {
        int count = 0;
        for (ScriptingGCHandle& weak : weaks)
            count += weak.Resolve() == nullptr ? 1 : 0;
        return count;
    };
    // Collects at most three times and stops early once 16 of the 32 targets are gone. The check
    // below asks for only one, because how many survive a conservative scan is not fixed.
    for (int i = 0; i < 3 && collected() < kWeakCount / 2; ++i)
        CollectScriptingGarbage();
    EXPECT_GT(collected(), 0) << "weak records whose targets were collected resolve to null";
    // The number is held in 64 bits so that -1 cannot be confused with a 32-bit handle, hence the
    // cast. This lookup asks the handle itself and not the record, so it has to come before the
    // handle is freed.
    EXPECT_EQ(ScriptingGCHandle::ResolveTarget(static_cast<uint32_t>(handle)), kept);
    strong.FreeHandleOnly();
    EXPECT_EQ(strong.GetHandle(), handle) << "the record is left as it was";
    // Only the address is compared; the object is not read, since after the free nothing here
    // promises that it is still alive.
    EXPECT_EQ(strong.Resolve(), kept) << "a strong record answers from its cache";
    weaks[0].Release();
    EXPECT_EQ(weaks[0].GetHandle(), -1);
    // The first record was released just above and is released again here. Its handle is -1 by
    // then, so the second release has nothing to free.
    for (ScriptingGCHandle& weak : weaks)
        weak.Release();
}

TEST(ScriptingBackend, ScopedThreadAttachAttachesWorkersOnly)
{
    ScriptingObjectPtr mainThread = GetCurrentScriptingThread();
    ASSERT_NE(mainThread, nullptr);
    {
        // The main thread is attached already, so the end of this scope must not detach it; the
        // check that follows would then find another thread object or none.
        ScopedThreadAttach attach(GetScriptingDomain());
    }
    EXPECT_EQ(GetCurrentScriptingThread(), mainThread);
    std::thread([] {
        EXPECT_EQ(GetCurrentScriptingThread(), nullptr);
        ScopedThreadAttach attach(GetScriptingDomain());
        ScriptingObjectPtr thread = GetCurrentScriptingThread();
        EXPECT_NE(thread, nullptr);
        // A nested attach finds the thread attached and keeps the same thread object, as does the
        // plain attach call below.
        ScopedThreadAttach again(GetScriptingDomain());
        EXPECT_EQ(GetCurrentScriptingThread(), thread);
        EXPECT_EQ(AttachScriptingThread(GetScriptingDomain()), thread);
    }).join();
}

TEST(ScriptingClassLookup, ClassesByNameExactNestedAndMissing)
{
    // Capturing starts before the table is built, so the class-library lookup inside it is covered
    // by the check for an empty log too.
    LogCapture log;
    struct Case { const char* assembly; const char* namespaze; const char* name; ScriptingClassPtr expected; };
    // A slash steps into a nested class, and a missing step ends the search even if the last name
    // exists elsewhere. Names are compared with their case, and an empty namespace does not mean
    // any namespace.
    const Case cases[] = {
        {kGameAssembly, "ZelkoTests", "Counter", &ZelkoTests::Counter::s_ManagedClass},
        {kGameAssembly, "ZelkoTests", "Counter/Inner", &ZelkoTests::Counter::Inner::s_ManagedClass},
        {kGameAssembly, "ZelkoTests", "Counter/Inner/Deepest", &ZelkoTests::Counter::Inner::Deepest::s_ManagedClass},
        {kGameAssembly, "ZelkoTests", "Counter/Nope/Deepest", nullptr},
        {kGameAssembly, "ZelkoTests", "counter", nullptr},
        {kGameAssembly, "", "Counter", nullptr},
        {"mscorlib.dll", "System", "String", GetCorlibClass("System", "String")},
        {"Missing.dll", "System", "String", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindScriptingClass(c.assembly, c.namespaze, c.name), c.expected) << c.name;
    EXPECT_TRUE(log.Entries().empty());

    EXPECT_EQ(GetScriptingClassOrLog(kGameAssembly, "ZelkoTests", "Missing/Inner"), nullptr);
    EXPECT_EQ(GetScriptingMethodOrLog(kGameAssembly, "ZelkoTests", "Counter", "Fly"), nullptr);
    EXPECT_EQ(GetCorlibClass("System", "Nothing"), nullptr);
    EXPECT_EQ(GetCorlibMethod("System", "String", "Nothing"), nullptr);
    // Each of the four failed lookups logs once, in call order. The assertion must stop the test
    // on a lower count, since the entries are indexed below.
    ASSERT_EQ(log.Entries().size(), 4u);
    EXPECT_EQ(log.Entries()[0].message, "Unable to find type [Assembly-CSharp.dll]ZelkoTests.Missing/Inner");
    EXPECT_EQ(log.Entries()[1].message, "Unable to find method Fly in [Assembly-CSharp.dll]ZelkoTests.Counter");
    EXPECT_EQ(log.Entries()[2].message, "Unable to find corlib type System.Nothing");
    EXPECT_EQ(log.Entries()[3].message, "Unable to find method Nothing in corlib System.String");
    EXPECT_EQ(log.Entries()[0].file, "");
    EXPECT_TRUE(log.Entries()[0].mode & kError);
}

TEST(ScriptingClassLookup, AssemblyTableCatchAllSearchesEngineAssembliesOnly)
{
    // The table is three parallel lists, so each row needs one push to every list. The rows are an
    // assembly without an image, the engine library under a path, the game assembly with type 2,
    // and an upper-case class-library name that points at the game image.
    ScriptingAssemblyTable table;
    table.names.push_back(core::string("Assembly-Empty.dll"));
    table.images.push_back(nullptr);
    table.types.push_back(0);
    table.names.push_back(core::string("Managed/ZelkoEngine.dll"));
    table.images.push_back(GetScriptingAssemblyImage(OpenScriptingAssembly("ZelkoEngine.dll")));
    table.types.push_back(0);
    table.names.push_back(core::string("Assembly-CSharp.dll"));
    table.images.push_back(GetScriptingAssemblyImage(OpenScriptingAssembly(kGameAssembly)));
    table.types.push_back(2);
    table.names.push_back(core::string("MSCORLIB.DLL"));
    table.images.push_back(GetScriptingAssemblyImage(OpenScriptingAssembly(kGameAssembly)));
    table.types.push_back(0);
    // Kept so that the engine's own table can be put back at the end.
    const ScriptingAssemblyTable* engineTable = GetScriptingAssemblyTable();
    SetScriptingAssemblyTable(&table);
    EXPECT_EQ(FindScriptingClassInAssembly("Assembly-Empty.dll", "ZelkoTests", "Counter"), &ZelkoTests::Counter::s_ManagedClass)
        << "found in a later assembly whose type has bit 1 or 2";
    // The class does exist in the second row, as the next check shows, but that row has type 0 and
    // is passed over when another assembly is asked for.
    EXPECT_EQ(FindScriptingClassInAssembly("Assembly-Empty.dll", "ZelkoEngine", "StackTraceUtility"), nullptr)
        << "not in one whose type has neither";
    EXPECT_EQ(FindScriptingClassInAssembly("ZelkoEngine.dll", "ZelkoEngine", "StackTraceUtility"),
              &ZelkoTests::StackTraceUtility::s_ManagedClass) << "the last path component is a key too";
    // Counter lives in the game image, so finding it proves that the row's image was searched and
    // not the real class library.
    EXPECT_EQ(FindScriptingClassInAssembly("MSCORLIB.DLL", "ZelkoTests", "Counter"), &ZelkoTests::Counter::s_ManagedClass)
        << "only the exact name means the class library";
    // A name without a row ends the search at once, although the game assembly row would have had
    // the class.
    EXPECT_EQ(FindScriptingClassInAssembly("Unlisted.dll", "ZelkoTests", "Counter"), nullptr);
    // Later lookups need the engine's table, and the local one is destroyed on return. The checks
    // above do not leave the function when they fail, so this line is still reached.
    SetScriptingAssemblyTable(engineTable);
}

TEST(ScriptingClassLookup, MethodSearchRules)
{
    ScriptingClassPtr counter = &ZelkoTests::Counter::s_ManagedClass;
    ScriptingClassPtr loud = &ZelkoTests::LoudCounter::s_ManagedClass;
    ScriptingTypePtr intType = GetScriptingTypeOfClass(GetCorlibClass("System", "Int32"));
    ScriptingTypePtr floatType = GetScriptingTypeOfClass(GetCorlibClass("System", "Single"));

    // The arguments after the name are the parameter count, the search flags and the expected
    // parameter types. A count of -1 accepts any number, and a null type list skips the type
    // comparison.
    EXPECT_EQ(GetScriptingMethodParamCount(FindScriptingMethod(counter, "Speak", 1, 0, &intType)), 1);
    EXPECT_EQ(FindScriptingMethod(counter, "Speak", 1, 0, &floatType), nullptr) << "another parameter type is skipped";
    // The method found is the one of Counter that takes an Int32, so a match from a base class
    // says nothing about its parameter types.
    EXPECT_NE(FindScriptingMethod(loud, "Speak", 1, 0, &floatType), nullptr) << "in base classes the types are not compared";
    // Both classes have a Speak without parameters; the search starts at the given class, so the
    // nearest one wins.
    EXPECT_EQ(GetScriptingMethodClass(FindScriptingMethodByName(loud, "Speak", 0)), loud);
    EXPECT_EQ(FindScriptingMethod(loud, "Add", -1, kScriptingMethodDontSearchBases, nullptr), nullptr);
    EXPECT_EQ(FindScriptingMethod(counter, "Sum", -1, kScriptingMethodInstanceOnly, nullptr), nullptr);
    EXPECT_NE(FindScriptingMethod(counter, "Sum", -1, kScriptingMethodStaticOnly, nullptr), nullptr);
    // Add takes one parameter, so this flag rules it out.
    EXPECT_EQ(FindScriptingMethod(counter, "Add", -1, kScriptingMethodNoParameters, nullptr), nullptr);
    EXPECT_EQ(FindScriptingMethodByName(counter, "Generic", -1), nullptr) << "open generic methods are never returned";
    EXPECT_EQ(FindScriptingMethodInHierarchy(loud, "Add", kScriptingMethodDontSearchBases), nullptr);
    EXPECT_EQ(GetScriptingMethodClass(FindScriptingMethodInHierarchy(loud, "Add", 0)), counter);
    EXPECT_EQ(FindScriptingMethodBelow("Add", loud, counter), nullptr) << "the stop class is not searched";
    // With null as the stop class the walk covers the base classes too and reaches Counter.
    EXPECT_NE(FindScriptingMethodBelow("Add", loud, nullptr), nullptr);
    EXPECT_EQ(GetScriptingClassMethod(nullptr, "Add"), nullptr);
    // A class that is not generic comes back unchanged.
    EXPECT_EQ(SkipGenericDefinitions(loud, nullptr), loud);

    ScriptingObjectPtr loudObject = NewScriptingObject(loud);
    // Starts from the base method and answers with the override that the object's own class would
    // run.
    EXPECT_EQ(GetScriptingVirtualMethod(loudObject, FindScriptingMethodByName(counter, "Speak", 0)),
              FindScriptingMethodByName(loud, "Speak", 0));
    EXPECT_TRUE(ScriptingClassHasAttribute(counter, &ZelkoTests::TestAttribute::s_ManagedClass));
    EXPECT_TRUE(ScriptingMethodHasAttribute(FindScriptingMethodByName(counter, "Describe", -1), &ZelkoTests::TestAttribute::s_ManagedClass));
    // The offset is counted from the start of the object, so the 16 bytes of its header are
    // included.
    EXPECT_EQ(GetScriptingFieldOffset(FindScriptingFieldByName(loud, "m_Count")), 16);
    // Parameters are counted from 0, so 6 is the seventh. The returned text belongs to the caller
    // and goes back through FreeScriptingMemory.
    char* name = GetScriptingTypeName(GetScriptingMethodParamType(FindScriptingMethodByName(counter, "Describe", -1), 6));
    EXPECT_STREQ(name, "System.Int32[]");
    FreeScriptingMemory(name);
    // Index 1 is one past the single parameter of Add and gives null.
    EXPECT_EQ(GetScriptingMethodParamType(FindScriptingMethodByName(counter, "Add", -1), 1), nullptr);
}

TEST(ScriptingClassLookup, CommonClassesAndCacheCallbacks)
{
    // The registrations last for the process: the counts start over in each run of the test.
    static int fills = 0;
    static int clears = 0;
    static int lookups = 0;
    fills = clears = lookups = 0;
    // A lambda without captures converts to a plain function pointer and can still reach the
    // static counters, which is why those are static.
    auto fill = [] { ++fills; };
    auto clear = [] { ++clears; };
    RegisterScriptingClassCacheCallbacks(fill, clear);
    RegisterScriptingClassCacheCallbacks(fill, clear);
    // The initialiser of a local static runs once in the process, so a repeated run of the test
    // adds no second proxy and one set-up still makes one lookup.
    static const bool s_ProxyRegistered = [] {
        RegisterScriptingClassProxy("::Scripting::ZelkoTests::CounterProxy", [] { ++lookups; }, nullptr);
        return true;
    }();
    (void)s_ProxyRegistered;

    LogCapture log;
    CommonScriptingClasses record;
    // Fills the record and runs the registered fill functions and proxy lookups, once each.
    SetUpScriptingClasses(record, GetScriptingCorlibImage());
    EXPECT_EQ(fills, 1) << "registering the same fill function twice keeps one entry";
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(record.stringClass, GetCorlibClass("System", "String"));
    EXPECT_EQ(record.singleArrayClass, GetScriptingArrayClass(record.singleClass, 1));
    EXPECT_NE(record.moveNextMethod, nullptr);
    EXPECT_NE(record.disposeMethod, nullptr);
    EXPECT_EQ(record.hashtableClass, nullptr) << "class-library classes not present stay null and are logged";
    EXPECT_FALSE(log.Entries().empty());
    // Runs the clear functions and sets the record's classes back to null.
    CleanUpScriptingClasses(record);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(record.stringClass, nullptr);

    // The clean-up emptied the engine's own caches too: they are filled again for the next test.
    CommonScriptingClasses refilled;
    // This raises the counters again, which is harmless only because they have been checked by
    // now.
    SetUpScriptingClasses(refilled, GetScriptingCorlibImage());
    EXPECT_NE(GetCoreScriptingClassesIfBuilt(), nullptr);
}

namespace
{
    // Observers stay for the process and hear every later registration: they record only while
    // the test listens.
    bool s_Listening = false;
    std::vector<std::string> s_Observed;
    // The digit in front tells the two observers apart, so one list shows both the calls and their
    // order.
    void FirstObserver(const char* name, const void*)
    {
        if (s_Listening)
            s_Observed.push_back(std::string("1:") + name);
    }
    void SecondObserver(const char* name, const void*)
    {
        if (s_Listening)
            s_Observed.push_back(std::string("2:") + name);
    }
    int32_t One() { return 1; }
    int32_t Two() { return 2; }
}

TEST(InternalCallRegistration, ObserversHearEveryPairAndTheLastRegistrationWins)
{
    // Observers cannot be counted on to go away, so they are added once in the process even if the
    // test is repeated.
    static const bool s_ObserversAdded = [] {
        AddInternalCallObserver(&FirstObserver);
        AddInternalCallObserver(&SecondObserver);
        return true;
    }();
    (void)s_ObserversAdded;
    s_Observed.clear();
    s_Listening = true;
    RegisterInternalCall("ZelkoTests.Native::Number", &One);
    RegisterInternalCall("ZelkoTests.Native::Number", &Two);
    s_Listening = false;
    // Ordered by registration first and by observer second. The second registration of the name is
    // reported like the first, although it replaces it.
    const std::vector<std::string> expected = {"1:ZelkoTests.Native::Number", "2:ZelkoTests.Native::Number",
                                               "1:ZelkoTests.Native::Number", "2:ZelkoTests.Native::Number"};
    EXPECT_EQ(s_Observed, expected);

    static ManagedInternalCall<int32_t()> number("ZelkoTests.Native::Number()");
    EXPECT_EQ(number(), 2) << "the managed name with its argument list finds the bare registration";
    // The bare name matches here as well, but the registered function takes no argument and this
    // slot passes one, so the call throws instead of running with a wrong signature.
    static ManagedInternalCall<int32_t(int32_t)> wrong("ZelkoTests.Native::Number(System.Int32)");
    LogCapture log;
    EXPECT_THROW(wrong(1), ManagedExceptionThrow) << "a typed registration refuses a slot of another signature";
}

namespace
{
    // The macro finds these functions by name, as class, underscore and method, so they have to be
    // defined before it is used.
    int32_t MacroProbe_Answer() { return 41; }
    int32_t MacroProbe_Twice(int32_t value) { return value * 2; }
    float DeepProbe_Half(float value) { return value * 0.5f; }
}
// Defines Register_MacroProbe_Answer, which registers MacroProbe_Answer under the name
// ZelkoTests.MacroProbe::Answer. The dots of a nested namespace are kept as written.
ZELKO_REGISTER_INTERNAL_CALL("ZelkoTests", MacroProbe, Answer)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoTests", MacroProbe, Twice)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoTests.Nested.Deeper", DeepProbe, Half)

TEST(InternalCallRegistration, TheRegistrationMacroNamesNamespaceClassAndMethodWithTheTypedFunction)
{
    Register_MacroProbe_Answer();
    Register_MacroProbe_Twice();
    Register_DeepProbe_Half();
    struct Case
    {
        const char* fullName;
        const void* function;
        uint64_t fingerprint;
    };
    // The argument lists appear only in the names asked for, not in the macro lines. Each
    // fingerprint is computed from the function pointer type and has to equal the one stored at
    // registration.
    const Case cases[] = {
        {"ZelkoTests.MacroProbe::Answer()", reinterpret_cast<const void*>(&MacroProbe_Answer), InternalCallSignatureFingerprint<int32_t (*)()>()},
        {"ZelkoTests.MacroProbe::Twice(System.Int32)", reinterpret_cast<const void*>(&MacroProbe_Twice),
         InternalCallSignatureFingerprint<int32_t (*)(int32_t)>()},
        {"ZelkoTests.Nested.Deeper.DeepProbe::Half(System.Single)", reinterpret_cast<const void*>(&DeepProbe_Half),
         InternalCallSignatureFingerprint<float (*)(float)>()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveManagedInternalCall(c.fullName, c.fingerprint), c.function) << c.fullName;

    LogCapture log;
    // The same name resolved in the loop above; only the fingerprint differs.
    EXPECT_EQ(ResolveManagedInternalCall("ZelkoTests.MacroProbe::Answer()", InternalCallSignatureFingerprint<float (*)(float)>()), nullptr)
        << "the macro registers with the function's signature, so a slot of another one is refused";
    EXPECT_EQ(ResolveManagedInternalCall("ZelkoTests.MacroProbe.Answer()", 0), nullptr) << "the class and method are joined by ::";
}
