#pragma once
// The class library's delegates, monitors, atomic reference exchange, finalization control, the
// application domain's unhandled-exception event, synchronization contexts, text writers with
// the console's output and the UTF-8 encoding. Managed C++ classes on the runtime's rules: any
// attached thread; a delegate, once built, is immutable, so it may be invoked on any thread.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include <atomic>

struct ManagedMethod;
[[noreturn]] void RaiseManagedNullReference();

namespace System
{
    // A delegate over one method: the target (null for a static method), the method record and
    // the function the call goes to (the target's override of a virtual method). A combination
    // of several keeps them, in the order of combination, in m_InvocationList (null when single).
    struct Delegate : ManagedObject
    {
        ManagedObject* m_Target;
        void* m_Method;   // const ManagedMethod*
        void* m_Function; // (target, arguments...) for instance methods, (arguments...) for static ones
        ManagedArray* m_InvocationList;

        const ManagedMethod* GetMethod() const { return static_cast<const ManagedMethod*>(m_Method); }
        ManagedObject* get_Target() { return m_Target; }
        ZELKO_MANAGED_CLASS();
    };

    // Delegate types derive from MulticastDelegate and register an "Invoke" method whose
    // parameters and return type are the delegate's signature.
    struct MulticastDelegate : Delegate
    {
        ZELKO_MANAGED_CLASS();
    };

    // Builds a delegate of the delegate class over target and method. Raises ArgumentException
    // unless the method's parameter and return types match the delegate's Invoke (a reference
    // parameter of the method may be a base class of the delegate's), an instance method has a
    // target of its class, and a static method has none.
    MulticastDelegate* CreateManagedDelegate(ManagedClass* delegateClass, ManagedObject* target, const ManagedMethod* method);
    // Finds the method by name on the class (and its bases) and builds the delegate over it.
    MulticastDelegate* CreateManagedDelegateByName(ManagedClass* delegateClass, ManagedObject* target, ManagedClass* klass,
                                                   const char* methodName);
    // Combine appends b's invocation list to a's; Remove drops the last occurrence of value's
    // invocation list from source's. Null stands for the empty list; results are new delegates.
    Delegate* CombineManagedDelegates(Delegate* a, Delegate* b);
    Delegate* RemoveManagedDelegate(Delegate* source, Delegate* value);
    // Combines the delegate into (or removes it from) a delegate field without a lock: read,
    // change, check that the result is of requiredClass (InvalidCastException otherwise; null
    // skips the check), compare-exchange, and again until the field was unchanged meanwhile.
    void ChangeManagedDelegateField(Delegate** field, Delegate* value, bool combine, const ManagedClass* requiredClass);
    template<class D>
    void CombineIntoManagedDelegateField(D** field, D* value, const ManagedClass* requiredClass = nullptr)
    {
        ChangeManagedDelegateField(reinterpret_cast<Delegate**>(field), value, true, requiredClass);
    }
    template<class D>
    void RemoveFromManagedDelegateField(D** field, D* value, const ManagedClass* requiredClass = nullptr)
    {
        ChangeManagedDelegateField(reinterpret_cast<Delegate**>(field), value, false, requiredClass);
    }
    // Same target and same method (the runtime's method equality).
    bool ManagedDelegatesEqual(const Delegate* a, const Delegate* b);
    int32_t GetManagedDelegateCount(const Delegate* d);
    Delegate* GetManagedDelegateAt(Delegate* d, int32_t index);

    // Calls every delegate of the invocation list in order; an exception ends the call. The
    // result is the last delegate's. A null delegate raises NullReferenceException.
    // Hint measured by bench/ScriptingApiBenchmarks.cpp (EventInvoke).
    template<class R, class... A>
    __attribute__((always_inline)) inline R InvokeManagedDelegate(Delegate* d, A... arguments)
    {
        // Hint measured by bench/ScriptingApiBenchmarks.cpp (EventInvoke).
        if (d == nullptr) [[unlikely]]
            RaiseManagedNullReference();
        auto callOne = [&](Delegate* one) -> R {
            if (one->m_Target == nullptr)
                return reinterpret_cast<R (*)(A...)>(one->m_Function)(arguments...);
            return reinterpret_cast<R (*)(void*, A...)>(one->m_Function)(one->m_Target, arguments...);
        };
        ManagedArray* list = d->m_InvocationList;
        if (list == nullptr) [[likely]]
            return callOne(d);
        int32_t last = list->length - 1;
        for (int32_t i = 0; i < last; ++i)
            callOne(list->At<Delegate*>(i));
        return callOne(list->At<Delegate*>(last));
    }

