#pragma once
// Calling a managed method from native code. The invoker unpacks the argument-pointer array:
// by-value arguments are addresses of their values, references are the references themselves,
// value types and out parameters are addresses of the caller's data. Nothing is allocated
// unless the result is a value type that has to be boxed.
#include "Platform/ManagedRuntime/ManagedObject.h"

struct ManagedMethod;

constexpr int kManagedRawResultCapacity = 16;

// Calls the method on the target (ignored for static methods; the value's address for methods
// of value types). A managed exception is stored in exception and null returned. When rawResult
// is given, a value-type result of up to kManagedRawResultCapacity bytes is written there
// instead of being boxed (wider ones are still boxed).
ManagedObject* InvokeManagedMethod(const ManagedMethod* method, void* target, void** arguments,
                                   ManagedObject** exception, void* rawResult = nullptr);
