/*
 * Gives the runtime's tests small managed classes whose results reveal which code ran. The method
 * bodies come first: counters, echoes, fixed strings and deliberate raises. The registration
 * blocks below them, at global scope, then describe the same types to the runtime by assembly,
 * namespace and name, with their fields, methods and static initialisers. Tests can therefore
 * reach a class either directly from C++ or through the runtime's metadata. The counters and throw
 * switches are process-wide statics that nothing here sets back, so a value left by one test is
 * seen by the next.
 */
#include "Platform/ManagedRuntime/Tests/ManagedTestClasses.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace ZelkoTests
{
    // s_Created and s_Root are also registered below as managed static fields. s_StaticInitRuns is
    // not, so it can be read from C++ but does not appear in the class's metadata.
    int32_t Counter::s_Created = 0;
    ManagedObject* Counter::s_Root = nullptr;
    int32_t Counter::s_StaticInitRuns = 0;
    // Atomic, so a finalizer that runs on another thread than the test reading the count neither
    // loses an increment nor races with the read.
    std::atomic<int> Finalizable::s_Finalized{0};

    // Returns the new total, not the old one: with m_Count at 5, Add(3) stores and returns 8.
    int32_t Counter::Add(int32_t amount) { return m_Count += amount; }
    // Strictly above: a count of 5 is not above a limit of 5.
    bool Counter::IsAbove(int32_t limit) { return m_Count > limit; }
    int32_t Counter::Sum(int32_t a, int32_t b) { return a + b; }
    // The constants tell the bodies apart: 1 means this one ran, 2 means LoudCounter's override
    // did. The overload with a parameter echoes its argument, so pass it something other than 1 or
    // 2 when the choice of overload matters.
    int32_t Counter::Speak() { return 1; }
    int32_t Counter::Speak(int32_t times) { return times; }
    int32_t LoudCounter::Speak() { return 2; }
    // The three components differ for a nonzero x, so a struct returned with swapped or missing
    // parts shows. MakeVector(1) gives (1, 2, 3), whose SqrMagnitude is 1 + 4 + 9 = 14.
    Vector3 Counter::MakeVector(float x) { return Vector3{x, 2 * x, 3 * x}; }

    // Folds the arguments into one line of text, so a single string comparison shows whether each
    // arrived intact and in its place. The array needs at least two elements, because element 1 is
    // the one printed, and out must point to writable memory. A null object is allowed and prints
    // as "null".
    ManagedString* Counter::Describe(bool flag, int32_t number, float ratio, ManagedString* text, ManagedObject* object,
                                     Vector3 vector, ManagedArrayOf<int32_t>* array, Mode mode, int64_t big, void* pointer,
                                     uint64_t unsignedBig, int32_t* out)
    {
        char utf8[64] = {};
        ConvertManagedStringToUtf8(text, utf8);
        char buffer[256];
        // The casts make each variadic argument match its format: the enum prints as its number, 7
        // for Running, and the 64-bit values become long long whatever type the platform uses for
        // them. snprintf cuts the text at 255 characters and still terminates it, which the strlen
        // below relies on.
        snprintf(buffer, sizeof(buffer), "%d %d %.1f %s %s %.0f %d %d %lld %p %llu", flag, number, ratio, utf8,
                 object != nullptr ? object->klass->name : "null", vector.SqrMagnitude(), array->At<int32_t>(1),
                 static_cast<int>(mode), static_cast<long long>(big), pointer, static_cast<unsigned long long>(unsignedBig));
        *out = 99;
        // The string is made from the local buffer's bytes, with the length taken from the text
        // and not from the buffer's size.
        return NewManagedString(buffer, std::strlen(buffer));
    }

    // Turns the managed message into UTF-8 on its own stack and raises from here, so this
    // function's frame is on the stack at the moment of the raise.
    void Counter::Throw(ManagedString* message)
    {
        char utf8[128] = {};
        ConvertManagedStringToUtf8(message, utf8);
        RaiseManagedExceptionByName("System", "InvalidOperationException", utf8);
    }

    // Only counts its runs, which lets a test tell whether the runtime ran the initialiser, and
    // how many times.
    static void CounterStaticInit()
    {
        ++Counter::s_StaticInitRuns;
    }

    // Increments before comparing: from position 0 it returns true at 1 and 2 and false at 3.
    // Further calls keep counting up and stay false until Reset puts the position back to 0.
    bool Sequence::MoveNext() { return ++m_Position < 3; }
    ManagedObject* Sequence::get_Current() { return nullptr; }
    void Sequence::Reset() { m_Position = 0; }

    void Finalizable::Finalize() { ++s_Finalized; }
    void Counter::Generic() {}

    // Registered as the static initialiser of Unconstructible, so that class's initialisation ends
    // in a managed exception.
    static void FailingStaticInit()
    {
        RaiseManagedExceptionByName("System", "InvalidOperationException", "static initialiser failed");
    }

    bool StackTraceUtility::s_ExtractThrows = false;
    bool StackTraceUtility::s_PostprocessThrows = false;

    // Takes a NUL-terminated text and passes its length in bytes without the terminator.
    static ManagedString* MakeString(const char* text)
    {
        return NewManagedString(text, std::strlen(text));
    }

    void StackTraceUtility::ExtractStringFromExceptionInternal(ManagedObject* exception, ManagedString** message,
                                                               ManagedString** stackTrace)
    {
        // Raises before either output is written, so the caller's two pointers keep whatever they
        // held.
        if (s_ExtractThrows)
            RaiseManagedExceptionByName("System", "ArgumentOutOfRangeException", "extraction failed");
        // Builds "<class>: <message>", for example "InvalidOperationException: failed". The stack
        // trace is a fixed text of two frames that does not depend on the exception.
        std::string text = std::string(exception->klass->name) + ": " + GetManagedExceptionMessage(exception);
        *message = MakeString(text.c_str());
        *stackTrace = MakeString("Frame:One()\nFrame:Two()\n");
    }

    ManagedString* StackTraceUtility::PostprocessStacktrace(ManagedString* stackTrace, bool)
    {
        // Checked ahead of the conversion, so with the switch on the incoming trace is not read at
        // all.
        if (s_PostprocessThrows)
            RaiseManagedExceptionByName("System", "InvalidOperationException", "postprocess failed");
        char utf8[512] = {};
        ConvertManagedStringToUtf8(stackTrace, utf8);
        // The prefix marks a trace that went through this step: "A" comes back as "processed:A".
        // The temporary std::string lives until the end of the full expression, so its c_str()
        // stays valid during the call. The bool parameter has no effect.
        return MakeString(("processed:" + std::string(utf8)).c_str());
    }

    ManagedString* StackTraceUtility::ExtractStackTrace()
    {
        return MakeString("Game.Player:Update()");
    }
}

