#pragma once
// The registration table of a managed class: a short list of macros beside the class that
// deduce offsets and types from the C++ declarations. The table runs once, when the runtime
// starts; the resulting class record is the only metadata the runtime has.
//
// In the struct:             struct Foo : ManagedObject { int32_t m_Value; ZELKO_MANAGED_CLASS(); };
// In one source file:        ZELKO_BEGIN_MANAGED_CLASS(Foo, "Assembly-CSharp.dll", "Game", "Foo", ManagedObject)
//                                ZELKO_FIELD(m_Value, kManagedFieldPublic)
//                                ZELKO_METHOD(GetValue, kManagedMethodPublic)
//                            ZELKO_END_MANAGED_CLASS()
// Instance methods are member functions; static methods are static member functions. Managed
// structs have no C++ virtual functions: virtual methods are registered with ZELKO_VIRTUAL_METHOD
// and dispatched through the class record's vtable.
#include "Platform/ManagedRuntime/ManagedClass.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include <cstring>
#include <type_traits>
#include <utility>

#define ZELKO_MANAGED_CLASS() static ManagedClass s_ManagedClass

// Records of the class library's built-in classes that have no C++ struct of their own.
namespace ManagedCore
{
    extern ManagedClass g_Object, g_ValueType, g_Enum, g_Void, g_Boolean, g_Char, g_SByte, g_Byte,
        g_Int16, g_UInt16, g_Int32, g_UInt32, g_Int64, g_UInt64, g_Single, g_Double, g_IntPtr, g_UIntPtr,
        g_String, g_Array;
}

template<class Enum> struct ManagedEnumClassStorage
{
    static ManagedClass s_Class;
};

ManagedClass* GetManagedArrayClass(ManagedClass* elementClass);

// A managed class that a source names without including its definition, so that a lower layer
// can type a field, a parameter or a lookup by a class of a higher one:
// ZELKO_MANAGED_CLASS_BY_NAME(T, ASSEMBLY, NS, NAME) declares it, and its record is found among the
// registered classes by those names. The class's own header declares it the same way, so every
// source agrees on its record; its registration is the usual ZELKO_BEGIN_MANAGED_CLASS.
template<class T> struct ManagedClassNamedOnly : std::false_type
{
};

// The registered record of the class by its assembly, namespace and name; a fatal error names the
// class when no registration has that name (a declaration by name that matches no class).
ManagedClass* FindRegisteredManagedClass(const char* assemblyFileName, const char* namespaze, const char* name);

// A managed object reference in C++: a pointer to a struct derived from ManagedObject, or to a class
// named only.
template<class T> constexpr bool kIsManagedReference =
    std::is_pointer_v<T> &&
    std::disjunction_v<ManagedClassNamedOnly<std::remove_cv_t<std::remove_pointer_t<T>>>,
                       std::is_base_of<ManagedObject, std::remove_cv_t<std::remove_pointer_t<T>>>>;

// Managed classes derive singly and without virtual functions, so every base of an object starts
// at its address: a class named only converts by address where its bases are not known.
template<class To, class From> To* ManagedReferenceCast(From* object)
{
    if constexpr (ManagedClassNamedOnly<std::remove_cv_t<From>>::value ||
                  ManagedClassNamedOnly<std::remove_cv_t<To>>::value)
        return reinterpret_cast<To*>(object);
    else
        return static_cast<To*>(object);
}

template<class T, class = void> struct ManagedClassOf;

template<class T> struct ManagedClassOf<T, std::void_t<decltype(&T::s_ManagedClass)>>
{
    static ManagedClass* Get() { return &T::s_ManagedClass; }
};

#define ZELKO_MANAGED_BUILTIN(CPP, RECORD) \
    template<> struct ManagedClassOf<CPP, void> { static ManagedClass* Get() { return &ManagedCore::RECORD; } }
