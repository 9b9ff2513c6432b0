#pragma once
// Managed classes that only tests use, in "Assembly-CSharp.dll", namespace "ZelkoTests".
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"

namespace ZelkoTests
{
    enum class Mode : int32_t
    {
        Idle = 0,
        Running = 7
    };

    struct Vector3
    {
        float x, y, z;
        float SqrMagnitude() { return x * x + y * y + z * z; }
        ZELKO_MANAGED_CLASS();
    };

    struct Counter : ManagedObject
    {
        int32_t m_Count;
        ManagedString* m_Name;
        Counter* m_Next;
        Vector3 m_Position;

        static int32_t s_Created;
        static ManagedObject* s_Root;
        static int32_t s_StaticInitRuns;

        int32_t Add(int32_t amount);
        bool IsAbove(int32_t limit);
        static int32_t Sum(int32_t a, int32_t b);
        // One parameter of every argument kind the engine passes.
        static ManagedString* Describe(bool flag, int32_t number, float ratio, ManagedString* text, ManagedObject* object,
                                       Vector3 vector, ManagedArrayOf<int32_t>* array, Mode mode, int64_t big, void* pointer,
                                       uint64_t unsignedBig, int32_t* out);
        // Kept in a frame of its own: the stack-trace tests look for it, and an optimizing
        // compiler would fold it into its invoker or leave it by a tail call.
#if defined(__clang__)
        __attribute__((noinline, disable_tail_calls)) static void Throw(ManagedString* message);
#else
        __attribute__((noinline)) static void Throw(ManagedString* message);
#endif
        static Vector3 MakeVector(float x);
        int32_t Speak();
        int32_t Speak(int32_t times);
        static void Generic();
        ZELKO_MANAGED_CLASS();

        struct Inner : ManagedObject
        {
            struct Deepest : ManagedObject
            {
                ZELKO_MANAGED_CLASS();
            };
            ZELKO_MANAGED_CLASS();
        };
    };

    struct LoudCounter : Counter
    {
        int32_t Speak();
        ZELKO_MANAGED_CLASS();
    };

    struct Sequence : ManagedObject
    {
        int32_t m_Position;
        bool MoveNext();
        ManagedObject* get_Current();
        void Reset();
        ZELKO_MANAGED_CLASS();
    };

    struct Finalizable : ManagedObject
    {
        static std::atomic<int> s_Finalized;
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };

    // Raises from its static initialiser.
    struct Unconstructible : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    // Stand-in for the engine's managed stack-trace utility; the switches choose the failures.
    struct StackTraceUtility : ManagedObject
    {
        static bool s_ExtractThrows;
        static bool s_PostprocessThrows;
        static void ExtractStringFromExceptionInternal(ManagedObject* exception, ManagedString** message,
                                                       ManagedString** stackTrace);
        static ManagedString* PostprocessStacktrace(ManagedString* stackTrace, bool stripEngineFrames);
        static ManagedString* ExtractStackTrace();
        ZELKO_MANAGED_CLASS();
    };

    // Shapes of the class library's generic collections, for recognition only.
    struct GenericList : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };
    struct ListOfInt : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    struct TestAttribute : System::Attribute
    {
        ZELKO_MANAGED_CLASS();
    };
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoTests::Mode);
