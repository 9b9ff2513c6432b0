#pragma once
// The runtime's internal-call table and the lazily bound slot each managed wrapper owns.
// Names are registered before managed code runs (main thread); resolution may happen on any
// thread. A slot goes from null to its function and stays until its name is registered again
// with another function, which unbinds it (it binds the new one on its next call); two threads
// binding the same slot store the same address.
#include "Platform/ManagedRuntime/InternalCallSignature.h"
#include <atomic>
#include <cstdint>

// Adds or replaces the entry for the name.
void AddManagedInternalCall(const char* name, const void* function, uint64_t fingerprint);
// The full name first, then the part before its first "(". Null when absent or when the
// entry's fingerprint differs from the caller's (both non-zero); the mismatch is logged.
const void* ResolveManagedInternalCall(const char* fullName, uint64_t fingerprint);

// One call site's binding: the resolved function, and its link in the table's list of bound slots
// (changed under the table's lock only).
struct ManagedInternalCallSlot
{
    const char* fullName;
    std::atomic<const void*> function;
    ManagedInternalCallSlot* nextBound;
    bool listed;

    explicit constexpr ManagedInternalCallSlot(const char* name) : fullName(name), function(nullptr), nextBound(nullptr), listed(false) {}
};

// Resolves the slot or raises MissingMethodException with the full name (the slot stays null).
const void* BindManagedInternalCall(ManagedInternalCallSlot& slot, uint64_t fingerprint);
// Takes a bound slot out of the table's list before the slot goes away.
void ForgetManagedInternalCallSlot(ManagedInternalCallSlot& slot);

// One wrapper's slot: after the first call, a call costs one load, one test and one indirect call.
template<class Signature> class ManagedInternalCall;

template<class R, class... A>
class ManagedInternalCall<R(A...)>
{
public:
    typedef R (*Function)(A...);

    explicit constexpr ManagedInternalCall(const char* fullName) : m_Slot(fullName) {}
    ~ManagedInternalCall()
    {
        if (m_Slot.function.load(std::memory_order_acquire) != nullptr)
            ForgetManagedInternalCallSlot(m_Slot);
    }
    ManagedInternalCall(const ManagedInternalCall&) = delete;
    ManagedInternalCall& operator=(const ManagedInternalCall&) = delete;

    R operator()(A... arguments)
    {
        const void* function = m_Slot.function.load(std::memory_order_acquire);
        // Hint measured by bench/ScriptingInvocationBenchmarks.cpp (InternalCall).
        if (function == nullptr) [[unlikely]]
            return BindAndCall(arguments...);
        return ToFunction(function)(arguments...);
    }

    bool IsBound() const { return m_Slot.function.load(std::memory_order_acquire) != nullptr; }
    const char* GetFullName() const { return m_Slot.fullName; }

private:
    // Kept out of line so the bound path needs no frame of its own.
    // Hint measured by bench/ScriptingInvocationBenchmarks.cpp (InternalCall).
    __attribute__((noinline, cold)) R BindAndCall(A... arguments)
    {
        const void* function = BindManagedInternalCall(m_Slot, InternalCallSignatureFingerprint<Function>());
        return ToFunction(function)(arguments...);
    }

    // The slot holds the function as a plain address. A function pointer can't be cast directly
    // from a pointer to const data (clang refuses it), so the address goes through an integer.
    static Function ToFunction(const void* function)
    {
        static_assert(sizeof(Function) == sizeof(uintptr_t), "function pointers are addresses");
        return reinterpret_cast<Function>(reinterpret_cast<uintptr_t>(function));
    }

    ManagedInternalCallSlot m_Slot;
};
