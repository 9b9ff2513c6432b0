// The class library's delegates, monitors, strings, formatting, collections and reflection.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Misc/Tests/Support/ThreadWaits.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace LibraryTests
{
    // Gives the delegate tests targets whose effects can be told apart: with an argument of 1, Add
    // raises m_Total by 1 and Twice by 2, while AddStatic touches a separate total.
    struct Counter : ManagedObject
    {
        // The tests call no constructor and still count from zero, so they depend on
        // AllocateManagedObject returning cleared fields.
        int32_t m_Total;
        void Add(int32_t value) { m_Total += value; }
        void Twice(int32_t value) { m_Total += 2 * value; }
        // The float parameter is the point of this method: it must not bind to IntAction, whose
        // Invoke passes an int32_t.
        void AddFloat(float value) { m_Total += int32_t(value); }
        // Takes nothing and returns a value, so its signature differs from IntAction's in both
        // parameters and result.
        int32_t Get() { return m_Total; }
        // Shared by the whole process and not cleared by allocating a Counter, so a test that
        // reads it must set it to 0 first.
        static int32_t s_StaticTotal;
        static void AddStatic(int32_t value) { s_StaticTotal += value; }
        ZELKO_MANAGED_CLASS();
    };
    int32_t Counter::s_StaticTotal = 0;

    // A delegate taking one int32_t and returning nothing. Binding a method whose signature does
    // not fit this Invoke raises ArgumentException.
    struct IntAction : System::MulticastDelegate
    {
        // Hands the whole delegate over, so one call here runs each of the delegates combined into
        // it, in order.
        void Invoke(int32_t value) { System::InvokeManagedDelegate<void>(this, value); }
        ZELKO_MANAGED_CLASS();
    };

    // A string-to-int dictionary. The C++ template arguments and the key and value classes named
    // in its registration below describe the same pair and must be changed together.
    struct TextToInt : ManagedDictionary<ManagedString*, int32_t>
    {
        ZELKO_MANAGED_CLASS();
    };

    // Keys equal by their value, and keys equal only to themselves.
    struct GridKey : ManagedObject
    {
        int32_t m_X;
        int32_t m_Y;
        // The null and class checks come before the casts, since a dictionary with object keys may
        // pass in a key of another class. The class must be exactly the same: a derived class's
        // key would not be equal.
        bool Equals(ManagedObject* other)
        {
            return other != nullptr && other->klass == klass && static_cast<GridKey*>(other)->m_X == m_X &&
                   static_cast<GridKey*>(other)->m_Y == m_Y;
        }
        // Uses the same two fields as Equals, so equal keys have equal hashes, which a hash lookup
        // needs: (3, -3) gives 3 * 31 - 3 = 90. Unequal keys may collide, as (0, 31) and (1, 0)
        // both give 31, and Equals then decides.
        int32_t GetHashCode() { return m_X * 31 + m_Y; }
        ZELKO_MANAGED_CLASS();
    };
    // Overrides neither Equals nor GetHashCode, so two keys with the same m_X stay different keys.
    struct PlainKey : ManagedObject
    {
        int32_t m_X;
        ZELKO_MANAGED_CLASS();
    };
    // Keys are plain objects, which lets one dictionary hold GridKey, PlainKey and string keys
    // side by side.
    struct ObjectToInt : ManagedDictionary<ManagedObject*, int32_t>
    {
        ZELKO_MANAGED_CLASS();
    };

    // A base with a private method, a derived class with a method of the same name.
    struct Shape : ManagedObject
    {
        // Registered as private and taking exactly an int, so it would be the closer match if a
        // lookup on Circle considered a base class's private methods.
        void Scale(int32_t) {}
        void Ctor() {}
        ZELKO_MANAGED_CLASS();
    };
    struct Circle : Shape
    {
        // Takes an object, which an int argument can become by boxing. The reflection test looks
        // this method up with an int parameter type.
        void Scale(ManagedObject*) {}
        // Takes a string, to which an int does not convert, so a lookup by name with an int must
        // find nothing.
        void Name(ManagedString*) {}
        // Registered below as ".ctor", so reflection knows it as a constructor taking one int. The
        // C++ name plays no part in that lookup.
        void CtorWithRadius(int32_t radius) { m_Radius = radius; }
        int32_t m_Radius;
        ZELKO_MANAGED_CLASS();
    };
}

