#pragma once
// The reflection subset of the class library, read from the compiled-in class records: types by
// assembly-qualified name, their names, bases and relations, instance-method and constructor
// lookup by parameter types, parameter lists, generic instances made at run time, and invocation
// with the callee's exceptions wrapped in TargetInvocationException. Method and parameter
// objects are made on request; two describing the same method are equal. Any attached thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include <string>

namespace System
{
    namespace Reflection
    {
        enum BindingFlags : int32_t
        {
            kBindingInstance = 4,
            kBindingStatic = 8,
            kBindingPublic = 16,
            kBindingNonPublic = 32
        };

        struct MemberInfo : ManagedObject
        {
            ZELKO_MANAGED_CLASS();
        };

        // A method or constructor: its record.
        struct MethodBase : MemberInfo
        {
            void* m_Method; // const ManagedMethod*

            const ManagedMethod* GetMethod() const { return static_cast<const ManagedMethod*>(m_Method); }
            ManagedString* get_Name();
            ManagedArray* GetParameters();
            bool get_IsStatic();
            bool Equals(ManagedObject* other);
            int32_t GetHashCode();
            ZELKO_MANAGED_CLASS();
        };

        struct MethodInfo : MethodBase
        {
            Type* get_ReturnType();
            Type* get_DeclaringType();
            // Calls the method; its exception comes back as TargetInvocationException.
            ManagedObject* Invoke(ManagedObject* target, ManagedArray* arguments);
            static bool op_Equality(MethodInfo* a, MethodInfo* b);
            ZELKO_MANAGED_CLASS();
        };

        struct ConstructorInfo : MethodBase
        {
            // A new object of the declaring class with the constructor run on it.
            ManagedObject* Invoke(ManagedArray* arguments);
            ZELKO_MANAGED_CLASS();
        };

        struct ParameterInfo : ManagedObject
        {
            Type* m_ParameterType;
            int32_t m_Position;

            Type* get_ParameterType() { return m_ParameterType; }
            int32_t get_Position() { return m_Position; }
            ZELKO_MANAGED_CLASS();
        };

        struct TargetInvocationException : Exception
        {
            ZELKO_MANAGED_CLASS();
        };
    }

    // The members of System.Type, with the type as first argument.
    struct TypeOperations
    {
        // "Namespace.Name, Assembly[, Version=…]"; without an assembly part the class library is
        // searched. Null when nothing has that name.
        static Type* GetType(ManagedString* assemblyQualifiedName);
        static Type* get_BaseType(Type* self);
        static bool get_IsPrimitive(Type* self);
        static bool get_IsValueType(Type* self);
        static bool IsAssignableFrom(Type* self, Type* other);
        static ManagedString* get_FullName(Type* self);
        static ManagedString* get_AssemblyQualifiedName(Type* self);
        // An instance or static method (by the flags) of the name declared on the class itself
        // whose parameters accept the types: equal, or a base class or interface of the given
        // type, or System.Object. The exact match wins over a wider one.
        static Reflection::MethodInfo* GetMethod(Type* self, ManagedString* name, int32_t bindingFlags, ManagedArray* types);
        static Reflection::ConstructorInfo* GetConstructor(Type* self, ManagedArray* types);
        static Type* MakeGenericType(Type* self, ManagedArray* typeArguments);
        static Type* GetTypeOfObject(ManagedObject* object);
    };
}

ZELKO_DECLARE_MANAGED_ENUM(System::Reflection::BindingFlags);

System::Type* GetManagedType(ManagedClass* klass);
System::Reflection::MethodInfo* GetManagedMethodInfo(const ManagedMethod* method);
// Looks up by UTF-8 name; the class library is searched when the name has no assembly part.
ManagedClass* FindManagedClassByAssemblyQualifiedName(const char* name);
// "Namespace.Outer+Inner" (generic instances with their arguments in "[[…]]").
std::string GetManagedReflectionFullName(const ManagedClass* klass);
const ManagedMethod* FindManagedInstanceMethod(ManagedClass* klass, const char* name, ManagedClass* const* types, int count);