ZELKO_MANAGED_BUILTIN(ManagedObject, g_Object);
ZELKO_MANAGED_BUILTIN(ManagedString, g_String);
ZELKO_MANAGED_BUILTIN(ManagedArray, g_Array);
ZELKO_MANAGED_BUILTIN(bool, g_Boolean);
ZELKO_MANAGED_BUILTIN(char16_t, g_Char);
ZELKO_MANAGED_BUILTIN(int8_t, g_SByte);
ZELKO_MANAGED_BUILTIN(uint8_t, g_Byte);
ZELKO_MANAGED_BUILTIN(int16_t, g_Int16);
ZELKO_MANAGED_BUILTIN(uint16_t, g_UInt16);
ZELKO_MANAGED_BUILTIN(int32_t, g_Int32);
ZELKO_MANAGED_BUILTIN(uint32_t, g_UInt32);
ZELKO_MANAGED_BUILTIN(int64_t, g_Int64);
ZELKO_MANAGED_BUILTIN(uint64_t, g_UInt64);
ZELKO_MANAGED_BUILTIN(float, g_Single);
ZELKO_MANAGED_BUILTIN(double, g_Double);
ZELKO_MANAGED_BUILTIN(void*, g_IntPtr);
#undef ZELKO_MANAGED_BUILTIN

template<class T> struct ManagedClassOf<T, std::enable_if_t<std::is_enum_v<T>>>
{
    static ManagedClass* Get() { return &ManagedEnumClassStorage<T>::s_Class; }
};

template<class Element> struct ManagedClassOf<ManagedArrayOf<Element>, void>
{
    static ManagedClass* Get()
    {
        if constexpr (kIsManagedReference<Element>)
            return GetManagedArrayClass(ManagedClassOf<std::remove_cv_t<std::remove_pointer_t<Element>>>::Get());
        else
            return GetManagedArrayClass(ManagedClassOf<Element>::Get());
    }
};


// The type reference of a C++ parameter, field or return type: values by value, managed
// references as their class, and pointers or references to anything else as by-reference types.
template<class T> const ManagedType* ManagedTypeOf()
{
    using Bare = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_void_v<T>)
        return &ManagedCore::g_Void.byValueType;
    else if constexpr (std::is_reference_v<T>)
        return ManagedTypeOf<Bare*>();
    else if constexpr (kIsManagedReference<Bare>)
        return &ManagedClassOf<std::remove_cv_t<std::remove_pointer_t<Bare>>>::Get()->byValueType;
    else if constexpr (std::is_same_v<Bare, void*>)
        return &ManagedCore::g_IntPtr.byValueType;
    else if constexpr (std::is_pointer_v<Bare>)
    {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<Bare>>;
        if constexpr (kIsManagedReference<Pointee>)
            return &ManagedClassOf<std::remove_cv_t<std::remove_pointer_t<Pointee>>>::Get()->byReferenceType;
        else
            return &ManagedClassOf<Pointee>::Get()->byReferenceType;
    }
    else
        return &ManagedClassOf<Bare>::Get()->byValueType;
}

// ---------------------------------------------------------------------------------------------
// Invokers: unpack the argument-pointer array by kind, call, box the result.

[[noreturn]] void RaiseManagedNullArgument(int index);
ManagedObject* BoxManagedValue(ManagedClass* klass, const void* data);

