// Delegates, monitors, finalization control, the domain's unhandled-exception event,
// synchronization contexts, text writers, the console and the UTF-8 encoding.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedHeapInternal.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <ctime>

// Supplies the native bodies of a small set of base-library classes and then registers their
// fields and methods by name, so that code here and elsewhere can find them through class tables.
// Delegates are treated as immutable: combining or removing builds a new object, which a
// compare-exchange loop swaps into the field that holds it. Monitors, the current domain, the
// encodings and the console writer are created on first use and published by compare-exchange, so
// racing threads settle on one instance. Console output goes through the registered method tables,
// which lets a replacement writer override the parts it wants. Dates are tick counts from the
// start of year 1, turned into calendar fields and back by integer arithmetic.
#define CORLIB "mscorlib.dll"

// ---- method lookups ------------------------------------------------------------------------------

const ManagedMethod* FindManagedMethod(const ManagedClass* klass, const char* name, int parameterCount)
{
    // The search goes from the class up through its parents, so a method declared nearer to the
    // class hides one of the same name and count further up. A negative parameterCount accepts any
    // count. Parameter types are not compared: among overloads with equal counts the first one
    // listed wins, and FindOverload exists for those.
    for (; klass != nullptr; klass = klass->parent)
        for (const ManagedMethod& method : klass->methods)
            if (std::strcmp(method.name, name) == 0 && (parameterCount < 0 || method.ParameterCount() == parameterCount))
                return &method;
    return nullptr;
}

// The lookup runs on the declaring class, and the object's own class then picks the override.
// Without an object the declared method itself is returned.
const ManagedMethod* FindManagedVirtualOverride(ManagedObject* object, const ManagedClass* declaring, const char* name,
                                                int parameterCount)
{
    const ManagedMethod* method = FindManagedMethod(declaring, name, parameterCount);
    return object != nullptr ? GetManagedVirtualMethod(object, method) : method;
}

namespace
{
    // The method of that name whose single parameter is of the class.
    const ManagedMethod* FindOverload(const ManagedClass* klass, const char* name, const ManagedClass* parameterClass)
    {
        // Only the class's own table is searched, not its parents, so callers must pass the class
        // that declares the overloads. TextWriter registers two one-parameter Write methods, which
        // a name and a count cannot tell apart.
        for (const ManagedMethod& method : klass->methods)
            if (std::strcmp(method.name, name) == 0 && method.ParameterCount() == 1 &&
                method.parameterTypes[0]->klass == parameterClass)
                return &method;
        return nullptr;
    }

    // The message is used to build the exception before this function is left, so callers may pass
    // the c_str() of a temporary string.
    [[noreturn]] void RaiseArgument(const char* message)
    {
        RaiseManagedException(CreateManagedException(&System::ArgumentException::s_ManagedClass, message));
    }

    // Decides whether a value that the delegate is given can be handed to the method unchanged.
    // Identical types pass. By-reference parameters and value types must be identical, since no
    // conversion code runs between the delegate and the method. Otherwise the method may take a
    // base class of what the delegate supplies: a delegate over String can bind a method taking
    // Object, but not the other way round.
    bool ParameterAccepts(const ManagedType* delegateParameter, const ManagedType* methodParameter)
    {
        if (delegateParameter == methodParameter)
            return true;
        if (delegateParameter->byReference || methodParameter->byReference)
            return false;
        const ManagedClass* given = delegateParameter->klass;
        const ManagedClass* taken = methodParameter->klass;
        if (given == nullptr || taken == nullptr || given->isValueType || taken->isValueType)
            return false;
        return taken == &ManagedCore::g_Object || ManagedClassIsSubclassOf(given, taken);
    }

    // Results flow from the method back to the delegate's caller, so the arguments are swapped:
    // what the method returns must be acceptable as what the delegate promises. A method returning
    // String fits a delegate returning Object. A null type on one side only is a mismatch.
    bool ReturnAccepts(const ManagedType* delegateReturn, const ManagedType* methodReturn)
    {
        if (delegateReturn == methodReturn)
            return true;
        if (delegateReturn == nullptr || methodReturn == nullptr)
            return false;
        return ParameterAccepts(methodReturn, delegateReturn);
    }

    // The name is built in a fixed buffer of 512 bytes, whose size is passed on as the limit.
    std::string FullName(const ManagedClass* klass)
    {
        char name[512] = {};
        AppendManagedClassFullName(klass, name, sizeof(name));
        return name;
    }

    // A delegate without an invocation list counts as one entry, itself, and null counts as none.
    // Callers can therefore loop over single and combined delegates in the same way.
    int32_t EntryCount(const System::Delegate* d)
    {
        return d == nullptr ? 0 : d->m_InvocationList != nullptr ? d->m_InvocationList->length : 1;
    }

    // The delegate must not be null and the index must be below EntryCount. For a single delegate
    // the index is ignored and the delegate is its own entry.
    System::Delegate* EntryAt(System::Delegate* d, int32_t index)
    {
        return d->m_InvocationList != nullptr ? d->m_InvocationList->At<System::Delegate*>(index) : d;
    }

    // A delegate of the class over the entries; a single entry is returned as it is.
    System::Delegate* FromEntries(ManagedClass* klass, const std::vector<System::Delegate*>& entries)
    {
        // An empty result is null rather than a delegate with an empty list, so removing the last
        // handler turns an event field back to null.
        if (entries.empty())
            return nullptr;
        if (entries.size() == 1)
            return entries[0];
        // Both allocations are made before either is checked, so one test covers both and nothing
        // is filled in after a failure.
        auto* combined = static_cast<System::Delegate*>(AllocateManagedObject(klass));
        ManagedArray* list = NewManagedArray(&System::Delegate::s_ManagedClass, int32_t(entries.size()));
        if (combined == nullptr || list == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "delegate combination");
        for (size_t i = 0; i < entries.size(); ++i)
            list->At<System::Delegate*>(int32_t(i)) = entries[i];
        // The combined object shows the target, method and function of its last entry. Combining A
        // and B gives a list of [A, B] whose own m_Target is B's.
        const System::Delegate* last = entries.back();
        combined->m_Target = last->m_Target;
        combined->m_Method = last->m_Method;
        combined->m_Function = last->m_Function;
        combined->m_InvocationList = list;
        return combined;
    }

    // ---- monitors ----------------------------------------------------------------------------
    // The record hangs off the object's monitor word. It lives in the collector's memory, kept
    // alive by the word for as long as the object; objects that the collector does not scan
    // (strings, arrays of plain values) get records it never frees.
    struct MonitorRecord
    {
        std::atomic<uint32_t> owner; // thread token, 0 when free
        uint32_t count;              // written by the owner only
    };

    // Counts the tokens given out so far. The first thread to ask reads 0 and gets 0 + 1 = 1,
    // which leaves 0 free to mean both "no owner" in a record and "no token yet" in a thread.
    std::atomic<uint32_t> s_NextThreadToken{0};
    thread_local uint32_t t_ThreadToken = 0;