    struct EventArgs : ManagedObject
    {
        ZELKO_MANAGED_CLASS();
    };

    struct UnhandledExceptionEventArgs : EventArgs
    {
        ManagedObject* m_Exception;
        bool m_IsTerminating;

        ManagedObject* get_ExceptionObject() { return m_Exception; }
        bool get_IsTerminating() { return m_IsTerminating; }
        ZELKO_MANAGED_CLASS();
    };

    struct UnhandledExceptionEventHandler : MulticastDelegate
    {
        void Invoke(ManagedObject* sender, UnhandledExceptionEventArgs* arguments)
        {
            InvokeManagedDelegate<void>(this, sender, arguments);
        }
        ZELKO_MANAGED_CLASS();
    };

    // The one application domain. Its unhandled-exception event hears of exceptions that left
    // every handler of a managed thread.
    struct AppDomain : ManagedObject
    {
        UnhandledExceptionEventHandler* m_UnhandledException;

        static AppDomain* get_CurrentDomain();
        void add_UnhandledException(UnhandledExceptionEventHandler* handler);
        void remove_UnhandledException(UnhandledExceptionEventHandler* handler);
        ZELKO_MANAGED_CLASS();
    };

    // Raises the current domain's unhandled-exception event for the exception (any object) on
    // the calling thread; what a handler raises is logged and dropped.
    void RaiseManagedUnhandledException(ManagedObject* exception, bool isTerminating);

    struct GC : ManagedObject
    {
        // The object's finalizer will not run.
        static void SuppressFinalize(ManagedObject* object);
        ZELKO_MANAGED_CLASS();
    };

    namespace Threading
    {
        // Re-entrant locks on any object: the owning thread may enter again and must exit as
        // often. Exiting a lock the thread does not hold raises SynchronizationLockException.
        struct Monitor : ManagedObject
        {
            static void Enter(ManagedObject* object);
            static void Exit(ManagedObject* object);
            static bool IsEntered(ManagedObject* object);
            ZELKO_MANAGED_CLASS();
        };

        // Holds a monitor for a C++ scope.
        class ManagedMonitorScope
        {
        public:
            explicit ManagedMonitorScope(ManagedObject* object) : m_Object(object) { Monitor::Enter(object); }
            ~ManagedMonitorScope() { Monitor::Exit(m_Object); }
            ManagedMonitorScope(const ManagedMonitorScope&) = delete;
            ManagedMonitorScope& operator=(const ManagedMonitorScope&) = delete;

        private:
            ManagedObject* m_Object;
        };

        struct Interlocked : ManagedObject
        {
            // Stores value in the reference field when it holds comparand; returns what it held.
            static ManagedObject* CompareExchange(ManagedObject** location, ManagedObject* value, ManagedObject* comparand);
            ZELKO_MANAGED_CLASS();
        };

        template<class T>
        T* CompareExchangeReference(T** location, T* value, T* comparand)
        {
            return static_cast<T*>(Interlocked::CompareExchange(reinterpret_cast<ManagedObject**>(location), value, comparand));
        }

        struct SendOrPostCallback : MulticastDelegate
        {
            void Invoke(ManagedObject* state) { InvokeManagedDelegate<void>(this, state); }
            ZELKO_MANAGED_CLASS();
        };

        // The current context is per thread (kept on the thread's object); Post's default runs
        // the callback at once on the calling thread.
        struct SynchronizationContext : ManagedObject
        {
            void Ctor() {}
            void Post(SendOrPostCallback* callback, ManagedObject* state);
            static SynchronizationContext* get_Current();
            static void SetSynchronizationContext(SynchronizationContext* context);
            ZELKO_MANAGED_CLASS();
        };
    }