using namespace ZelkoTests;

// The names given here are the ones the runtime knows, and they may differ from the C++ ones:
// StackTraceUtility is registered under "ZelkoEngine.dll" and GenericList as "List`1". Counter's
// two Speak entries need their casts, because &Counter::Speak alone names two functions. A member
// added to a struct has to be added to its block as well before the metadata shows it.
ZELKO_BEGIN_MANAGED_VALUE_TYPE(Vector3, "Assembly-CSharp.dll", "ZelkoTests", "Vector3")
    ZELKO_FIELD(x, kManagedFieldPublic)
    ZELKO_FIELD(y, kManagedFieldPublic)
    ZELKO_FIELD(z, kManagedFieldPublic)
    ZELKO_METHOD(SqrMagnitude, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(Mode, "Assembly-CSharp.dll", "ZelkoTests", "Mode")
    ZELKO_ENUM_VALUE("Idle", Mode::Idle)
    ZELKO_ENUM_VALUE("Running", Mode::Running)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TestAttribute, "Assembly-CSharp.dll", "ZelkoTests", "TestAttribute", System::Attribute)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Counter, "Assembly-CSharp.dll", "ZelkoTests", "Counter", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_CLASS_ATTRIBUTE(TestAttribute)
    ZELKO_FIELD(m_Count, kManagedFieldPublic)
    ZELKO_FIELD_ATTRIBUTE(TestAttribute)
    ZELKO_FIELD(m_Name, kManagedFieldPrivate)
    ZELKO_FIELD(m_Next, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_FIELD(m_Position, kManagedFieldPublic)
    ZELKO_STATIC_FIELD(Counter::s_Created, "s_Created", kManagedFieldPublic)
    ZELKO_STATIC_FIELD(Counter::s_Root, "s_Root", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&CounterStaticInit)
    ZELKO_METHOD(Add, kManagedMethodPublic)
    ZELKO_METHOD(IsAbove, kManagedMethodPublic)
    ZELKO_METHOD(Sum, kManagedMethodPublic)
    ZELKO_METHOD(Describe, kManagedMethodPublic)
    ZELKO_METHOD_ATTRIBUTE(TestAttribute)
    ZELKO_METHOD(Throw, kManagedMethodPublic)
    ZELKO_METHOD(MakeVector, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<int32_t (Counter::*)()>(&Counter::Speak), "Speak", kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_METHOD_NAMED(static_cast<int32_t (Counter::*)(int32_t)>(&Counter::Speak), "Speak", kManagedMethodPublic)
    ZELKO_METHOD(Generic, kManagedMethodPublic | kManagedMethodGenericDefinition)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Unconstructible, "Assembly-CSharp.dll", "ZelkoTests", "Unconstructible", ManagedObject)
    ZELKO_STATIC_INITIALIZER(&FailingStaticInit)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(StackTraceUtility, "ZelkoEngine.dll", "ZelkoEngine", "StackTraceUtility", ManagedObject)
    ZELKO_METHOD(ExtractStringFromExceptionInternal, kManagedMethodPublic)
    ZELKO_METHOD(PostprocessStacktrace, kManagedMethodPublic)
    ZELKO_METHOD(ExtractStackTrace, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Counter::Inner, Counter, "Inner", ManagedObject)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Counter::Inner::Deepest, Counter::Inner, "Deepest", ManagedObject)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LoudCounter, "Assembly-CSharp.dll", "ZelkoTests", "LoudCounter", Counter)
    ZELKO_VIRTUAL_METHOD(Speak, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Sequence, "Assembly-CSharp.dll", "ZelkoTests", "Sequence", ManagedObject)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_FIELD(m_Position, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Finalizable, "Assembly-CSharp.dll", "ZelkoTests", "Finalizable", ManagedObject)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GenericList, "Assembly-CSharp.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_GENERIC_DEFINITION()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ListOfInt, "Assembly-CSharp.dll", "System.Collections.Generic", "List`1[System.Int32]", ManagedObject)
    ZELKO_GENERIC_INSTANCE_OF(GenericList, &ManagedCore::g_Int32)
ZELKO_END_MANAGED_CLASS()