    // The token is taken once per thread and then kept in thread-local storage. Relaxed ordering
    // is enough because the numbers need only differ; no other data is published through them.
    uint32_t CurrentThreadToken()
    {
        if (t_ThreadToken == 0)
            t_ThreadToken = s_NextThreadToken.fetch_add(1, std::memory_order_relaxed) + 1;
        return t_ThreadToken;
    }

    // Finds the object's record, or makes one when create is set. With create false, null means
    // that no thread has ever entered this object, which lets Exit and IsEntered answer without
    // allocating.
    MonitorRecord* GetMonitorRecord(ManagedObject* object, bool create)
    {
        std::atomic_ref<void*> word(object->monitor);
        void* record = word.load(std::memory_order_acquire);
        if (record != nullptr || !create)
            return static_cast<MonitorRecord*>(record);
        const ManagedClass* klass = object->klass;
        // An array is scanned when its elements hold references, and any other object is scanned
        // unless it is a string. For a scanned object the monitor word itself keeps the record
        // alive, so collectable memory will do. For the rest the collector would not see that word
        // and could free a record still in use, so the memory must be uncollectable. The record
        // holds no pointers, which is why the atomic form of the allocation fits.
        const bool scanned = klass->elementClass != nullptr ? klass->hasReferences : klass != &ManagedCore::g_String;
        void* memory = scanned ? GC_MALLOC_ATOMIC(sizeof(MonitorRecord)) : ManagedHeapDetail::AllocateUncollectable(sizeof(MonitorRecord));
        if (memory == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "monitor");
        // The record is fully built before the exchange publishes it, so a thread that loads the
        // word with acquire order sees owner 0 and count 0.
        MonitorRecord* fresh = new (memory) MonitorRecord{{0}, 0};
        void* expected = nullptr;
        if (word.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel))
            return fresh;
        // Another thread installed its record first, and the failed exchange has put that record
        // into expected. Using it is essential: two records for one object would let two threads
        // hold the same monitor.
        return static_cast<MonitorRecord*>(expected);
    }

    // ---- console output ----------------------------------------------------------------------
    // The writer of the process's standard output, the console's output until it is replaced.
    struct StandardOutputWriter : System::IO::TextWriter
    {
        // Registered under the name "Write", as is WriteCharacter, so both are reached through the
        // method table as overrides of the TextWriter methods and not through C++ virtual calls.
        void WriteString(ManagedString* value)
        {
            if (value == nullptr || value->length == 0)
                return;
            // Four bytes for each UTF-16 unit is more than UTF-8 can need, and the resize then
            // trims the buffer to the bytes really written. A string holding the single character
            // U+00E9 reserves 4 bytes and keeps 2. Output goes through stdio's buffer and is not
            // flushed here.
            std::string text(size_t(value->length) * 4, '\0');
            text.resize(ConvertManagedStringToUtf8(value, text.data()));
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
        void WriteCharacter(char16_t value) { WriteString(NewManagedStringUtf16(&value, 1)); }
        ZELKO_MANAGED_CLASS();
    };

    // These four start as null and are filled on first use by the matching getter. They are listed
    // as static fields in the registrations of Encoding and AppDomain further down, so a new
    // cached object of this kind needs an entry there as well.
    System::Text::Encoding* s_Utf8;
    System::Text::Encoding* s_Ascii;
    System::Text::Encoding* s_Latin1;
    System::AppDomain* s_CurrentDomain;
}

// ---- System.Object ---------------------------------------------------------------------------

bool ManagedObject::Equals(ManagedObject* other)
{
    // Equality is identity here, which agrees with GetHashCode below: equal objects have the same
    // address and so the same hash.
    return this == other;
}

int32_t ManagedObject::GetHashCode()
{
    // Objects never move, so the address is an identity for the object's life.
    const uintptr_t address = reinterpret_cast<uintptr_t>(this);
    // The first shift keeps address bits 4 to 35 and the second folds in the bits from 36 up, so
    // objects that differ only in the high part still tend to hash apart. Address 0x7F0012345670
    // gives 0x01234567 ^ 0x7F0 = 0x01234297. The shift by 36 requires 64-bit pointers.
    return static_cast<int32_t>(static_cast<uint32_t>(address >> 4) ^ static_cast<uint32_t>(address >> 36));
}

namespace System
{
    // ---- delegates ---------------------------------------------------------------------------