namespace ManagedInvocationDetail
{
    template<class T> T Unpack(void* argument, int index)
    {
        if constexpr (kIsManagedReference<T>)
            return ManagedReferenceCast<std::remove_pointer_t<T>>(static_cast<ManagedObject*>(argument));
        else
        {
            // Hint measured by bench/ScriptingInvocationBenchmarks.cpp (ScriptingInvocation).
            if (argument == nullptr) [[unlikely]]
                RaiseManagedNullArgument(index);
            if constexpr (std::is_reference_v<T>)
                return *static_cast<std::remove_reference_t<T>*>(argument);
            else if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, void*>)
                return static_cast<T>(argument);
            else
                return *static_cast<T*>(argument);
        }
    }

    template<class R> ManagedObject* Pack(R&& value, void* rawResult)
    {
        using Bare = std::remove_cv_t<std::remove_reference_t<R>>;
        if constexpr (kIsManagedReference<Bare>)
            return ManagedReferenceCast<ManagedObject>(value);
        else
        {
            if (rawResult != nullptr)
            {
                std::memcpy(rawResult, &value, sizeof(Bare));
                return nullptr;
            }
            return BoxManagedValue(ManagedClassOf<Bare>::Get(), &value);
        }
    }

    // Null-terminated, built once per signature.
    template<class... A> const ManagedType* const* ParameterTypeList()
    {
        static const ManagedType* const types[sizeof...(A) + 1] = {ManagedTypeOf<A>()..., nullptr};
        return types;
    }

    // The method is called through a copy the compiler cannot see through, so it keeps a frame of
    // its own under its own name: managed stack traces are read from those frames.
    // Hint measured by bench/ScriptingInvocationBenchmarks.cpp (ScriptingInvocation).
    template<auto Function> __attribute__((always_inline)) inline decltype(Function) OpaqueMethod()
    {
        decltype(Function) volatile method = Function;
        return method;
    }

    template<auto Function> struct MethodTraits;

    template<class R, class... A, R (*Free)(A...)> struct MethodTraits<Free>
    {
        static constexpr bool kIsInstance = false;
        typedef R Return;
        static const ManagedType* const* ParameterTypes() { return ParameterTypeList<A...>(); }
        static constexpr int kParameterCount = sizeof...(A);
        static void* Function() { return reinterpret_cast<void*>(Free); }
        static const void* Code() { return reinterpret_cast<const void*>(Free); }

        template<size_t... I>
        static ManagedObject* Call(void** arguments, void* rawResult, std::index_sequence<I...>)
        {
            R (*const method)(A...) = OpaqueMethod<Free>();
            if constexpr (std::is_void_v<R>)
            {
                method(Unpack<A>(arguments[I], I)...);
                return nullptr;
            }
            else
                return Pack(method(Unpack<A>(arguments[I], I)...), rawResult);
        }
        static ManagedObject* Invoke(const ManagedMethod*, void*, void** arguments, void* rawResult)
        {
            return Call(arguments, rawResult, std::index_sequence_for<A...>());
        }
    };

    template<class C, class R, class... A> struct MemberTraitsBase
    {
        static constexpr bool kIsInstance = true;
        typedef R Return;
        static const ManagedType* const* ParameterTypes() { return ParameterTypeList<A...>(); }
        static constexpr int kParameterCount = sizeof...(A);
    };

    template<class F> const void* MemberCodeAddress(F member)
    {
        // A non-virtual member-function pointer holds the code address in its first word.
        const void* code = nullptr;
        std::memcpy(&code, &member, sizeof(code));
        return code;
    }

#define ZELKO_MANAGED_MEMBER_TRAITS(CONST)                                                                      \
    template<class C, class R, class... A, R (C::*Member)(A...) CONST> struct MethodTraits<Member>              \
        : MemberTraitsBase<C, R, A...>                                                                           \
    {                                                                                                            \
        static R Thunk(void* self, A... arguments) { return (static_cast<C*>(self)->*Member)(arguments...); }    \
        static void* Function() { return reinterpret_cast<void*>(&Thunk); }                                      \
        static const void* Code() { return MemberCodeAddress(Member); }                                          \
        template<size_t... I>                                                                                    \
        static ManagedObject* Call(void* target, void** arguments, void* rawResult, std::index_sequence<I...>)   \
        {                                                                                                        \
            C* self = static_cast<C*>(target);                                                                   \
            R (C::*const method)(A...) CONST = OpaqueMethod<Member>();                                           \
            if constexpr (std::is_void_v<R>)                                                                     \
            {                                                                                                    \
                (self->*method)(Unpack<A>(arguments[I], I)...);                                                  \
                return nullptr;                                                                                  \
            }                                                                                                    \
            else                                                                                                 \
                return Pack((self->*method)(Unpack<A>(arguments[I], I)...), rawResult);                          \
        }                                                                                                        \
        static ManagedObject* Invoke(const ManagedMethod*, void* target, void** arguments, void* rawResult)      \
        {                                                                                                        \
            return Call(target, arguments, rawResult, std::index_sequence_for<A...>());                          \
        }                                                                                                        \
    };
    ZELKO_MANAGED_MEMBER_TRAITS()
    ZELKO_MANAGED_MEMBER_TRAITS(const)
#undef ZELKO_MANAGED_MEMBER_TRAITS

    template<class Signature> struct SignatureTraits;
    template<class R, class... A> struct SignatureTraits<R(A...)>
    {
        typedef R Return;
        static const ManagedType* const* ParameterTypes() { return ParameterTypeList<A...>(); }
    };
}

