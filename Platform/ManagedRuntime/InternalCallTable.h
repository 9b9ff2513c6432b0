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

// Resolves the slot or raises MissingMethodException with the full name (the slot stays null).
const void* BindManagedInternalCall(const char* fullName, uint64_t fingerprint, std::atomic<const void*>& slot);
// Takes a bound slot out of the table's list before the slot goes away.
void ForgetManagedInternalCallSlot(std::atomic<const void*>& slot);

// One wrapper's slot: after the first call, a call costs one load, one test and one indirect call.
template<class Signature> class ManagedInternalCall;

template<class R, class... A>
class ManagedInternalCall<R(A...)>
{
public:
    typedef R (*Function)(A...);

    explicit constexpr ManagedInternalCall(const char* fullName) : m_FullName(fullName), m_Slot(nullptr) {}
    ~ManagedInternalCall()
    {
        if (m_Slot.load(std::memory_order_acquire) != nullptr)
            ForgetManagedInternalCallSlot(m_Slot);
    }
    ManagedInternalCall(const ManagedInternalCall&) = delete;
    ManagedInternalCall& operator=(const ManagedInternalCall&) = delete;

    R operator()(A... arguments)
    {
        const void* function = m_Slot.load(std::memory_order_acquire);
        if (function == nullptr) [[unlikely]]
            return BindAndCall(arguments...);
        return ToFunction(function)(arguments...);
    }

    bool IsBound() const { return m_Slot.load(std::memory_order_acquire) != nullptr; }
    const char* GetFullName() const { return m_FullName; }

private:
    // Kept out of line so the bound path needs no frame of its own.
    __attribute__((noinline, cold)) R BindAndCall(A... arguments)
    {
        const void* function = BindManagedInternalCall(m_FullName, InternalCallSignatureFingerprint<Function>(), m_Slot);
        return ToFunction(function)(arguments...);
    }

    // The slot holds the function as a plain address. A function pointer can't be cast directly
    // from a pointer to const data (clang refuses it), so the address goes through an integer.
    static Function ToFunction(const void* function)
    {
        static_assert(sizeof(Function) == sizeof(uintptr_t), "function pointers are addresses");
        return reinterpret_cast<Function>(reinterpret_cast<uintptr_t>(function));
    }

    const char* m_FullName;
    std::atomic<const void*> m_Slot;
};