    MulticastDelegate* CreateManagedDelegate(ManagedClass* delegateClass, ManagedObject* target, const ManagedMethod* method)
    {
        // All checks come before the allocation, so a refused binding leaves no half-filled
        // delegate behind. When both arguments are null, the exception names the type.
        if (delegateClass == nullptr || method == nullptr)
            RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass,
                                                         delegateClass == nullptr ? "type" : "method"));
        // The class must lie strictly below MulticastDelegate. MulticastDelegate itself is
        // refused, as it has no Invoke whose signature could be compared.
        if (!ManagedClassHasParent(delegateClass, &MulticastDelegate::s_ManagedClass) || delegateClass == &MulticastDelegate::s_ManagedClass)
            RaiseArgument(("Type must derive from Delegate: " + FullName(delegateClass)).c_str());
        const ManagedMethod* invoke = FindManagedMethod(delegateClass, "Invoke");
        bool matches = invoke != nullptr && invoke->ParameterCount() == method->ParameterCount() &&
                       ReturnAccepts(invoke->returnType, method->returnType);
        // The loop runs only while matches holds, so invoke is never dereferenced when the class
        // has no Invoke, and the parameter arrays are indexed only after their counts were found
        // equal.
        for (int i = 0; matches && i < method->ParameterCount(); ++i)
            matches = ParameterAccepts(invoke->parameterTypes[i], method->parameterTypes[i]);
        if (!matches)
            RaiseArgument(("Cannot bind to the target method because its signature differs from that of the delegate type " +
                           FullName(delegateClass)).c_str());
        if (method->IsStatic() && target != nullptr)
            RaiseArgument("A static method is bound without a target");
        // The target's class must be the method's declaring class or derive from it, because the
        // function will be called with the target as its object.
        if (!method->IsStatic() && (target == nullptr || !ManagedClassIsSubclassOf(target->klass, method->declaringClass)))
            RaiseArgument("An instance method needs a target of its class");
        // An instance method is resolved against the target now, so the delegate calls the
        // override of the target's class. A function that is still null after this step has no
        // body to call.
        const ManagedMethod* called = method->IsStatic() ? method : GetManagedVirtualMethod(target, method);
        if (called->function == nullptr)
            RaiseArgument(("Cannot bind to the abstract method " + std::string(method->name)).c_str());
        // The delegate keeps a bare function pointer, so the class that owns the function is
        // initialized at binding time. For an override this is the overriding class, not the one
        // that declared the method.
        EnsureManagedClassInitialized(called->declaringClass);
        auto* d = static_cast<MulticastDelegate*>(AllocateManagedObject(delegateClass));
        if (d == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "delegate");
        d->m_Target = target;
        // The method is stored as it was passed in, while m_Function holds the resolved override.
        // Equality and removal compare m_Method, so two delegates bound to the same target through
        // the same declared method match.
        d->m_Method = const_cast<ManagedMethod*>(method);
        d->m_Function = called->function;
        return d;
    }

    // Overloads are chosen by name and by the number of parameters of the delegate's Invoke. The
    // parameter types are checked afterwards in CreateManagedDelegate, which refuses a mismatch
    // and does not look for another overload. If the class has no Invoke, any count is accepted
    // here and the binding itself then fails.
    MulticastDelegate* CreateManagedDelegateByName(ManagedClass* delegateClass, ManagedObject* target, ManagedClass* klass,
                                                   const char* methodName)
    {
        const ManagedMethod* invoke = FindManagedMethod(delegateClass, "Invoke");
        const ManagedMethod* method = FindManagedMethod(klass, methodName, invoke != nullptr ? invoke->ParameterCount() : -1);
        if (method == nullptr)
            RaiseManagedExceptionByName("System", "MissingMethodException", methodName);
        return CreateManagedDelegate(delegateClass, target, method);
    }

    // Compares entry by entry, in order, so [A, B] and [B, A] differ. Two separately created
    // delegates are equal when each pair of entries has the same target object and the same
    // method; the classes of the delegates are not compared. Two nulls are equal, and null equals
    // nothing else.
    bool ManagedDelegatesEqual(const Delegate* a, const Delegate* b)
    {
        if (a == b)
            return true;
        if (a == nullptr || b == nullptr || EntryCount(a) != EntryCount(b))
            return false;
        // EntryAt takes a non-const delegate, hence the casts; nothing is written through them.
        Delegate* left = const_cast<Delegate*>(a);
        Delegate* right = const_cast<Delegate*>(b);
        for (int32_t i = 0; i < EntryCount(a); ++i)
        {
            const Delegate* x = EntryAt(left, i);
            const Delegate* y = EntryAt(right, i);
            if (x->m_Target != y->m_Target || x->m_Method != y->m_Method)
                return false;
        }
        return true;
    }

    int32_t GetManagedDelegateCount(const Delegate* d)
    {
        return EntryCount(d);
    }

    // Unlike EntryAt, this checks its arguments. A null delegate raises a null reference, and an
    // index outside 0 to count - 1 raises IndexOutOfRangeException. A single delegate accepts
    // index 0 and returns itself.
    Delegate* GetManagedDelegateAt(Delegate* d, int32_t index)
    {
        if (d == nullptr)
            RaiseManagedNullReference();
        if (index < 0 || index >= EntryCount(d))
            RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
        return EntryAt(d, index);
    }

    // Joins the entries of a and then those of b into one flat list: [A, B] with C becomes [A, B,
    // C], not a list within a list. Neither input is changed, so other holders of them are
    // unaffected. If one side is null the other is returned as it is, without the class check;
    // ChangeManagedDelegateField makes up for that with its own check.
    Delegate* CombineManagedDelegates(Delegate* a, Delegate* b)
    {
        if (a == nullptr)
            return b;
        if (b == nullptr)
            return a;
        if (a->klass != b->klass)
            RaiseArgument("Delegates must be of the same type.");
        std::vector<Delegate*> entries;
        for (int32_t i = 0; i < EntryCount(a); ++i)
            entries.push_back(EntryAt(a, i));
        for (int32_t i = 0; i < EntryCount(b); ++i)
            entries.push_back(EntryAt(b, i));
        return FromEntries(a->klass, entries);
    }

    // Removes the last place where all entries of value occur next to each other in source. From
    // [A, B, A, B] without [A, B], the search starts at 4 - 2 = 2, matches at once and leaves the
    // first [A, B]. From [A, B, C] without [A, C] nothing is adjacent, so source itself comes
    // back. When value has more entries than source, start is negative and the loop does not run.
    Delegate* RemoveManagedDelegate(Delegate* source, Delegate* value)
    {
        if (source == nullptr || value == nullptr)
            return source;
        const int32_t count = EntryCount(source);
        const int32_t removed = EntryCount(value);
        for (int32_t start = count - removed; start >= 0; --start)
        {
            bool found = true;
            for (int32_t i = 0; found && i < removed; ++i)
            {
                const Delegate* x = EntryAt(source, start + i);
                const Delegate* y = EntryAt(value, i);
                found = x->m_Target == y->m_Target && x->m_Method == y->m_Method;
            }
            if (!found)
                continue;
            std::vector<Delegate*> entries;
            for (int32_t i = 0; i < count; ++i)
                if (i < start || i >= start + removed)
                    entries.push_back(EntryAt(source, i));
            // The rest may be one entry, which is returned as the original single delegate, or
            // none, which gives null.
            return FromEntries(source->klass, entries);
        }
        return source;
    }

    // ---- application domain --------------------------------------------------------------------

    AppDomain* AppDomain::get_CurrentDomain()
    {
        // The acquire load pairs with the exchange below, so a thread that sees the pointer also
        // sees the object's contents.
        AppDomain* domain = std::atomic_ref<AppDomain*>(s_CurrentDomain).load(std::memory_order_acquire);
        if (domain != nullptr)
            return domain;
        // Several threads may each allocate a domain, but the exchange succeeds only while the
        // field is null. The losers return the winner's object from expected, so handlers added by
        // different threads end up on the same domain. If the allocation gives null, the field
        // stays null and a later call tries again.
        auto* fresh = static_cast<AppDomain*>(AllocateManagedObject(&AppDomain::s_ManagedClass));
        AppDomain* expected = nullptr;
        if (std::atomic_ref<AppDomain*>(s_CurrentDomain).compare_exchange_strong(expected, fresh))
            return fresh;
        return expected;
    }

    // Updates an event field without a lock. The new delegate is computed from a snapshot and
    // stored only if the field still holds that snapshot. If another thread added a handler in
    // between, the exchange returns a different value and the loop combines again with the newer
    // list, so neither handler is lost.
    void ChangeManagedDelegateField(Delegate** field, Delegate* value, bool combine, const ManagedClass* requiredClass)
    {
        for (;;)
        {
            Delegate* current = *field;
            Delegate* changed = combine ? CombineManagedDelegates(current, value) : RemoveManagedDelegate(current, value);
            // Combining with an empty field returns value without looking at its class, so this
            // check keeps a delegate of another type out of the field. It runs before the
            // exchange, and the field is unchanged when it raises. A null requiredClass turns the
            // check off.
            if (changed != nullptr && requiredClass != nullptr && changed->klass != requiredClass)
                RaiseManagedException(CreateManagedException(&InvalidCastException::s_ManagedClass,
                                                             ("Specified cast is not valid: " + FullName(changed->klass) + " to " +
                                                              FullName(requiredClass)).c_str()));
            if (Threading::CompareExchangeReference(field, changed, current) == current)
                return;
        }
    }

    void AppDomain::add_UnhandledException(UnhandledExceptionEventHandler* handler)
    {
        CombineIntoManagedDelegateField(&m_UnhandledException, handler);
    }

    void AppDomain::remove_UnhandledException(UnhandledExceptionEventHandler* handler)
    {
        RemoveFromManagedDelegateField(&m_UnhandledException, handler);
    }

    // Calls the handlers registered on the current domain, if there are any. The field is read
    // once into a local, so a handler removed by another thread in the meantime cannot turn the
    // tested pointer into null before the call.
    void RaiseManagedUnhandledException(ManagedObject* exception, bool isTerminating)
    {
        AppDomain* domain = AppDomain::get_CurrentDomain();
        UnhandledExceptionEventHandler* handler = domain != nullptr ? domain->m_UnhandledException : nullptr;
        if (handler == nullptr)
            return;
        try
        {
            auto* arguments = static_cast<UnhandledExceptionEventArgs*>(AllocateManagedObject(&UnhandledExceptionEventArgs::s_ManagedClass));
            if (arguments == nullptr)
                return;
            arguments->m_Exception = exception;
            arguments->m_IsTerminating = isTerminating;
            handler->Invoke(domain, arguments);
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            // A managed exception thrown by a handler is logged and ends here, so reporting one
            // unhandled exception does not raise another to the caller. Exceptions of other C++
            // types are not caught.
            ErrorString(Format("Exception in an unhandled-exception handler: %s",
                               GetManagedExceptionMessage(thrown.GetException()).c_str()).c_str());
        }
    }

    void GC::SuppressFinalize(ManagedObject* object)
    {
        // The null check raises with the managed parameter name "obj", as the monitor methods
        // below do.
        if (object == nullptr)
            RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "obj"));
        SuppressManagedFinalizer(object);
    }

    namespace Threading
    {
        // ---- monitors --------------------------------------------------------------------------

        void Monitor::Enter(ManagedObject* object)
        {
            // The monitor is re-entrant: a thread that enters twice has count 2 and must exit
            // twice before another thread can get in.
            if (object == nullptr)
                RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "obj"));
            MonitorRecord* record = GetMonitorRecord(object, true);
            const uint32_t me = CurrentThreadToken();
            // A relaxed load is enough, because only this thread ever stores its own token in
            // owner. If the value equals me it is current, and count can be changed without
            // further synchronization.
            if (record->owner.load(std::memory_order_relaxed) == me)
            {
                ++record->count;
                return;
            }
            for (;;)
            {
                uint32_t current = 0;
                // Acquire order pairs with the release store in Exit, so the new owner sees what
                // the previous owner wrote, count included. The weak exchange may fail although
                // the monitor is free; current is then still 0.
                if (record->owner.compare_exchange_weak(current, me, std::memory_order_acquire, std::memory_order_relaxed))
                {
                    record->count = 1;
                    return;
                }
                // Waiting makes sense only for a real owner. After a spurious failure current is
                // 0, and waiting on 0 would sleep while the monitor is free, so the loop simply
                // tries again. Otherwise the wait ends once owner no longer holds the value that
                // was seen, and the thread competes anew.
                if (current != 0)
                    record->owner.wait(current, std::memory_order_relaxed);
            }
        }

        void Monitor::Exit(ManagedObject* object)
        {
            if (object == nullptr)
                RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "obj"));
            MonitorRecord* record = GetMonitorRecord(object, false);
            // Covers an object that was never entered, one that is free and one held by another
            // thread. The test must come before count is touched, since only the owner may write
            // it.
            if (record == nullptr || record->owner.load(std::memory_order_relaxed) != CurrentThreadToken())
                RaiseManagedException(CreateManagedException(&SynchronizationLockException::s_ManagedClass,
                                                             "Object synchronization method was called from an unsynchronized block of code."));
            if (--record->count != 0)
                return;
            // The count has reached 0 before the owner is cleared. After this store another thread
            // may own the record and set count to 1, so count must not be touched any more.
            // Clearing comes before notifying, or a woken thread could find the old owner and go
            // back to sleep.
            record->owner.store(0, std::memory_order_release);
            record->owner.notify_all();
        }

        // Answers for the calling thread only: a monitor held by another thread gives false, as
        // does an object without a record.
        bool Monitor::IsEntered(ManagedObject* object)
        {
            if (object == nullptr)
                RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "obj"));
            MonitorRecord* record = GetMonitorRecord(object, false);
            return record != nullptr && record->owner.load(std::memory_order_relaxed) == CurrentThreadToken();
        }

        ManagedObject* Interlocked::CompareExchange(ManagedObject** location, ManagedObject* value, ManagedObject* comparand)
        {
            if (location == nullptr)
                RaiseManagedNullReference();
            // A failed exchange writes the value it found into comparand, and after a successful
            // one comparand already equals the old value. Returning comparand thus gives the
            // previous content in both cases. The strong form matters: a spurious failure would
            // return comparand with nothing stored, and callers such as ChangeManagedDelegateField
            // would take that for success.
            std::atomic_ref<ManagedObject*>(*location).compare_exchange_strong(comparand, value, std::memory_order_acq_rel);
            return comparand;
        }

        // ---- synchronization contexts ------------------------------------------------------------

        void SynchronizationContext::Post(SendOrPostCallback* callback, ManagedObject* state)
        {
            if (callback == nullptr)
                RaiseManagedNullReference();
            // This base version runs the callback at once on the calling thread, so it has
            // finished when Post returns. The method is registered as virtual, so a derived
            // context can queue the work instead.
            callback->Invoke(state);
        }

        // The context is kept on the managed thread object, so each thread has its own. A thread
        // without such an object has no context, and null is returned.
        SynchronizationContext* SynchronizationContext::get_Current()
        {
            auto* thread = static_cast<Thread*>(GetManagedThreadObject());
            return thread != nullptr ? static_cast<SynchronizationContext*>(thread->m_SynchronizationContext) : nullptr;
        }

        void SynchronizationContext::SetSynchronizationContext(SynchronizationContext* context)
        {
            // Setting needs somewhere to store the context, so a native thread not yet known to
            // the runtime is attached first. A null context is stored as it is, after which
            // get_Current returns null.
            auto* thread = static_cast<Thread*>(IsManagedThreadAttached() ? GetManagedThreadObject() : AttachManagedThread());
            if (thread == nullptr)
                RaiseManagedExceptionByName("System", "InvalidOperationException", "the thread has no managed object");
            thread->m_SynchronizationContext = context;
        }
    }

    // ---- encoding ------------------------------------------------------------------------------

    namespace Text
    {
        // The encoding object is shared by all callers and made on the first call. What sets it
        // apart from the other encodings is its class, which the methods below test.
        Encoding* Encoding::get_UTF8()
        {
            Encoding* encoding = std::atomic_ref<Encoding*>(s_Utf8).load(std::memory_order_acquire);
            if (encoding != nullptr)
                return encoding;
            auto* fresh = static_cast<Encoding*>(AllocateManagedObject(&UTF8Encoding::s_ManagedClass));
            Encoding* expected = nullptr;
            if (std::atomic_ref<Encoding*>(s_Utf8).compare_exchange_strong(expected, fresh))
                return fresh;
            return expected;
        }

        Encoding* Encoding::get_ASCII()
        {
            Encoding* encoding = std::atomic_ref<Encoding*>(s_Ascii).load(std::memory_order_acquire);
            if (encoding != nullptr)
                return encoding;
            auto* fresh = static_cast<Encoding*>(AllocateManagedObject(&ASCIIEncoding::s_ManagedClass));
            Encoding* expected = nullptr;
            if (std::atomic_ref<Encoding*>(s_Ascii).compare_exchange_strong(expected, fresh))
                return fresh;
            return expected;
        }

        namespace
        {
        // The class must be exactly this one. Whatever is neither ASCIIEncoding nor Latin1Encoding
        // takes the UTF-8 path in get_WebName, GetBytes and GetString, so a new encoding class
        // needs its own test in those three methods.
        bool IsAscii(const Encoding* encoding) { return encoding->klass == &ASCIIEncoding::s_ManagedClass; }
        bool IsLatin1(const Encoding* encoding) { return encoding->klass == &Latin1Encoding::s_ManagedClass; }

        Encoding* GetLatin1()
        {
            Encoding* encoding = std::atomic_ref<Encoding*>(s_Latin1).load(std::memory_order_acquire);
            if (encoding != nullptr)
                return encoding;
            auto* fresh = static_cast<Encoding*>(AllocateManagedObject(&Latin1Encoding::s_ManagedClass));
            Encoding* expected = nullptr;
            if (std::atomic_ref<Encoding*>(s_Latin1).compare_exchange_strong(expected, fresh))
                return fresh;
            return expected;
        }
        }

        // Matches a fixed list of names without regard to case. An unknown name raises an
        // ArgumentException that quotes the name as the caller wrote it, so this never returns
        // null for it.
        Encoding* Encoding::GetEncoding(ManagedString* name)
        {
            if (name == nullptr)
                RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "name"));
            std::string key = ManagedStringToUtf8(name);
            // Lower-casing is done by hand so that the result does not depend on the C locale: 'U'
            // is 85 and becomes 117, 'u'. Bytes outside A to Z are left alone.
            for (char& c : key)
                c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
            if (key == "utf-8" || key == "utf8")
                return get_UTF8();
            if (key == "us-ascii" || key == "ascii" || key == "ansi_x3.4-1968")
                return get_ASCII();
            if (key == "iso-8859-1" || key == "iso8859-1" || key == "latin1" || key == "l1" || key == "iso_8859-1")
                return GetLatin1();
            const std::string message = "'" + ManagedStringToUtf8(name) + "' is not a supported encoding name.";
            RaiseManagedException(CreateManagedException(&ArgumentException::s_ManagedClass, message.c_str()));
        }

        ManagedString* Encoding::get_WebName()
        {
            // The second argument is the length of the literal in bytes and must be changed
            // together with the text.
            if (IsLatin1(this))
                return NewManagedString("iso-8859-1", 10);
            return IsAscii(this) ? NewManagedString("us-ascii", 8) : NewManagedString("utf-8", 5);
        }

        ManagedArray* Encoding::GetBytes(ManagedString* text)
        {
            if (text == nullptr)
                RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "s"));
            if (IsAscii(this) || IsLatin1(this))
            {
                // Characters below the limit are their own byte value and anything else becomes
                // '?'. U+00E9 gives 0xE9 in Latin-1 but '?' in ASCII. The loop works on UTF-16
                // units, so a character stored as a surrogate pair gives two question marks, and
                // the array always has as many bytes as the text has units.
                const char16_t limit = IsAscii(this) ? 0x80 : 0x100;
                ManagedArray* bytes = NewManagedArray(&ManagedCore::g_Byte, text->length);
                if (bytes == nullptr)
                    RaiseManagedExceptionByName("System", "OutOfMemoryException", "bytes");
                for (int32_t i = 0; i < text->length; ++i)
                    bytes->At<uint8_t>(i) = text->chars[i] < limit ? uint8_t(text->chars[i]) : uint8_t('?');
                return bytes;
            }
            // The byte count is known only after conversion, so the text is converted into an
            // oversized buffer first and the managed array is then allocated at the exact size.
            std::string utf8(size_t(text->length) * 4, '\0');
            utf8.resize(ConvertManagedStringToUtf8(text, utf8.data()));
            ManagedArray* bytes = NewManagedArray(&ManagedCore::g_Byte, int32_t(utf8.size()));
            if (bytes == nullptr)
                RaiseManagedExceptionByName("System", "OutOfMemoryException", "bytes");
            std::memcpy(bytes->Elements(), utf8.data(), utf8.size());
            return bytes;
        }

        ManagedString* Encoding::GetString(ManagedArray* bytes)
        {
            if (bytes == nullptr)
                RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "bytes"));
            return GetString(bytes, 0, bytes->length);
        }

        ManagedString* Encoding::GetString(ManagedArray* bytes, int32_t index, int32_t count)
        {
            if (bytes == nullptr)
                RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "bytes"));
            // Written as a subtraction because index + count could overflow. With 10 bytes and a
            // count of 4, the largest index allowed is 6. A count above the length makes the right
            // side negative and is refused for every index. An index equal to the length passes
            // with a count of 0 and gives an empty string.
            if (index < 0 || count < 0 || index > bytes->length - count)
                RaiseManagedException(CreateManagedException(&ArgumentOutOfRangeException::s_ManagedClass, "index"));
            const char* start = static_cast<const char*>(bytes->Elements()) + index;
            if (IsAscii(this))
            {
                // The text starts out as question marks and only bytes below 0x80 are copied over
                // them, so other bytes each show as one '?'.
                std::u16string text(size_t(count), u'?');
                for (int32_t i = 0; i < count; ++i)
                    if (uint8_t(start[i]) < 0x80)
                        text[size_t(i)] = char16_t(start[i]);
                return NewManagedStringUtf16(text.data(), int32_t(text.size()));
            }
            if (IsLatin1(this))
            {
                // Each byte is the code point of the same number.
                std::u16string text(size_t(count), u'\0');
                // The cast through uint8_t is needed where char is signed: 0xE9 would otherwise be
                // extended to 0xFFE9.
                for (int32_t i = 0; i < count; ++i)
                    text[size_t(i)] = char16_t(uint8_t(start[i]));
                return NewManagedStringUtf16(text.data(), int32_t(text.size()));
            }
            return NewManagedString(start, size_t(count));
        }
    }

    // ---- text writers and the console --------------------------------------------------------------

    namespace IO
    {
        // Sends one character through the writer's method table, so an override registered by a
        // derived managed class is found. TextWriter's overload is looked up first, because that
        // is what GetManagedVirtualMethod maps to the override. The writer is passed as the first
        // argument, and the pointer type in the cast must match the registered Write(char16_t).
        void WriteCharacter(TextWriter* writer, char16_t value)
        {
            if (writer == nullptr)
                RaiseManagedNullReference();
            const ManagedMethod* method = GetManagedVirtualMethod(writer, FindOverload(&TextWriter::s_ManagedClass, "Write", &ManagedCore::g_Char));
            reinterpret_cast<void (*)(void*, char16_t)>(method->function)(writer, value);
        }

        // The string counterpart of WriteCharacter. A null string is passed on to the override, so
        // each override has to cope with it.
        void WriteText(TextWriter* writer, ManagedString* value)
        {
            if (writer == nullptr)
                RaiseManagedNullReference();
            const ManagedMethod* method = GetManagedVirtualMethod(writer, FindOverload(&TextWriter::s_ManagedClass, "Write", &ManagedCore::g_String));
            reinterpret_cast<void (*)(void*, ManagedString*)>(method->function)(writer, value);
        }

        // The base writer drops the character. Since the other base methods end up here one
        // character at a time, a derived writer can override this method alone and still receive
        // strings, buffers and lines.
        void TextWriter::Write(char16_t) {}

        void TextWriter::Write(ManagedString* value)
        {
            if (value == nullptr)
                return;
            // Each character is dispatched through the method table again, not sent to the base
            // version, which would discard it.
            for (int32_t i = 0; i < value->length; ++i)
                WriteCharacter(this, value->chars[i]);
        }

        void TextWriter::Write(ManagedArray* buffer, int32_t index, int32_t count)
        {
            if (buffer == nullptr)
                RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "buffer"));
            // The sum is made in 64 bits: an index of 2147483647 with a count of 1 would overflow
            // in 32 bits and might pass the test.
            if (index < 0 || count < 0 || int64_t(index) + count > buffer->length)
                RaiseManagedException(CreateManagedException(&ArgumentOutOfRangeException::s_ManagedClass, "index"));
            // The elements are read as char16_t, so the buffer must be an array of characters; its
            // element type is not checked. The range becomes a string so that a writer overriding
            // the string form gets it in one piece.
            WriteText(this, NewManagedStringUtf16(static_cast<const char16_t*>(buffer->Elements()) + index, count));
        }

        // The text and the line end are two separate calls, so output from another thread can fall
        // between them. The line end is a single '\n'. With the writers defined here a null value
        // writes just the line end.
        void TextWriter::WriteLine(ManagedString* value)
        {
            WriteText(this, value);
            WriteCharacter(this, u'\n');
        }

        Text::Encoding* TextWriter::get_Encoding() { return Text::Encoding::get_UTF8(); }
    }

    // Null means that no writer has been created or set yet. SetOut refuses null, so the field
    // never returns to that state.
    IO::TextWriter* Console::s_Out = nullptr;

    IO::TextWriter* Console::get_Out()
    {
        IO::TextWriter* writer = std::atomic_ref<IO::TextWriter*>(s_Out).load(std::memory_order_acquire);
        if (writer != nullptr)
            return writer;
        // The exchange replaces null only. If SetOut stores a writer between the load and this
        // point, that writer is kept and returned, and the fresh one is dropped.
        auto* fresh = static_cast<IO::TextWriter*>(AllocateManagedObject(&StandardOutputWriter::s_ManagedClass));
        IO::TextWriter* expected = nullptr;
        if (std::atomic_ref<IO::TextWriter*>(s_Out).compare_exchange_strong(expected, fresh))
            return fresh;
        return expected;
    }

    void Console::SetOut(IO::TextWriter* writer)
    {
        if (writer == nullptr)
            RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "newOut"));
        // The release store pairs with the acquire load in get_Out, so a thread that picks up the
        // new writer sees it fully built. The previous writer is neither flushed nor closed.
        std::atomic_ref<IO::TextWriter*>(s_Out).store(writer, std::memory_order_release);
    }

    void Console::Write(ManagedString* value) { IO::WriteText(get_Out(), value); }

    // Calls the writer's own WriteLine override, so a writer can treat a line differently from
    // text followed by '\n'. The name and a count of 1 are enough here, since TextWriter registers
    // just one WriteLine.
    void Console::WriteLine(ManagedString* value)
    {
        IO::TextWriter* writer = get_Out();
        const ManagedMethod* method = FindManagedVirtualOverride(writer, &IO::TextWriter::s_ManagedClass, "WriteLine", 1);
        reinterpret_cast<void (*)(void*, ManagedString*)>(method->function)(writer, value);
    }
}

