#pragma once
// The least of the class library that the runtime itself needs: the root classes, the
// primitive value types, System.Type, the thread object, the collection interfaces the engine
// calls and the exception hierarchy. All live in "mscorlib.dll".
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"

namespace System
{
    // The System.Type of one class; created once per class in uncollectable memory.
    struct Type : ManagedObject
    {
        ManagedClass* m_Class;
        // One word the embedding engine may attach to the type object itself (beside the class's
        // engineData): a query that holds the type object reads it with no load through the class.
        // The runtime never reads it.
        std::atomic<uint64_t> m_EngineWord;
        ManagedString* ToString(); // the full name
        ZELKO_MANAGED_CLASS();
    };

    struct Attribute : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    namespace Threading
    {
        struct Thread : ManagedObject
        {
            intptr_t m_ThreadId;
            ManagedObject* m_SynchronizationContext; // the thread's current context, or null
            ZELKO_MANAGED_CLASS();
        };
    }

    struct IDisposable : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    namespace Collections
    {
        struct IEnumerator : ManagedObject
        {
            ZELKO_MANAGED_CLASS();
        };
    }

    // Exceptions carry their message, inner exception and the native frames captured at throw,
    // rendered into managed stack-trace text on request.
    struct Exception : ManagedObject
    {
        ManagedString* m_Message;
        Exception* m_InnerException;
        ManagedString* m_StackTraceString;
        ManagedArrayOf<void*>* m_NativeFrames;
        int32_t m_HResult; // the numeric result code

        ManagedString* get_Message();
        int32_t get_HResult() { return m_HResult; }
        ManagedString* get_StackTrace();
        Exception* get_InnerException();
        void Ctor(ManagedString* message);
        ZELKO_MANAGED_CLASS();
    };

#define ZELKO_MANAGED_EXCEPTION(NAME, PARENT)                                                                         \
    struct NAME : PARENT                                                                                             \
    {                                                                                                                \
        ZELKO_MANAGED_CLASS();                                                                                       \
    }

    ZELKO_MANAGED_EXCEPTION(SystemException, Exception);

    struct ArgumentException : SystemException
    {
        ManagedString* m_ParamName;
        ManagedString* get_ParamName();
        ZELKO_MANAGED_CLASS();
    };

    ZELKO_MANAGED_EXCEPTION(ArgumentNullException, ArgumentException);
    ZELKO_MANAGED_EXCEPTION(ArgumentOutOfRangeException, ArgumentException);
    ZELKO_MANAGED_EXCEPTION(NullReferenceException, SystemException);
    ZELKO_MANAGED_EXCEPTION(IndexOutOfRangeException, SystemException);
    ZELKO_MANAGED_EXCEPTION(InvalidCastException, SystemException);
    ZELKO_MANAGED_EXCEPTION(ArrayTypeMismatchException, SystemException);
    ZELKO_MANAGED_EXCEPTION(InvalidOperationException, SystemException);
    ZELKO_MANAGED_EXCEPTION(NotSupportedException, SystemException);
    ZELKO_MANAGED_EXCEPTION(NotImplementedException, SystemException);
    ZELKO_MANAGED_EXCEPTION(TypeInitializationException, SystemException);
    ZELKO_MANAGED_EXCEPTION(OutOfMemoryException, SystemException);
    ZELKO_MANAGED_EXCEPTION(MemberAccessException, SystemException);
    ZELKO_MANAGED_EXCEPTION(MissingMemberException, MemberAccessException);
    ZELKO_MANAGED_EXCEPTION(MissingMethodException, MissingMemberException);
    ZELKO_MANAGED_EXCEPTION(FormatException, SystemException);
    ZELKO_MANAGED_EXCEPTION(ArithmeticException, SystemException);
    ZELKO_MANAGED_EXCEPTION(OverflowException, ArithmeticException);
#undef ZELKO_MANAGED_EXCEPTION
}