// ---------------------------------------------------------------------------------------------
// Building a class record.

struct ManagedClassRegistrar
{
    ManagedClassRegistrar(ManagedClass* klass, const char* assemblyFileName, const char* namespaze, const char* name,
                          ManagedClass* parent, ManagedClass* declaringClass, uint8_t typeCode, int32_t instanceSize,
                          int32_t valueSize, ManagedClassDescribeFunction describe);
};

// Non-template part of the builder; the macros below call it from the class's describe function.
void AddManagedField(ManagedClass& klass, const char* name, int32_t offset, const ManagedType* type, uint16_t flags,
                     void* staticAddress);
void AddManagedMethod(ManagedClass& klass, const char* name, uint32_t flags, const ManagedType* const* parameterTypes,
                      const ManagedType* returnType, void* function, const void* code, ManagedInvoker invoker);
void AddManagedAttribute(ManagedMetadataList<ManagedAttribute>& attributes, ManagedClass* attributeClass, const void* data);

template<auto Function>
void AddManagedMethodFrom(ManagedClass& klass, const char* name, uint32_t flags)
{
    typedef ManagedInvocationDetail::MethodTraits<Function> Traits;
    if (!Traits::kIsInstance)
        flags |= kManagedMethodStatic;
    AddManagedMethod(klass, name, flags, Traits::ParameterTypes(), ManagedTypeOf<typename Traits::Return>(),
                     Traits::Function(), Traits::Code(), &Traits::Invoke);
}

template<class Signature>
void AddManagedAbstractMethod(ManagedClass& klass, const char* name, uint32_t flags)
{
    typedef ManagedInvocationDetail::SignatureTraits<Signature> Traits;
    AddManagedMethod(klass, name, flags | kManagedMethodVirtual | kManagedMethodAbstract, Traits::ParameterTypes(),
                     ManagedTypeOf<typename Traits::Return>(), nullptr, nullptr, nullptr);
}

#define ZELKO_MANAGED_CONCAT_(a, b) a##b
#define ZELKO_MANAGED_CONCAT(a, b) ZELKO_MANAGED_CONCAT_(a, b)

#define ZELKO_MANAGED_REGISTRATION_(T, RECORD, ASSEMBLY, NS, NAME, PARENT, DECLARING, CODE, INSTANCE, VALUE)          \
    ZELKO_MANAGED_REGISTRATION_AT_(__COUNTER__, T, RECORD, ASSEMBLY, NS, NAME, PARENT, DECLARING, CODE, INSTANCE, VALUE)