// ---- registration ----------------------------------------------------------------------------------

using namespace System;

// The names in these tables are what lookups use at run time: "Invoke", "Write" and "WriteLine"
// are found as strings, so renaming an entry still compiles but breaks its callers. Overloaded
// members need the static_cast to select one function. Where the C++ name differs, as with
// WriteCharacter and WriteString, the entry gives the managed name explicitly. Classes marked both
// sealed and abstract, such as Monitor and Console, are what managed code knows as static classes.
ZELKO_BEGIN_MANAGED_CLASS(System::Delegate, CORLIB, "System", "Delegate", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
    ZELKO_FIELD(m_Target, kManagedFieldPrivate)
    ZELKO_FIELD(m_Method, kManagedFieldPrivate)
    ZELKO_FIELD(m_Function, kManagedFieldPrivate)
    ZELKO_FIELD(m_InvocationList, kManagedFieldPrivate)
    ZELKO_METHOD(get_Target, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::MulticastDelegate, CORLIB, "System", "MulticastDelegate", System::Delegate)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::EventArgs, CORLIB, "System", "EventArgs", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::UnhandledExceptionEventArgs, CORLIB, "System", "UnhandledExceptionEventArgs", System::EventArgs)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Exception, kManagedFieldPrivate)
    ZELKO_FIELD(m_IsTerminating, kManagedFieldPrivate)
    ZELKO_METHOD(get_ExceptionObject, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_IsTerminating, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::UnhandledExceptionEventHandler, CORLIB, "System", "UnhandledExceptionEventHandler",
                          System::MulticastDelegate)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::AppDomain, CORLIB, "System", "AppDomain", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_UnhandledException, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(s_CurrentDomain, "s_CurrentDomain", kManagedFieldPrivate)
    ZELKO_METHOD(get_CurrentDomain, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(add_UnhandledException, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(remove_UnhandledException, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::GC, CORLIB, "System", "GC", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(SuppressFinalize, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Threading::Monitor, CORLIB, "System.Threading", "Monitor", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(Enter, kManagedMethodPublic)
    ZELKO_METHOD(Exit, kManagedMethodPublic)
    ZELKO_METHOD(IsEntered, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Threading::Interlocked, CORLIB, "System.Threading", "Interlocked", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(CompareExchange, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Threading::SendOrPostCallback, CORLIB, "System.Threading", "SendOrPostCallback",
                          System::MulticastDelegate)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Threading::SynchronizationContext, CORLIB, "System.Threading", "SynchronizationContext",
                          ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Post, kManagedMethodPublic)
    ZELKO_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SetSynchronizationContext, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Threading::SynchronizationLockException, CORLIB, "System.Threading",
                          "SynchronizationLockException", System::SystemException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Text::Encoding, CORLIB, "System.Text", "Encoding", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_STATIC_FIELD(s_Utf8, "s_Utf8", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(s_Ascii, "s_Ascii", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(s_Latin1, "s_Latin1", kManagedFieldPrivate)
    ZELKO_METHOD(get_UTF8, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_ASCII, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(GetEncoding, kManagedMethodPublic)
    ZELKO_METHOD(get_WebName, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(GetBytes, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<ManagedString* (Self::*)(ManagedArray*)>(&Self::GetString), "GetString", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<ManagedString* (Self::*)(ManagedArray*, int32_t, int32_t)>(&Self::GetString), "GetString",
                       kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Text::UTF8Encoding, CORLIB, "System.Text", "UTF8Encoding", System::Text::Encoding)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Text::ASCIIEncoding, CORLIB, "System.Text", "ASCIIEncoding", System::Text::Encoding)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Text::Latin1Encoding, CORLIB, "System.Text", "Latin1Encoding", System::Text::Encoding)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::IO::TextWriter, CORLIB, "System.IO", "TextWriter", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(char16_t)>(&Self::Write), "Write", kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedString*)>(&Self::Write), "Write", kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_METHOD_NAMED(static_cast<void (Self::*)(ManagedArray*, int32_t, int32_t)>(&Self::Write), "Write",
                       kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_VIRTUAL_METHOD(WriteLine, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Encoding, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(StandardOutputWriter, CORLIB, "System.IO", "StandardOutputWriter", System::IO::TextWriter)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_METHOD_NAMED(&Self::WriteCharacter, "Write", kManagedMethodPublic | kManagedMethodVirtual)
    ZELKO_METHOD_NAMED(&Self::WriteString, "Write", kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Console, CORLIB, "System", "Console", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_STATIC_FIELD(System::Console::s_Out, "s_Out", kManagedFieldPrivate)
    ZELKO_METHOD(get_Out, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SetOut, kManagedMethodPublic)
    ZELKO_METHOD(Write, kManagedMethodPublic)
    ZELKO_METHOD(WriteLine, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

// ---- local date and time ------------------------------------------------------------------------

namespace System
{
    // Reads the system clock and shifts it by the zone's current offset, so the ticks describe
    // local wall time. A tick is 100 nanoseconds: 10000000 to the second, and tv_nsec / 100 for
    // the fraction. At 1.5 seconds after the Unix epoch with an offset of 3600, localSeconds is
    // 3601 and the ticks are 621355968000000000 + 36010000000 + 5000000 = 621356004015000000.
    DateTime DateTime::get_Now()
    {
        // Ticks from 0001-01-01 to the Unix epoch.
        constexpr int64_t kUnixEpochTicks = 621355968000000000ll;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        tm local{};
        const time_t seconds = now.tv_sec;
        // The reentrant form fills a caller-owned struct, so threads do not share a result. It
        // also sets tm_gmtoff, the seconds east of UTC with daylight saving included.
        localtime_r(&seconds, &local);
        const int64_t localSeconds = int64_t(seconds) + int64_t(local.tm_gmtoff);
        const int64_t ticks = kUnixEpochTicks + localSeconds * 10000000ll + int64_t(now.tv_nsec / 100);
        // The kind is stored in the same 64-bit value as the ticks, in bits outside kTicksMask, so
        // the two can be joined with an OR.
        return DateTime{uint64_t(ticks) | kKindLocal};
    }

    namespace
    {
        // 86400 seconds of 10000000 ticks. Multiplied by the 719162 days below it gives
        // 621355968000000000, the epoch constant used in get_Now.
        constexpr int64_t kTicksPerDay = 864000000000ll;
        // Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
        constexpr int64_t kDaysToUnixEpoch = 719162;

        // Being marked as not returning, it lets the checks in the constructor run one after
        // another without a return after each.
        [[noreturn]] void RaiseDateOutOfRange(const char* message)
        {
            RaiseManagedExceptionByName("System", "ArgumentOutOfRangeException", message);
        }

        // Days since 1970-01-01 of a Gregorian date, and back (valid over the whole date range).
        int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
        {
            // The year is taken to begin in March, so the leap day is the last day of the year and
            // does not shift the other months. January and February therefore belong to the year
            // before.
            year -= month <= 2 ? 1 : 0;
            // An era is 400 years, after which the Gregorian calendar repeats. Subtracting 399
            // from a negative year makes the division round down, so yearOfEra stays within 0 to
            // 399.
            const int64_t era = (year >= 0 ? year : year - 399) / 400;
            const int64_t yearOfEra = year - era * 400;
            // Months count from March as 0 to February as 11, and (153 * m + 2) / 5 gives the days
            // before month m: 0 for March, 31 for April, 61 for May.
            const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
            const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
            // An era has 146097 days, and 719468 is the distance from 0000-03-01 to the Unix
            // epoch. For 1970-01-01 the year becomes 1969, era 4, yearOfEra 369 and dayOfYear 306;
            // dayOfEra is 134685 + 92 - 3 + 306 = 135080, and 584388 + 135080 - 719468 = 0.
            return era * 146097 + dayOfEra - 719468;
        }
        void CivilFromDays(int64_t days, int64_t& year, int64_t& month, int64_t& day)
        {
            // Moves the origin to 0000-03-01, so this undoes DaysFromCivil step by step.
            days += 719468;
            const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
            const int64_t dayOfEra = days - era * 146097;
            // Takes the leap days out so that dividing by 365 gives whole years: one off per four
            // years, one back per century, and one off for the last day of the era. Without the
            // last term, day 146096 would come out as year 400 instead of 399. Day 135080 gives
            // (135080 - 92 + 3) / 365 = 369.
            const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
            const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
            const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
            day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
            // Turns the March-based index back into a calendar month: 0 becomes 3 and 9 becomes
            // 12, while 10 and 11 become January and February, for which the next line adds the
            // year back.
            month = monthIndex + (monthIndex < 10 ? 3 : -9);
            year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        }
        // 2024 and 2000 are leap years; 1900 is not, being divisible by 100 but not by 400.
        bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
    }

    void DateTime::Ctor(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
    {
        static const int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The month has to be checked before it is used as an index into kMonthDays below.
        if (year < 1 || year > 9999 || month < 1 || month > 12)
            RaiseDateOutOfRange("Year, Month, and Day parameters describe an un-representable DateTime.");
        const int32_t monthDays = kMonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
        if (day < 1 || day > monthDays)
            RaiseDateOutOfRange("Year, Month, and Day parameters describe an un-representable DateTime.");
        // Second 60 is refused, so a leap second cannot be represented.
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            RaiseDateOutOfRange("Hour, Minute, and Second parameters describe an un-representable DateTime.");
        // The sum counts days from 0001-01-01, which itself gives 0. For 1970-01-02 03:04:05 it is
        // 1 + 719162 = 719163 days, and the time of day adds 10800 + 240 + 5 = 11045 seconds. No
        // kind bits are set in the result.
        const int64_t days = DaysFromCivil(year, month, day) + kDaysToUnixEpoch;
        dateData = uint64_t(days * kTicksPerDay + (int64_t(hour) * 3600 + minute * 60 + second) * kTicksPerSecond);
    }

    // The value is rounded to whole milliseconds before it is added, halves going away from zero:
    // 1.2346 seconds becomes 1235 milliseconds, or 12350000 ticks, and -1.2346 becomes -1235. The
    // object is not changed; a new value is returned.
    DateTime DateTime::AddSeconds(double value) const
    {
        constexpr double kMillisecondsToYear10000 = double(kEndTicks / 10000);
        const double milliseconds = value * 1000.0 + (value >= 0.0 ? 0.5 : -0.5);
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too. It must come before the cast to int64_t, which is undefined for values that
        // do not fit.
        if (!(milliseconds > -kMillisecondsToYear10000 && milliseconds < kMillisecondsToYear10000))
            RaiseDateOutOfRange("Value to add was out of range.");
        const int64_t ticks = get_Ticks() + int64_t(milliseconds) * 10000;
        if (ticks < 0 || ticks >= kEndTicks)
            RaiseDateOutOfRange("The added or subtracted value results in an un-representable DateTime.");
        // The bits outside the tick mask are carried over, so the result keeps the kind of the
        // original.
        return DateTime{uint64_t(ticks) | (dateData & ~kTicksMask)};
    }

    // Uses a fixed layout with the month first, whatever the locale, for example "01/02/1970
    // 03:04:05". The fraction of a second is cut off and the kind is not shown.
    ManagedString* DateTime::ToString() const
    {
        const int64_t ticks = get_Ticks();
        int64_t year = 0, month = 0, day = 0;
        // The ticks count days from year 1 while CivilFromDays counts from 1970, so the difference
        // is taken off first.
        CivilFromDays(ticks / kTicksPerDay - kDaysToUnixEpoch, year, month, day);
        const int64_t secondOfDay = (ticks % kTicksPerDay) / kTicksPerSecond;
        char text[32];
        const int length = std::snprintf(text, sizeof(text), "%02d/%02d/%04d %02d:%02d:%02d", int(month), int(day), int(year),
                                         int(secondOfDay / 3600), int(secondOfDay / 60 % 60), int(secondOfDay % 60));
        return NewManagedString(text, size_t(length));
    }

    // Walks the format from left to right and handles quoted text, an escaped character or a run
    // of one repeated letter at each step. With "yyyy-MM-dd" the run of four y writes the year,
    // and the hyphens are copied as they stand. A null or empty format falls back to the fixed
    // layout of ToString.
    ManagedString* DateTime::ToStringFormatted(ManagedString* format) const
    {
        if (format == nullptr || format->length == 0)
            return ToString();
        const int64_t ticks = get_Ticks();
        int64_t year = 0, month = 0, day = 0;
        CivilFromDays(ticks / kTicksPerDay - kDaysToUnixEpoch, year, month, day);
        const int64_t tickOfDay = ticks % kTicksPerDay;
        const int64_t secondOfDay = tickOfDay / kTicksPerSecond;
        const int64_t hour = secondOfDay / 3600;
        const char16_t* chars = format->chars;
        const int32_t length = format->length;
        std::u16string out;
        // Pads with zeros to at least the given number of digits; a longer number is written in
        // full.
        auto number = [&out](int64_t value, int digits) {
            char text[24];
            const int written = std::snprintf(text, sizeof(text), "%0*lld", digits, static_cast<long long>(value));
            out.append(text, text + written);
        };
        // The raise does not return, and the code after each call relies on that: it may use a
        // position that was just found to be past the end.
        auto refuse = [] { RaiseManagedExceptionByName("System", "FormatException", "Input string was not in a correct format."); };
        for (int32_t i = 0; i < length;)
        {
            const char16_t c = chars[i];
            // Text between two equal quotes is copied literally, and the other kind of quote may
            // appear inside it. An empty pair writes nothing, and a missing closing quote is a
            // format error.
            if (c == u'\'' || c == u'"')
            {
                int32_t end = i + 1;
                while (end < length && chars[end] != c)
                    ++end;
                if (end == length)
                    refuse();
                out.append(chars + i + 1, chars + end);
                i = end + 1;
                continue;
            }
            // The character after a backslash is copied whatever it is, so "\\d" in C++ source
            // writes a plain d. A backslash at the end has nothing to escape and is refused.
            if (c == u'\\')
            {
                if (i + 1 == length)
                    refuse();
                out += chars[i + 1];
                i += 2;
                continue;
            }
            // The length of the run selects the width of the field, so "HH" is one two-digit hour
            // and not two hours.
            int32_t run = 1;
            while (i + run < length && chars[i + run] == c)
                ++run;
            switch (c)
            {
            // One or two letters give the year within the century, three to five the full year
            // with zero padding. For 2005, "y" gives 5, "yy" gives 05, "yyyy" gives 2005 and
            // "yyyyy" gives 02005.
            case u'y': if (run > 5) refuse(); number(run <= 2 ? year % 100 : year, run == 1 ? 1 : run); break;
            // More than two letters would ask for a month name, and the same goes for day names
            // with d. Names are not provided, so such runs are refused.
            case u'M': if (run > 2) refuse(); number(month, run); break;
            case u'd': if (run > 2) refuse(); number(day, run); break;
            case u'H': if (run > 2) refuse(); number(hour, run); break;
            // The 12-hour clock has no hour 0: hours 0 and 12 both show as 12, and 13 shows as 1.
            case u'h': if (run > 2) refuse(); number(hour % 12 == 0 ? 12 : hour % 12, run); break;
            case u'm': if (run > 2) refuse(); number(secondOfDay / 60 % 60, run); break;
            case u's': if (run > 2) refuse(); number(secondOfDay % 60, run); break;
            case u'f':
            {
                // A second holds 10000000 ticks, so there are at most seven decimal digits to
                // show.
                if (run > 7)
                    refuse();
                int64_t fraction = tickOfDay % kTicksPerSecond;
                // Drops the digits that were not asked for, without rounding. A fraction of
                // 1234567 with "fff" is divided by 10 four times and gives 123; 500000 gives 50,
                // which the padding turns into "050".
                for (int32_t cut = run; cut < 7; ++cut)
                    fraction /= 10;
                number(fraction, run);
                break;
            }
            // These letters have a meaning in format strings that is not provided here. Raising an
            // error keeps them from being copied into the output as if they were plain text.
            case u't': case u'z': case u'K': case u'g': case u'F': refuse(); break;
            // Everything else is copied as written, including '/', ':' and letters without a case
            // above, so "yyyy-MM-ddTHH:mm" needs no quotes around the T.
            default: out.append(size_t(run), c); break;
            }
            i += run;
        }
        return NewManagedStringUtf16(out.data(), int32_t(out.size()));
    }
}

// The single field dateData holds both ticks and kind. Two methods are registered as "ToString"; a
// lookup tells them apart by their parameter counts, 0 and 1.
ZELKO_BEGIN_MANAGED_VALUE_TYPE(System::DateTime, CORLIB, "System", "DateTime")
    ZELKO_FIELD(dateData, kManagedFieldPrivate)
    ZELKO_METHOD(get_Now, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_MinValue, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(AddSeconds, kManagedMethodPublic)
    ZELKO_METHOD(get_Ticks, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Kind, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
    ZELKO_METHOD_NAMED(&Self::ToStringFormatted, "ToString", kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