    namespace Text
    {
        // UTF-8 (no byte-order mark; invalid bytes decode to U+FFFD), 7-bit ASCII or ISO-8859-1
        // (what they cannot hold becomes '?').
        struct Encoding : ManagedObject
        {
            static Encoding* get_UTF8();
            static Encoding* get_ASCII();
            // By its name or an alias, letter case ignored ("utf-8", "us-ascii", "iso-8859-1",
            // "latin1", ...); another name raises ArgumentException.
            static Encoding* GetEncoding(ManagedString* name);
            ManagedString* get_WebName();
            ManagedArray* GetBytes(ManagedString* text);
            ManagedString* GetString(ManagedArray* bytes);
            // The text of count bytes from index; a range outside the array raises
            // ArgumentOutOfRangeException.
            ManagedString* GetString(ManagedArray* bytes, int32_t index, int32_t count);
            ZELKO_MANAGED_CLASS();
        };
        struct UTF8Encoding : Encoding
        {
            ZELKO_MANAGED_CLASS();
        };
        struct ASCIIEncoding : Encoding
        {
            ZELKO_MANAGED_CLASS();
        };
        struct Latin1Encoding : Encoding
        {
            ZELKO_MANAGED_CLASS();
        };
    }

    namespace IO
    {
        // Writers override Write(char); the other members build on it and on each other, so a
        // writer overrides whichever it can do better. WriteLine ends with "\n".
        struct TextWriter : ManagedObject
        {
            void Ctor() {}
            void Write(char16_t value);
            void Write(ManagedString* value);
            void Write(ManagedArray* buffer, int32_t index, int32_t count);
            void WriteLine(ManagedString* value);
            Text::Encoding* get_Encoding();
            ZELKO_MANAGED_CLASS();
        };

        // Calls of the virtual members from C++.
        void WriteText(TextWriter* writer, ManagedString* value);
        void WriteCharacter(TextWriter* writer, char16_t value);
    }

    // Console output goes to one writer: the process's standard output until SetOut replaces it.
    struct Console : ManagedObject
    {
        static IO::TextWriter* s_Out;

        static IO::TextWriter* get_Out();
        static void SetOut(IO::TextWriter* writer);
        static void Write(ManagedString* value);
        static void WriteLine(ManagedString* value);
        ZELKO_MANAGED_CLASS();
    };

    // A calendar date and time of day in 100-nanosecond ticks since 0001-01-01 00:00, with its
    // kind (1 universal, 2 local) in the top two bits, as the class library keeps it.
    struct DateTime
    {
        uint64_t dateData;

        static constexpr uint64_t kKindLocal = 2ull << 62;
        static constexpr uint64_t kTicksMask = (1ull << 62) - 1;
        static constexpr int64_t kTicksPerSecond = 10000000;
        // The first tick of the year 10000.
        static constexpr int64_t kEndTicks = 3155378976000000000ll;
        // The current local time; any thread.
        static DateTime get_Now();
        // 0001-01-01 00:00:00, of unspecified kind.
        static DateTime get_MinValue() { return DateTime{0}; }
        // A date of unspecified kind; a field outside its calendar range raises
        // ArgumentOutOfRangeException.
        void Ctor(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
        // The seconds rounded to whole milliseconds (halves away from zero) added, the kind kept; a
        // result outside the years 1 to 9999, or a value that is not a number, raises
        // ArgumentOutOfRangeException.
        DateTime AddSeconds(double value) const;
        int64_t get_Ticks() const { return int64_t(dateData & kTicksMask); }
        int32_t get_Kind() const { return int32_t(dateData >> 62); }
        // The invariant culture's general form, "MM/dd/yyyy HH:mm:ss".
        ManagedString* ToString() const;
        // A custom numeric format of the invariant culture: "y" to "yyyyy", "M", "MM", "d", "dd",
        // "H", "HH", "h", "hh", "m", "mm", "s", "ss" and "f" to "fffffff"; quoted text and a
        // character after "\\" are copied, as is every other character. A null or empty format is
        // the general form; longer runs, month and day names, "t", "z", "K", "g" and "F" raise
        // FormatException.
        ManagedString* ToStringFormatted(ManagedString* format) const;
        ZELKO_MANAGED_CLASS();
    };

    namespace Threading
    {
        struct SynchronizationLockException : SystemException
        {
            ZELKO_MANAGED_CLASS();
        };
    }
}

// The method of that name (and parameter count, when not negative) declared on the class or a base.
const ManagedMethod* FindManagedMethod(const ManagedClass* klass, const char* name, int parameterCount = -1);
// The override that the object's class uses of the method of that name declared on the class.
const ManagedMethod* FindManagedVirtualOverride(ManagedObject* object, const ManagedClass* declaring, const char* name,
                                                int parameterCount);