// ID tells apart several registrations that one macro expands on one line.
#define ZELKO_MANAGED_REGISTRATION_AT_(ID, T, RECORD, ASSEMBLY, NS, NAME, PARENT, DECLARING, CODE, INSTANCE, VALUE)   \
    static void ZELKO_MANAGED_CONCAT(ManagedDescribe_, ID)(ManagedClass & klass);                                    \
    static ManagedClassRegistrar ZELKO_MANAGED_CONCAT(s_ManagedRegistrar_, ID)(                                      \
        RECORD, ASSEMBLY, NS, NAME, PARENT, DECLARING, CODE, INSTANCE, VALUE,                                        \
        &ZELKO_MANAGED_CONCAT(ManagedDescribe_, ID));                                                                \
    static void ZELKO_MANAGED_CONCAT(ManagedDescribe_, ID)(ManagedClass & klass)                                     \
    {                                                                                                                \
        typedef T Self [[maybe_unused]];                                                                             \
        (void)klass;

// A reference class: T derives from PARENT (ManagedObject for System.Object).
#define ZELKO_BEGIN_MANAGED_CLASS(T, ASSEMBLY, NS, NAME, PARENT)                                                      \
    ManagedClass T::s_ManagedClass;                                                                                  \
    ZELKO_MANAGED_REGISTRATION_(T, &T::s_ManagedClass, ASSEMBLY, NS, NAME, ManagedClassOf<PARENT>::Get(), nullptr,   \
                                kManagedTypeClass, static_cast<int32_t>(sizeof(T)), 0)

// One instance of a C++ class template (name it with a typedef when its arguments hold commas).
#define ZELKO_BEGIN_MANAGED_TEMPLATE_CLASS(T, ASSEMBLY, NS, NAME, PARENT)                                             \
    template<> ManagedClass T::s_ManagedClass{};                                                                     \
    ZELKO_MANAGED_REGISTRATION_(T, &T::s_ManagedClass, ASSEMBLY, NS, NAME, ManagedClassOf<PARENT>::Get(), nullptr,   \
                                kManagedTypeClass, static_cast<int32_t>(sizeof(T)), 0)

// A class nested in OUTER; it takes the outer class's assembly and namespace.
#define ZELKO_BEGIN_MANAGED_NESTED_CLASS(T, OUTER, NAME, PARENT)                                                      \
    ManagedClass T::s_ManagedClass;                                                                                  \
    ZELKO_MANAGED_REGISTRATION_(T, &T::s_ManagedClass, nullptr, "", NAME, ManagedClassOf<PARENT>::Get(),             \
                                ManagedClassOf<OUTER>::Get(), kManagedTypeClass, static_cast<int32_t>(sizeof(T)), 0)

// A value type: a plain struct (no header); boxed it takes 16 + sizeof(T) bytes.
#define ZELKO_BEGIN_MANAGED_VALUE_TYPE(T, ASSEMBLY, NS, NAME)                                                         \
    ManagedClass T::s_ManagedClass;                                                                                  \
    ZELKO_MANAGED_REGISTRATION_(T, &T::s_ManagedClass, ASSEMBLY, NS, NAME, &ManagedCore::g_ValueType, nullptr,       \
                                kManagedTypeValueType, static_cast<int32_t>(16 + sizeof(T)),                         \
                                static_cast<int32_t>(sizeof(T)))

// A value type nested in OUTER; it takes the outer class's assembly and namespace.
#define ZELKO_BEGIN_MANAGED_NESTED_VALUE_TYPE(T, OUTER, NAME)                                                         \
    ManagedClass T::s_ManagedClass;                                                                                  \
    ZELKO_MANAGED_REGISTRATION_(T, &T::s_ManagedClass, nullptr, "", NAME, &ManagedCore::g_ValueType,                 \
                                ManagedClassOf<OUTER>::Get(), kManagedTypeValueType,                                 \
                                static_cast<int32_t>(16 + sizeof(T)), static_cast<int32_t>(sizeof(T)))

// An interface: a struct derived from ManagedObject that only names the contract.
#define ZELKO_BEGIN_MANAGED_INTERFACE(T, ASSEMBLY, NS, NAME)                                                          \
    ManagedClass T::s_ManagedClass;                                                                                  \
    ZELKO_MANAGED_REGISTRATION_(T, &T::s_ManagedClass, ASSEMBLY, NS, NAME, nullptr, nullptr, kManagedTypeClass, 16,  \
                                0)                                                                                   \
    klass.isInterface = true;                                                                                        \
    klass.typeAttributes |= kManagedTypeAttrInterface | kManagedTypeAttrAbstract;

// An enum: the C++ enum E, declared managed with ZELKO_DECLARE_MANAGED_ENUM(E) in its header.
#define ZELKO_DECLARE_MANAGED_ENUM(E) template<> ManagedClass ManagedEnumClassStorage<E>::s_Class
#define ZELKO_BEGIN_MANAGED_ENUM(E, ASSEMBLY, NS, NAME)                                                               \
    template<> ManagedClass ManagedEnumClassStorage<E>::s_Class{};                                                   \
    ZELKO_MANAGED_REGISTRATION_(E, &ManagedEnumClassStorage<E>::s_Class, ASSEMBLY, NS, NAME, &ManagedCore::g_Enum,   \
                                nullptr, kManagedTypeValueType, static_cast<int32_t>(16 + sizeof(E)),                \
                                static_cast<int32_t>(sizeof(E)))                                                     \
    klass.isEnum = true;                                                                                             \
    klass.enumUnderlyingClass = ManagedClassOf<std::underlying_type_t<E>>::Get();

#define ZELKO_END_MANAGED_CLASS() }

// A class named only (see ManagedClassNamedOnly); at the global namespace.
#define ZELKO_MANAGED_CLASS_BY_NAME(T, ASSEMBLY, NS, NAME)                                                            \
    struct T;                                                                                                        \
    template<> struct ManagedClassNamedOnly<T> : std::true_type                                                      \
    {                                                                                                                \
    };                                                                                                               \
    template<> struct ManagedClassOf<T, void>                                                                        \
    {                                                                                                                \
        static ManagedClass* Get() { return FindRegisteredManagedClass(ASSEMBLY, NS, NAME); }                       \
    }

// Offsets of fields of classes derived from ManagedObject: the layout is single, non-virtual
// inheritance, for which the compiler's offsetof is exact.
#define ZELKO_MANAGED_OFFSET_OF(T, MEMBER)                                                                            \
    ([]() {                                                                                                          \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") return static_cast<  \
            int32_t>(__builtin_offsetof(T, MEMBER));                                                                 \
        _Pragma("GCC diagnostic pop")                                                                                \
    }())

#define ZELKO_FIELD(MEMBER, FLAGS)                                                                                    \
    AddManagedField(klass, #MEMBER, ZELKO_MANAGED_OFFSET_OF(Self, MEMBER), ManagedTypeOf<decltype(Self::MEMBER)>(),  \
                    (FLAGS), nullptr);
#define ZELKO_STATIC_FIELD(VARIABLE, NAME, FLAGS)                                                                     \
    AddManagedField(klass, NAME, -1, ManagedTypeOf<decltype(VARIABLE)>(), (FLAGS) | kManagedFieldStatic,             \
                    (void*)&(VARIABLE));
#define ZELKO_METHOD(NAME, FLAGS) AddManagedMethodFrom<&Self::NAME>(klass, #NAME, (FLAGS));
#define ZELKO_METHOD_NAMED(FUNCTION, NAME, FLAGS) AddManagedMethodFrom<FUNCTION>(klass, NAME, (FLAGS));
#define ZELKO_VIRTUAL_METHOD(NAME, FLAGS) AddManagedMethodFrom<&Self::NAME>(klass, #NAME, (FLAGS) | kManagedMethodVirtual);
#define ZELKO_ABSTRACT_METHOD(NAME, SIGNATURE, FLAGS) AddManagedAbstractMethod<SIGNATURE>(klass, #NAME, (FLAGS));
#define ZELKO_INTERFACE(I) klass.interfaces.push_back(ManagedClassOf<I>::Get());
#define ZELKO_TYPE_ATTRIBUTES(FLAGS) klass.typeAttributes |= (FLAGS);
#define ZELKO_CLASS_ATTRIBUTE(A) AddManagedAttribute(klass.attributes, ManagedClassOf<A>::Get(), nullptr);
#define ZELKO_FIELD_ATTRIBUTE(A) AddManagedAttribute(klass.fields.back().attributes, ManagedClassOf<A>::Get(), nullptr);
#define ZELKO_FIELD_ATTRIBUTE_DATA(A, DATA) AddManagedAttribute(klass.fields.back().attributes, ManagedClassOf<A>::Get(), (DATA));
#define ZELKO_METHOD_ATTRIBUTE(A) AddManagedAttribute(klass.methods.back().attributes, ManagedClassOf<A>::Get(), nullptr);
#define ZELKO_METHOD_ATTRIBUTE_DATA(A, DATA) AddManagedAttribute(klass.methods.back().attributes, ManagedClassOf<A>::Get(), (DATA));
// Open generic definitions ("List`1") and their closed instances, whose arguments are classes.
#define ZELKO_GENERIC_DEFINITION() klass.isGenericDefinition = true; klass.typeCode = kManagedTypeClass;
#define ZELKO_GENERIC_INSTANCE_OF(DEFINITION, ...)                                                                    \
    klass.genericDefinition = ManagedClassOf<DEFINITION>::Get();                                                     \
    klass.typeCode = kManagedTypeGenericInst;                                                                        \
    for (ManagedClass* argument : {__VA_ARGS__})                                                                     \
        klass.genericArguments.push_back(argument);
#define ZELKO_STATIC_INITIALIZER(FUNCTION) klass.staticInitializer = (FUNCTION);
#define ZELKO_ENUM_VALUE(NAME, VALUE) klass.enumValues.push_back(ManagedEnumValue{NAME, static_cast<int64_t>(VALUE)});
