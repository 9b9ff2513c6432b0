#pragma once
// Managed exceptions travel through C++ frames as ManagedExceptionThrow. The thrown C++ object
// owns a strong GC handle to the managed exception (the collector does not scan exception
// storage), so the managed object stays alive while in flight. The invocation layer catches
// them; they never reach engine code.
#include "Platform/ManagedRuntime/ManagedObject.h"
#include <cstdint>
#include <string>
#include <vector>

struct ManagedMethod;

class ManagedExceptionThrow
{
public:
    explicit ManagedExceptionThrow(ManagedObject* exception);
    ManagedExceptionThrow(const ManagedExceptionThrow& other);
    ManagedExceptionThrow& operator=(const ManagedExceptionThrow&) = delete;
    ~ManagedExceptionThrow();

    ManagedObject* GetException() const;

private:
    uint32_t m_Handle;
};

// Records the stack trace (when the exception has none yet) and throws it.
[[noreturn]] void RaiseManagedException(ManagedObject* exception);

// An exception of the class with the message; the class must derive from System.Exception.
ManagedObject* CreateManagedException(ManagedClass* exceptionClass, const char* message);
// The class library's exception of that namespace and name; falls back to System.Exception.
ManagedObject* CreateManagedExceptionByName(const char* namespaze, const char* name, const char* message);
[[noreturn]] void RaiseManagedExceptionByName(const char* namespaze, const char* name, const char* message);
[[noreturn]] void RaiseManagedNullReference();
// The reference itself, for a member access through it: null raises NullReferenceException.
template<class T> T* ManagedNonNull(T* reference)
{
    if (reference == nullptr)
        RaiseManagedNullReference();
    return reference;
}
// System.ArgumentNullException "Value cannot be null." naming the parameter.
[[noreturn]] void RaiseManagedArgumentNull(const char* parameterName);

// Stack trace text in the managed form, one "Namespace.Type:Method(Params)" line per frame.
std::string GetManagedExceptionStackTrace(const ManagedObject* exception);
std::string CaptureManagedStackTrace();
// The registered methods of those frames, innermost first (frames of other C++ code left out).
std::vector<const ManagedMethod*> GetManagedExceptionMethods(const ManagedObject* exception);
std::vector<const ManagedMethod*> CaptureManagedMethods();
// The exception's message as UTF-8 (empty when it has none).
std::string GetManagedExceptionMessage(const ManagedObject* exception);