// The registered strings are what lookups by name use: Action finds "Add" on this record, and
// Type.GetType finds "LibraryTests.Circle" on Circle's. Renaming a member or class here means
// changing the tests' strings too.
ZELKO_BEGIN_MANAGED_CLASS(LibraryTests::Counter, "Assembly-CSharp.dll", "LibraryTests", "Counter", ManagedObject)
    ZELKO_FIELD(m_Total, kManagedFieldPublic)
    ZELKO_METHOD(Add, kManagedMethodPublic)
    ZELKO_METHOD(Twice, kManagedMethodPublic)
    ZELKO_METHOD(AddFloat, kManagedMethodPublic)
    ZELKO_METHOD(Get, kManagedMethodPublic)
    ZELKO_METHOD(AddStatic, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LibraryTests::IntAction, "Assembly-CSharp.dll", "LibraryTests", "IntAction", System::MulticastDelegate)
    ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LibraryTests::TextToInt, "mscorlib.dll", "System.Collections.Generic", "Dictionary`2", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_DICTIONARY_MEMBERS(&ManagedCore::g_String, &ManagedCore::g_Int32)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LibraryTests::GridKey, "Assembly-CSharp.dll", "LibraryTests", "GridKey", ManagedObject)
    ZELKO_FIELD(m_X, kManagedFieldPublic)
    ZELKO_FIELD(m_Y, kManagedFieldPublic)
    ZELKO_VIRTUAL_METHOD(Equals, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(GetHashCode, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LibraryTests::PlainKey, "Assembly-CSharp.dll", "LibraryTests", "PlainKey", ManagedObject)
    ZELKO_FIELD(m_X, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LibraryTests::ObjectToInt, "mscorlib.dll", "System.Collections.Generic", "Dictionary`2", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_DICTIONARY_MEMBERS(&ManagedCore::g_Object, &ManagedCore::g_Int32)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LibraryTests::Shape, "Assembly-CSharp.dll", "LibraryTests", "Shape", ManagedObject)
    ZELKO_METHOD(Scale, kManagedMethodPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LibraryTests::Circle, "Assembly-CSharp.dll", "LibraryTests", "Circle", LibraryTests::Shape)
    ZELKO_FIELD(m_Radius, kManagedFieldPublic)
    ZELKO_METHOD(Scale, kManagedMethodPublic)
    ZELKO_METHOD(Name, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(&Self::CtorWithRadius, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

namespace
{
    using namespace LibraryTests;

    // The length comes from strlen, so the text ends at its first zero byte and must not be null.
    // Tests that need a null string pass nullptr straight to the operation instead.
    ManagedString* Text(const char* utf8) { return NewManagedString(utf8, std::strlen(utf8)); }

    // The value is passed on only by address, so T must be the type klass describes: int32_t with
    // g_Int32, float with g_Single. The compiler cannot check the pair.
    template<class T> ManagedObject* Box(ManagedClass* klass, T value) { return BoxManagedValue(klass, &value); }

    // What the call raised, as "<class>: <message>", or "returned".
    template<class Call> std::string Raised(Call call)
    {
        // Only managed exceptions are turned into text. Another C++ exception leaves this function
        // and fails the test.
        try
        {
            call();
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            // The class name comes first and without its namespace, so a test can check the kind
            // alone with rfind(name, 0) == 0. That searches at position 0 only and therefore means
            // "starts with".
            return std::string(thrown.GetException()->klass->name) + ": " + GetManagedExceptionMessage(thrown.GetException());
        }
        // Has no colon, so it cannot be mistaken for the text of a raised exception.
        return "returned";
    }

    // The method is looked up on Counter whatever the target is, which lets a null target bind the
    // static AddStatic. Tests call this repeatedly for the same method to get delegates that must
    // be equal by target and method.
    IntAction* Action(ManagedObject* target, const char* method)
    {
        return static_cast<IntAction*>(System::CreateManagedDelegateByName(&IntAction::s_ManagedClass, target, &Counter::s_ManagedClass, method));
    }

    // Copies the arguments into the object array that composite formatting takes. A nullptr
    // argument stays a null element, which formats as no text.
    std::string Format(const char* format, std::vector<ManagedObject*> arguments)
    {
        ManagedArray* array = NewManagedArray(&ManagedCore::g_Object, int32_t(arguments.size()));
        for (size_t i = 0; i < arguments.size(); ++i)
            array->At<ManagedObject*>(int32_t(i)) = arguments[i];
        return ManagedStringToUtf8(System::StringOperations::Format(Text(format), array));
    }
}

TEST(ManagedDelegates, CombineRemoveAndInvokeInTheOrderOfCombination)
{
    auto* counter = static_cast<Counter*>(AllocateManagedObject(&Counter::s_ManagedClass));
    IntAction* add = Action(counter, "Add");
    IntAction* twice = Action(counter, "Twice");
    Counter::s_StaticTotal = 0;
    // Combining returns the combined delegate, so the result has to be kept. The list is now Add,
    // Twice, AddStatic, and the next line puts a second Add at its end.
    auto* all = System::CombineManagedDelegates(System::CombineManagedDelegates(add, twice), Action(nullptr, "AddStatic"));
    all = System::CombineManagedDelegates(all, Action(counter, "Add"));
    // An assertion that stops the test, because what follows relies on there being four entries.
    ASSERT_EQ(System::GetManagedDelegateCount(all), 4);
    static_cast<IntAction*>(all)->Invoke(1);
    // Add, Twice and Add again with 1 give 1 + 2 + 1 = 4. The static method's 1 goes to the other
    // total.
    EXPECT_EQ(counter->m_Total, 4);
    EXPECT_EQ(Counter::s_StaticTotal, 1);

    // Removing drops the last occurrence of the same target and method.
    auto* fewer = System::RemoveManagedDelegate(all, Action(counter, "Add"));
    // Leaves Add, Twice, AddStatic. Had the first Add been dropped instead, index 0 would be Twice
    // and index 2 would be the Add bound to counter, which the next two checks would show.
    ASSERT_EQ(System::GetManagedDelegateCount(fewer), 3);
    EXPECT_EQ(System::GetManagedDelegateAt(fewer, 0)->GetMethod(), add->GetMethod());
    EXPECT_EQ(System::GetManagedDelegateAt(fewer, 2)->m_Target, nullptr);
    // Removing the last remaining entry gives null, not an empty delegate. The argument is a
    // separately made delegate, so the match is by target and method.
    EXPECT_EQ(System::RemoveManagedDelegate(twice, Action(counter, "Twice")), nullptr);
    EXPECT_EQ(System::RemoveManagedDelegate(add, twice), add) << "nothing to remove";
    EXPECT_TRUE(System::ManagedDelegatesEqual(add, Action(counter, "Add")));
    EXPECT_FALSE(System::ManagedDelegatesEqual(add, twice));
    // A null delegate raises a managed exception that the caller can catch.
    EXPECT_EQ(Raised([] { System::InvokeManagedDelegate<void>(nullptr, 1); }).rfind("NullReferenceException", 0), 0u);

    // Found by name and bound through its method record, so the refusal below comes from comparing
    // signatures and not from a failed lookup.
    const ManagedMethod* addFloat = FindManagedMethod(&Counter::s_ManagedClass, "AddFloat");
    EXPECT_EQ(Raised([&] { System::CreateManagedDelegate(&IntAction::s_ManagedClass, counter, addFloat); }).rfind("ArgumentException", 0), 0u)
        << "a float parameter for an int delegate";
    EXPECT_EQ(Raised([&] { System::CreateManagedDelegate(&IntAction::s_ManagedClass, counter, FindManagedMethod(&Counter::s_ManagedClass, "Get")); })
                  .rfind("ArgumentException", 0), 0u);
}

TEST(ManagedMonitor, IsReentrantAndRefusesExitsOfLocksNotHeld)
{
    ManagedObject* gate = AllocateManagedObject(&Counter::s_ManagedClass);
    using System::Threading::Monitor;
    // Exit without a matching Enter raises. This must run before the first Enter below, while the
    // thread holds nothing.
    EXPECT_EQ(Raised([&] { Monitor::Exit(gate); }).rfind("SynchronizationLockException", 0), 0u);
    // Two entries by one thread: the second does not block, and the lock is free only after two
    // exits.
    Monitor::Enter(gate);
    Monitor::Enter(gate);
    EXPECT_TRUE(Monitor::IsEntered(gate));
    // Stays 0 until the other thread has published its kernel ID, so the wait below can tell which
    // thread to watch.
    std::atomic<pid_t> waiter{0};
    std::atomic<bool> entered{false};
    std::thread other([&] {
        // Comes first in the new thread, before it uses a managed object.
        AttachManagedThread();
        // Published before Enter, since the thread may block there and could not report its ID
        // afterwards.
        waiter = CurrentKernelThreadID();
        Monitor::Enter(gate);
        entered = true;
        Monitor::Exit(gate);
    });
    // The first of two exits. The count goes from two to one, so this thread still owns the lock
    // while the other one waits.
    Monitor::Exit(gate);
    EXPECT_TRUE(WaitUntilThreadSleeps(waiter, [&] { return entered.load(); })) << "one exit of two keeps the lock";
    // The last exit lets the other thread in. It has to come before join, which would otherwise
    // wait for a thread that is itself waiting for this lock.
    Monitor::Exit(gate);
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_FALSE(Monitor::IsEntered(gate));

    ManagedObject* field = nullptr;
    ManagedObject* value = AllocateManagedObject(&Counter::s_ManagedClass);
    // The arguments are location, new value, comparand. The old value is returned whether or not
    // the store happens, and it is null both here and in the next exchange, so the field itself
    // must be checked as well.
    EXPECT_EQ(System::Threading::Interlocked::CompareExchange(&field, value, gate), nullptr);
    EXPECT_EQ(field, nullptr) << "not stored when the comparand differs";
    EXPECT_EQ(System::Threading::Interlocked::CompareExchange(&field, value, nullptr), nullptr);
    EXPECT_EQ(field, value);
}

TEST(ManagedFormatting, CompositeFormatsInTheInvariantCulture)
{
    ManagedClass* i32 = &ManagedCore::g_Int32;
    ManagedClass* f32 = &ManagedCore::g_Single;
    ManagedClass* f64 = &ManagedCore::g_Double;
    struct Case
    {
        const char* format;
        std::vector<ManagedObject*> arguments;
        const char* expected;
    };
    // Some results follow from how numbers are stored. -1 with x8 shows its 32 bits, ffffffff. The
    // float 16777217 is 2^24 + 1, which a float cannot hold, so it is 16777216. The double 2.675
    // lies slightly below that value and gives 2.67. -0.04 rounds to zero and loses its sign.
    // Plain {0} writes 0.1 + 0.2 as 0.3, while R adds the digits needed to read back the same
    // double.
    const Case cases[] = {
        {"{0} and {1}", {Box<int32_t>(i32, -42), Text("text")}, "-42 and text"},
        {"[{0,5}|{0,-5}]", {Box<int32_t>(i32, 7)}, "[    7|7    ]"},
        {"{0:D4} {0:X} {1:x8}", {Box<int32_t>(i32, 255), Box<int32_t>(i32, -1)}, "0255 FF ffffffff"},
        {"{0:N0} {1:N2}", {Box<int32_t>(i32, 1234567), Box<double>(f64, -1234.5)}, "1,234,567 -1,234.50"},
        {"{0} {1} {2}", {Box<float>(f32, 0.1f), Box<float>(f32, 1.0f / 3.0f), Box<float>(f32, 1e10f)}, "0.1 0.3333333 1E+10"},
        {"{0} {1}", {Box<float>(f32, 0.0001f), Box<float>(f32, 0.00001f)}, "0.0001 1E-05"},
        {"{0:R} {1:R}", {Box<float>(f32, 0.1f), Box<float>(f32, 16777217.0f)}, "0.1 16777216"},
        {"{0:R}", {Box<float>(f32, 1.1f + 2.2f)}, "3.30000019"},
        {"{0} {0:R}", {Box<double>(f64, 0.1 + 0.2)}, "0.3 0.30000000000000004"},
        {"{0:F2} {1:F0} {2:F1}", {Box<double>(f64, 2.675), Box<double>(f64, 0.5), Box<double>(f64, -0.04)}, "2.67 0 0.0"},
        {"{0:0.00} {0:#.#} {1:00}", {Box<double>(f64, 3.14159), Box<int32_t>(i32, 5)}, "3.14 3.1 05"},
        {"{0} {1} {2}", {Box<double>(f64, std::nan("")), Box<double>(f64, HUGE_VAL), Box<float>(f32, -HUGE_VALF)}, "NaN Infinity -Infinity"},
        {"{0}{1}{2}", {nullptr, Box<bool>(&ManagedCore::g_Boolean, true), Box<char16_t>(&ManagedCore::g_Char, u'x')}, "Truex"},
        {"{{literal}} {0}", {GetManagedType(&Counter::s_ManagedClass)}, "{literal} LibraryTests.Counter"},
        {"{0}", {AllocateManagedObject(&Counter::s_ManagedClass)}, "LibraryTests.Counter"},
        {"{0:E2}", {Box<double>(f64, 12345.678)}, "1.23E+004"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.format, c.arguments), c.expected) << c.format;

    // Each is tried with one argument, so {1} names an argument that is not there. The last index
    // is too large for an int32_t and must raise FormatException as well, not wrap round to a
    // valid index.
    const char* const malformed[] = {"{0", "{", "}", "{1}", "{x}", "{0,}", "{0:D", "a}b", "{0,-}", "{0:{}", "{99999999999}"};
    for (const char* format : malformed)
        EXPECT_EQ(Raised([&] { Format(format, {Box<int32_t>(i32, 1)}); }).rfind("FormatException", 0), 0u) << format;
    // The braces are well formed here. The failure comes from the number's own format, as Q is no
    // numeric format.
    EXPECT_EQ(Raised([] { Format("{0:Q}", {Box<int32_t>(&ManagedCore::g_Int32, 1)}); }).rfind("FormatException", 0), 0u);
    // Calls the operation directly because the Format helper would pass its null text to strlen.
    EXPECT_EQ(Raised([] { System::StringOperations::Format(nullptr, NewManagedArray(&ManagedCore::g_Object, 0)); }).rfind("ArgumentNullException", 0), 0u);
}

// Two-digit precisions write every digit they ask for, at the largest and smallest magnitudes.
TEST(ManagedFormatting, TheWidestPrecisionsWriteEveryDigit)
{
    ManagedClass* f64 = &ManagedCore::g_Double;
    const double largest = std::numeric_limits<double>::max();
    // E99 asks for 99 decimals: the 5 and then 98 zeros.
    EXPECT_EQ(Format("{0:E99}", {Box<double>(f64, 1.5)}), "1.5" + std::string(98, '0') + "E+000");
    // The first 19 characters are the sign, the 1, the point and 16 decimals, the digits that
    // identify the largest double.
    EXPECT_EQ(Format("{0:e99}", {Box<double>(f64, -largest)}).substr(0, 19), "-1.7976931348623157");
    // Sign, one digit, point, 99 decimals and the five characters of e+308.
    EXPECT_EQ(Format("{0:e99}", {Box<double>(f64, -largest)}).size(), 1 + 1 + 1 + 99 + 5u);
    // The exact value of the double nearest 0.1 ends after 55 decimals. G drops trailing zeros, so
    // the text is shorter than the precision allows.
    EXPECT_EQ(Format("{0:G99}", {Box<double>(f64, 0.1)}), "0.1000000000000000055511151231257827021181583404541015625");
    // 5e-324 is read as the smallest positive double, whose value is about 4.94e-324. With this
    // many digits the stored value appears, not the literal.
    EXPECT_EQ(Format("{0:G99}", {Box<double>(f64, 5e-324)}).substr(0, 9), "4.9406564");
    const std::string fixed = Format("{0:F99}", {Box<double>(f64, -largest)});
    // The largest double has 309 digits before the point. With the sign, the point and 99 decimals
    // that makes 410 characters.
    EXPECT_EQ(fixed.size(), 1 + 309 + 1 + 99u);
    EXPECT_EQ(fixed.substr(0, 18), "-17976931348623157");
    // Index 310 is the point, after the sign and 309 digits. The number is whole, so only zeros
    // follow.
    EXPECT_EQ(fixed.substr(310), "." + std::string(99, '0'));
    // A custom format may ask for more decimals than any standard one.
    const std::string padded = "{0:0." + std::string(120, '0') + "}";
    EXPECT_EQ(Format(padded.c_str(), {Box<double>(f64, -largest)}).size(), 1 + 309 + 1 + 120u);
}

TEST(ManagedStrings, OrdinalOperations)
{
    using S = System::StringOperations;
    // Two spaces on each side of 12 characters make a length of 16, which the positions below
    // count on: World starts at 2 + 7 = 9 and the last space is at 15.
    ManagedString* text = Text("  Hello, World  ");
    EXPECT_EQ(ManagedStringToUtf8(S::Trim(text)), "Hello, World");
    EXPECT_EQ(ManagedStringToUtf8(S::ToLowerInvariant(text)), "  hello, world  ");
    // The division sign U+00F7 lies among the accented small letters but has no capital, so it
    // must stay. A mere subtraction of 0x20 over that range would turn it into a multiplication
    // sign.
    EXPECT_EQ(ManagedStringToUtf8(S::ToUpperInvariant(Text("Patch \xC3\xA9t\xC3\xA9 \xC3\xB7 1"))), "PATCH \xC3\x89T\xC3\x89 \xC3\xB7 1");
    EXPECT_EQ(S::IndexOf(text, Text("World")), 9);
    EXPECT_EQ(S::LastIndexOf(text, Text(" ")), 15);
    EXPECT_TRUE(S::StartsWith(text, Text("  He")));
    // The suffix is longer than the text, which must give false without reading before the text's
    // start.
    EXPECT_FALSE(S::EndsWith(Text("a"), Text("ba")));
    EXPECT_EQ(ManagedStringToUtf8(S::Replace(Text("a.b.c"), Text("."), Text("::"))), "a::b::c");
    EXPECT_EQ(ManagedStringToUtf8(S::Substring(text, 2, 5)), "Hello");
    // The start is inside the text, but 10 + 10 = 20 passes its length of 16. The range raises and
    // is not cut short.
    EXPECT_EQ(Raised([&] { S::Substring(text, 10, 10); }).rfind("ArgumentOutOfRangeException", 0), 0u);
    // A null part counts as no text and raises nothing.
    EXPECT_EQ(ManagedStringToUtf8(S::Concat3(Text("a"), nullptr, Text("c"))), "ac");
    EXPECT_TRUE(S::IsNullOrEmpty(nullptr));
    EXPECT_TRUE(S::EqualsIgnoreCase(Text("ABC"), Text("abc")));
    ManagedArray* commas = NewManagedArray(&ManagedCore::g_Char, 1);
    commas->At<char16_t>(0) = u',';
    ManagedArray* parts = S::Split(Text("a,,b"), commas);
    ASSERT_EQ(parts->length, 3);
    EXPECT_EQ(ManagedStringToUtf8(parts->At<ManagedString*>(1)), "");
    EXPECT_EQ(ManagedStringToUtf8(parts->At<ManagedString*>(2)), "b");

    // Separator strings: the longest match at each position, empty parts kept unless removed.
    auto joined = [](ManagedArray* pieces) {
        // Joins the parts with a slash so that empty ones show. No parts and one empty part give
        // the same result, which is why the length is also checked separately below.
        std::string text;
        for (int32_t i = 0; i < pieces->length; ++i)
            text += (i > 0 ? "/" : "") + ManagedStringToUtf8(pieces->At<ManagedString*>(i));
        return text;
    };
    ManagedArray* separators = NewManagedArray(&ManagedCore::g_String, 3);
    separators->At<ManagedString*>(0) = Text("|");
    separators->At<ManagedString*>(1) = Text("||");
    separators->At<ManagedString*>(2) = Text("");
    struct SplitCase
    {
        const char* text;
        int32_t options;
        const char* parts;
    };
    // "|a|||b|" has three bars in its middle. The longest match takes "||" first and then "|",
    // leaving one empty part between a and b; three single matches would leave two. Option 1 drops
    // the empty parts.
    const SplitCase splits[] = {
        {"Title|Body", 0, "Title/Body"}, {"|a|||b|", 0, "/a//b/"}, {"|a|||b|", 1, "a/b"},
        {"no separator", 0, "no separator"}, {"", 0, ""}, {"", 1, ""},
    };
    for (const SplitCase& c : splits)
        EXPECT_EQ(joined(S::SplitAtStrings(Text(c.text), separators, c.options)), c.parts) << c.text << " " << c.options;
    EXPECT_EQ(S::SplitAtStrings(Text(""), separators, 1)->length, 0);
    EXPECT_EQ(joined(S::SplitAtStrings(Text("a b\tc"), nullptr, 0)), "a/b/c") << "white space without separators";

    // Used straight after allocation with no constructor call, so the builder has to work from
    // cleared fields.
    auto* builder = static_cast<System::Text::StringBuilder*>(AllocateManagedObject(&System::Text::StringBuilder::s_ManagedClass));
    // Forty characters run through the alphabet once and begin again at index 26, so a lost or
    // repeated character would shift the tail checked below.
    for (int i = 0; i < 40; ++i)
        builder->AppendChar(char16_t(u'a' + i % 26));
    builder->Append(Text("!"));
    EXPECT_EQ(builder->get_Length(), 41);
    // Index 24 is y. After z, the letters a to n fill indexes 26 to 39, and the separately
    // appended mark is last.
    EXPECT_EQ(ManagedStringToUtf8(builder->ToString()).substr(24), "yzabcdefghijklmn!");
}

TEST(ManagedStrings, Int32ParsingInTheInvariantCulture)
{
    struct Case
    {
        const char* text;
        const char* expected; // the value, or what is raised
    };
    // Both ends of the int32_t range parse, and one step beyond either overflows. The negative end
    // reaches one further, so parsing the digits as a positive int32_t and then negating would
    // fail on -2147483648. A number of many digits is still an overflow and not a format error.
    const Case cases[] = {
        {"42", "42"},
        {" \t-17 \n", "-17"},
        {"+8", "8"},
        {"007", "7"},
        {"2147483647", "2147483647"},
        {"-2147483648", "-2147483648"},
        {"2147483648", "OverflowException: Value was either too large or too small for an Int32."},
        {"-2147483649", "OverflowException: Value was either too large or too small for an Int32."},
        {"99999999999999999999999", "OverflowException: Value was either too large or too small for an Int32."},
        {"", "FormatException: Input string was not in a correct format."},
        {"-", "FormatException: Input string was not in a correct format."},
        {"1 2", "FormatException: Input string was not in a correct format."},
        {"1.0", "FormatException: Input string was not in a correct format."},
        {"0x10", "FormatException: Input string was not in a correct format."},
        {"--1", "FormatException: Input string was not in a correct format."},
        {"\xd9\xa3", "FormatException: Input string was not in a correct format."}, // a digit of another script
    };
    for (const Case& c : cases)
    {
        int32_t value = 0;
        const std::string raised = Raised([&] { value = System::Int32Operations::Parse(Text(c.text)); });
        // One text column covers both outcomes: the parsed value if the call returned, otherwise
        // the full exception text.
        EXPECT_EQ(raised == "returned" ? std::to_string(value) : raised, c.expected) << c.text;
    }
    EXPECT_EQ(Raised([] { System::Int32Operations::Parse(nullptr); }).rfind("ArgumentNullException", 0), 0u);
}

TEST(ManagedClassLibrary, SingleParseReadsInvariantFloatsWithGroupSeparators)
{
    struct Case
    {
        const char* text;
        const char* expected; // the value printed with %g, or what is raised
    };
    // The largest float is about 3.4028e38, so 3.4e38 fits and 3.5e38 overflows; 1e400 is too
    // large even for a double and raises the same exception. Too small is no error: 1e-50 becomes
    // 0. A group separator needs a digit before it, so ",5" is refused.
    const Case cases[] = {
        {"1.5", "1.5"},
        {" -2.25 ", "-2.25"},
        {"+3", "3"},
        {"1,234.5", "1234.5"},
        {".5", "0.5"},
        {"5.", "5"},
        {"1e3", "1000"},
        {"2.5E-1", "0.25"},
        {"1e-50", "0"},
        {"Infinity", "inf"},
        {"-Infinity", "-inf"},
        {"3.4e38", "3.4e+38"},
        {"3.5e38", "OverflowException: Value was either too large or too small for a Single."},
        {"1e400", "OverflowException: Value was either too large or too small for a Single."},
        {"", "FormatException: Input string was not in a correct format."},
        {",5", "FormatException: Input string was not in a correct format."},
        {"1.2.3", "FormatException: Input string was not in a correct format."},
        {"1e", "FormatException: Input string was not in a correct format."},
        {"abc", "FormatException: Input string was not in a correct format."},
        {"1 2", "FormatException: Input string was not in a correct format."},
    };
    for (const Case& c : cases)
    {
        float value = 0.0f;
        const std::string raised = Raised([&] { value = System::SingleOperations::Parse(Text(c.text)); });
        // %g keeps six significant digits, so values such as 3.4e38 compare by a short text and
        // not by the float's exact value.
        char printed[64];
        std::snprintf(printed, sizeof(printed), "%g", double(value));
        EXPECT_EQ(raised == "returned" ? std::string(printed) : raised, c.expected) << c.text;
    }
    // Kept out of the table because the C library may print a NaN in more than one way; isnan asks
    // the question directly.
    float nan = 0.0f;
    EXPECT_EQ(Raised([&] { nan = System::SingleOperations::Parse(Text("NaN")); }), "returned");
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(Raised([] { System::SingleOperations::Parse(nullptr); }).rfind("ArgumentNullException", 0), 0u);
}

TEST(ManagedCollections, QueueStackAndListKeepTheirOrder)
{
    auto* stack = static_cast<System::Collections::Stack*>(AllocateManagedObject(&System::Collections::Stack::s_ManagedClass));
    EXPECT_EQ(Raised([&] { stack->Pop(); }).rfind("InvalidOperationException", 0), 0u);
    std::vector<ManagedObject*> pushed;
    // The pushed pointers are kept, so the checks below compare identity: Pop must return the same
    // objects, newest first, not strings of equal text.
    for (int i = 0; i < 25; ++i)
    {
        pushed.push_back(Text(std::to_string(i).c_str()));
        stack->Push(pushed.back());
    }
    // Peek must leave the object in place, since the first Pop below expects it again.
    EXPECT_EQ(stack->Peek(), pushed.back());
    for (int i = 24; i >= 0; --i)
        EXPECT_EQ(stack->Pop(), pushed[size_t(i)]);
    EXPECT_EQ(stack->get_Count(), 0);
}

TEST(ManagedCollections, DictionaryKeepsInsertionOrderAndComparesKeysByItsComparer)
{
    // Allocation runs no constructor, so the comparer is set by an explicit constructor call
    // before the first key is added.
    auto make = [](System::StringComparer* comparer) {
        auto* d = static_cast<TextToInt*>(AllocateManagedObject(&TextToInt::s_ManagedClass));
        d->CtorWithComparer(comparer);
        return d;
    };
    TextToInt* loose = make(System::StringComparer::get_OrdinalIgnoreCase());
    for (int i = 0; i < 40; ++i)
        loose->Add(Text(("Key" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(loose->get_Count(), 40);
    EXPECT_EQ(loose->get_Item(Text("KEY17")), 17) << "found without regard to case";
    // "key3" equals the stored "Key3" under this comparer. Add refuses an equal key, while
    // set_Item replaces its value.
    EXPECT_EQ(Raised([&] { loose->Add(Text("key3"), 0); }).rfind("ArgumentException", 0), 0u);
    EXPECT_TRUE(loose->Remove(Text("key0")));
    EXPECT_FALSE(loose->Remove(Text("key0")));
    loose->set_Item(Text("new"), 99);
    // Key0 is gone, so 39 entries moved down to indexes 0 to 38, and the new key took index 39.
    EXPECT_EQ(ManagedStringToUtf8(loose->KeyAtIndex(0)), "Key1") << "a removal closes the gap";
    EXPECT_EQ(ManagedStringToUtf8(loose->KeyAtIndex(39)), "new") << "insertion order";
    // Starts at -1 so that the 0 checked below proves that a failed lookup writes the default
    // value.
    int32_t value = -1;
    EXPECT_FALSE(loose->TryGetValue(Text("missing"), &value));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Raised([&] { loose->get_Item(Text("missing")); }).rfind("KeyNotFoundException", 0), 0u);
    EXPECT_EQ(Raised([&] { loose->ContainsKey(nullptr); }).rfind("ArgumentNullException", 0), 0u);

    // The same two letters are two keys here, because the ordinal comparer tells case apart.
    TextToInt* strict = make(System::StringComparer::get_Ordinal());
    strict->Add(Text("a"), 1);
    strict->Add(Text("A"), 2);
    EXPECT_EQ(strict->get_Count(), 2);
    EXPECT_EQ(strict->get_Item(Text("A")), 2);
    strict->Clear();
    EXPECT_FALSE(strict->ContainsKey(Text("a")));
    EXPECT_TRUE(IsManagedGenericDictionary(&TextToInt::s_ManagedClass));
}

TEST(ManagedCollections, DictionaryKeysOfOtherClassesCompareByTheirEqualsOverride)
{
    // Makes a fresh key at each call, so a lookup that succeeds must have used Equals and not the
    // pointer.
    auto grid = [](int32_t x, int32_t y) {
        auto* key = static_cast<GridKey*>(AllocateManagedObject(&GridKey::s_ManagedClass));
        key->m_X = x;
        key->m_Y = y;
        return static_cast<ManagedObject*>(key);
    };
    auto plain = [](int32_t x) {
        auto* key = static_cast<PlainKey*>(AllocateManagedObject(&PlainKey::s_ManagedClass));
        key->m_X = x;
        return static_cast<ManagedObject*>(key);
    };
    auto* d = static_cast<ObjectToInt*>(AllocateManagedObject(&ObjectToInt::s_ManagedClass));
    d->Ctor();
    // The keys are (0, 0), (1, -1) up to (19, -19), with different hashes of 30 * i.
    for (int32_t i = 0; i < 20; ++i)
        d->Add(grid(i, -i), i);
    d->set_Item(grid(3, -3), 33);
    EXPECT_EQ(d->get_Count(), 20) << "an equal key replaces the entry";
    EXPECT_EQ(d->get_Item(grid(3, -3)), 33);
    // Shares m_X with a stored key but not m_Y, so both fields must count.
    EXPECT_FALSE(d->ContainsKey(grid(3, 3)));
    EXPECT_EQ(Raised([&] { d->Add(grid(7, -7), 0); }).rfind("ArgumentException", 0), 0u);

    ManagedObject* first = plain(1);
    d->Add(first, 100);
    // Add would raise for an equal key, so its success already shows that equal field values do
    // not make PlainKey objects equal.
    d->Add(plain(1), 101);
    EXPECT_EQ(d->get_Item(first), 100) << "without an override a key is only equal to itself";
    // Twenty grid keys and two plain keys.
    EXPECT_EQ(d->get_Count(), 22);
    // Two separate string objects of the same text, in a dictionary whose key type is only object:
    // the comparison depends on the key's own class.
    d->Add(Text("3"), 3);
    EXPECT_EQ(d->get_Item(Text("3")), 3) << "strings still compare by their text";
    EXPECT_TRUE(d->Remove(grid(0, 0)));
    EXPECT_FALSE(d->ContainsKey(grid(0, 0)));
}

TEST(ManagedStrings, CharactersAreClassifiedByTheirUnicodeClass)
{
    struct Case
    {
        char16_t c;
        bool letterOrDigit;
        bool whiteSpace;
    };
    // Each UTF-16 unit is judged alone, so the halves of a surrogate pair (0xD83D, 0xDE00) are
    // neither kind. A digit of another script (0x0661) counts here, though Int32 parsing refuses
    // such digits. No-break spaces (0x00A0, 0x202F) are white space; the zero-width space (0x200B)
    // and a combining accent (0x0300) are not.
    const Case cases[] = {
        {u'a', true, false}, {u'Z', true, false}, {u'7', true, false}, {0x00E9, true, false}, {0x03B1, true, false},
        {0x4E2D, true, false}, {0x0661, true, false}, {u'\'', false, false}, {u'-', false, false},
        {0x0300, false, false}, {0xD83D, false, false}, {0xDE00, false, false}, {u' ', false, true},
        {u'\t', false, true}, {u'\n', false, true}, {u'\r', false, true}, {0x00A0, false, true},
        {0x1680, false, true}, {0x2007, false, true}, {0x202F, false, true}, {0x205F, false, true},
        {0x3000, false, true}, {0x200B, false, false},
    };
    for (const Case& c : cases)
    {
        // Printed as a number, since some of these units cannot be shown as characters.
        EXPECT_EQ(System::CharOperations::IsLetterOrDigit(c.c), c.letterOrDigit) << int(c.c);
        EXPECT_EQ(System::CharOperations::IsWhiteSpace(c.c), c.whiteSpace) << int(c.c);
    }
}

TEST(ManagedReflection, TypesMethodsConstructorsAndGenericInstances)
{
    using T = System::TypeOperations;
    // The class is registered under "Assembly-CSharp.dll", while a type name gives the assembly
    // without its extension. The name may also leave out the culture and key parts.
    System::Type* circle = T::GetType(Text("LibraryTests.Circle, Assembly-CSharp, Version=0.0.0.0"));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->m_Class, &Circle::s_ManagedClass);
    EXPECT_EQ(T::GetType(Text("System.Int32"))->m_Class, &ManagedCore::g_Int32) << "no assembly part: the class library";
    // An unknown type gives null and raises nothing.
    EXPECT_EQ(T::GetType(Text("LibraryTests.Nothing, Assembly-CSharp")), nullptr);
    EXPECT_EQ(T::get_BaseType(circle)->m_Class, &Shape::s_ManagedClass);
    EXPECT_EQ(ManagedStringToUtf8(T::get_AssemblyQualifiedName(circle)),
              "LibraryTests.Circle, Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_TRUE(T::get_IsPrimitive(GetManagedType(&ManagedCore::g_Single)));
    EXPECT_FALSE(T::get_IsPrimitive(GetManagedType(&ManagedCore::g_String)));
    // The receiver is the type assigned to: a Shape variable can hold a Circle, but not the
    // reverse.
    EXPECT_TRUE(T::IsAssignableFrom(GetManagedType(&Shape::s_ManagedClass), circle));
    EXPECT_FALSE(T::IsAssignableFrom(circle, GetManagedType(&Shape::s_ManagedClass)));

    auto typeList = [](std::vector<ManagedClass*> classes) {
        ManagedArray* types = NewManagedArray(&System::Type::s_ManagedClass, int32_t(classes.size()));
        for (size_t i = 0; i < classes.size(); ++i)
            types->At<System::Type*>(int32_t(i)) = GetManagedType(classes[i]);
        return types;
    };
    // Asks for non-public methods too, so the flags alone do not rule out Shape's private Scale.
    const int32_t flags = System::Reflection::kBindingInstance | System::Reflection::kBindingPublic | System::Reflection::kBindingNonPublic;
    System::Reflection::MethodInfo* scale = T::GetMethod(circle, Text("Scale"), flags, typeList({&ManagedCore::g_Int32}));
    ASSERT_NE(scale, nullptr) << "an object parameter accepts an int";
    // Shape's private Scale(int) matches the argument exactly, yet Circle's Scale(object) is
    // found, because a base class's private methods are not part of the derived class's lookup.
    EXPECT_EQ(scale->GetMethod()->declaringClass, &Circle::s_ManagedClass);
    EXPECT_EQ(T::GetMethod(circle, Text("Name"), flags, typeList({&ManagedCore::g_Int32})), nullptr);
    ManagedArray* parameters = scale->GetParameters();
    ASSERT_EQ(parameters->length, 1);
    // The parameter is reported as declared, object, not as the int that the lookup asked for.
    EXPECT_EQ(parameters->At<System::Reflection::ParameterInfo*>(0)->m_ParameterType->m_Class, &ManagedCore::g_Object);
    EXPECT_TRUE(System::Reflection::MethodInfo::op_Equality(scale, T::GetMethod(circle, Text("Scale"), flags, typeList({&ManagedCore::g_Int32}))));

    // The argument types choose among constructors. One int selects CtorWithRadius, not the
    // constructor without parameters that Shape registers.
    System::Reflection::ConstructorInfo* constructor = T::GetConstructor(circle, typeList({&ManagedCore::g_Int32}));
    ASSERT_NE(constructor, nullptr);
    ManagedArray* arguments = NewManagedArray(&ManagedCore::g_Object, 1);
    arguments->At<ManagedObject*>(0) = Box<int32_t>(&ManagedCore::g_Int32, 12);
    // Invoke makes the object itself, unboxes the argument for the int parameter and returns the
    // new instance.
    auto* made = static_cast<Circle*>(constructor->Invoke(arguments));
    EXPECT_EQ(made->m_Radius, 12);
    // The same array with a string in it: the type of each argument is checked at the call, as the
    // array holds plain objects.
    arguments->At<ManagedObject*>(0) = Text("twelve");
    EXPECT_EQ(Raised([&] { constructor->Invoke(arguments); }).rfind("ArgumentException", 0), 0u);

    // A generic class over a reference type gets its record on first request, then keeps it.
    ManagedClass* listDefinition = &System::Collections::Generic::ListDefinition::s_ManagedClass;
    EXPECT_EQ(MakeManagedGenericClass(listDefinition, &Circle::s_ManagedClass), nullptr) << "no shared List instance is registered";
    // Circle is not a generic definition, so there is nothing to fill in and the request raises.
    EXPECT_EQ(Raised([&] { T::MakeGenericType(circle, typeList({&Circle::s_ManagedClass})); }).rfind("InvalidOperationException", 0), 0u);
}

TEST(ManagedEncodings, NamesFindTheirEncodingAndLatin1KeepsEveryByte)
{
    using System::Text::Encoding;
    struct Case
    {
        const char* name;
        Encoding* encoding;
    };
    // Compares pointers, so a name must give the very object that the getter returns. Case is
    // ignored, and an encoding can have several names.
    for (const Case& c : {Case{"utf-8", Encoding::get_UTF8()}, Case{"UTF8", Encoding::get_UTF8()}, Case{"US-ASCII", Encoding::get_ASCII()},
                          Case{"ascii", Encoding::get_ASCII()}})
        EXPECT_EQ(Encoding::GetEncoding(Text(c.name)), c.encoding) << c.name;
    Encoding* latin1 = Encoding::GetEncoding(Text("ISO-8859-1"));
    EXPECT_EQ(Encoding::GetEncoding(Text("latin1")), latin1);
    EXPECT_EQ(ManagedStringToUtf8(latin1->get_WebName()), "iso-8859-1");
    ManagedArray* bytes = NewManagedArray(&ManagedCore::g_Byte, 4);
    // In Latin-1 a byte is its character's code point: 0xE9 is U+00E9, which the UTF-8 result
    // below writes as the two bytes C3 A9.
    const uint8_t raw[] = {'c', 'a', 'f', 0xE9};
    std::memcpy(bytes->Elements(), raw, sizeof(raw));
    EXPECT_EQ(ManagedStringToUtf8(latin1->GetString(bytes)), "caf\xC3\xA9");
    // Ends in the euro sign U+20AC, which is above 0xFF. It becomes one question mark, so five
    // characters give five bytes.
    ManagedArray* encoded = latin1->GetBytes(Text("caf\xC3\xA9\xE2\x82\xAC"));
    ASSERT_EQ(encoded->length, 5);
    EXPECT_EQ(encoded->At<uint8_t>(3), 0xE9);
    EXPECT_EQ(encoded->At<uint8_t>(4), uint8_t('?')) << "what Latin-1 cannot hold";
    // The whole message is compared, because it must quote the name that was asked for.
    EXPECT_EQ(Raised([] { Encoding::GetEncoding(Text("klingon-1")); }), "ArgumentException: 'klingon-1' is not a supported encoding name.");
    EXPECT_EQ(Raised([] { Encoding::GetEncoding(nullptr); }).rfind("ArgumentNullException", 0), 0u);
}
