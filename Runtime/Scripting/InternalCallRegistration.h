#pragma once
// The single entry through which native implementations become known to managed code by name
// ("Class::Method", without an argument list). Every observer hears of each pair before the
// runtime's table does. Main thread, during start-up; observers added later hear nothing of
// earlier names.
#include "Platform/ManagedRuntime/InternalCallSignature.h"
#include <cstdint>

typedef void (*InternalCallObserver)(const char* name, const void* function);

// Untyped: the binding on the managed side cannot check the signature.
void RegisterInternalCall(const char* name, const void* function);
void RegisterInternalCallWithFingerprint(const char* name, const void* function, uint64_t fingerprint);
void AddInternalCallObserver(InternalCallObserver observer);

// Typed: the managed slot checks at binding that it expects the same function type.
template<class R, class... A>
void RegisterInternalCall(const char* name, R (*function)(A...))
{
    RegisterInternalCallWithFingerprint(name, reinterpret_cast<const void*>(function),
                                        InternalCallSignatureFingerprint<R (*)(A...)>());
}

// Defines Register_<Class>_<Method>(), which registers the native <Class>_<Method> under the
// managed name "<Namespace>.<Class>::<Method>"; Namespace is a string literal ("ZelkoEngine",
// "ZelkoEngine.Networking", ...). Every binding source names its calls through this one form.
#define ZELKO_REGISTER_INTERNAL_CALL(NAMESPACE, CLASS, METHOD) \
    void Register_##CLASS##_##METHOD() { RegisterInternalCall(NAMESPACE "." #CLASS "::" #METHOD, &CLASS##_##METHOD); }
