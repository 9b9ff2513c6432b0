// Reflection over the class records.
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedInvoke.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

#include <cstring>
#include <string>
#include <vector>

#define CORLIB "mscorlib.dll"

namespace
{
    using namespace System;
    using namespace System::Reflection;

    // Follows the image name both in assembly-qualified names and inside the brackets of generic
    // arguments. FindManagedClassByAssemblyQualifiedName stops reading at the comma that opens it,
    // so the version, culture and key play no part in a lookup.
    const char kVersionTail[] = ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

    // Because this does not return, callers such as UnpackArguments carry on after the check as if
    // it had passed.
    [[noreturn]] void RaiseArgument(const char* message)
    {
        RaiseManagedException(CreateManagedException(&ArgumentException::s_ManagedClass, message));
    }

    // The TypeOperations methods are static and take the type as an ordinary argument, so a null
    // "this" has to be caught here and raised as a null reference.
    ManagedClass* ClassOf(Type* type)
    {
        if (type == nullptr)
            RaiseManagedNullReference();
        return type->m_Class;
    }

    // Strips spaces but not tabs or other white space. Text made of spaces alone becomes empty,
    // which the name lookup treats as no name.
    std::string Trim(const std::string& text)
    {
        size_t begin = text.find_first_not_of(' ');
        size_t end = text.find_last_not_of(' ');
        return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
    }

    // For "A.B.Outer+Inner+Leaf" the outer part is "A.B.Outer", which splits at its last dot into
    // namespace "A.B" and name "Outer"; the loop then steps to Inner and on to Leaf. The dot is
    // searched for in the outer part alone, so nested names do not affect the namespace.
    ManagedClass* FindInImage(const ManagedImage* image, const std::string& fullName)
    {
        // Nested classes follow their outer class after "+" (or "/").
        size_t nested = fullName.find_first_of("+/");
        std::string outer = fullName.substr(0, nested);
        size_t dot = outer.rfind('.');
        std::string namespaze = dot == std::string::npos ? std::string() : outer.substr(0, dot);
        std::string name = dot == std::string::npos ? outer : outer.substr(dot + 1);
        ManagedClass* klass = FindManagedClass(image, namespaze.c_str(), name.c_str());
        while (klass != nullptr && nested != std::string::npos)
        {
            // The next separator bounds the current segment. When there is none, the segment runs
            // to the end of the text and the loop stops; a segment that is not found makes klass
            // null and stops it as well.
            size_t next = fullName.find_first_of("+/", nested + 1);
            klass = FindManagedNestedClass(klass, fullName.substr(nested + 1, next == std::string::npos ? std::string::npos : next - nested - 1).c_str());
            nested = next;
        }
        return klass;
    }

    // Decides whether a parameter can take an argument of the given class, and reports through
    // exact whether the classes are identical. FindDeclared needs the difference to rank
    // overloads. By-reference parameters are refused, even when the class is the same.
    bool Accepts(const ManagedType* parameter, ManagedClass* given, bool& exact)
    {
        exact = !parameter->byReference && parameter->klass == given;
        if (exact)
            return true;
        if (parameter->byReference || given == nullptr)
            return false;
        // This test comes before the value type test below, so a value type is accepted for an
        // object parameter.
        if (parameter->klass == &ManagedCore::g_Object)
            return true;
        // Apart from object, a value type has to match exactly: its base classes and interfaces
        // are not considered.
        return !given->isValueType && ManagedClassIsSubclassOf(given, parameter->klass);
    }

    // A null array and a null element raise the same exception, so the result holds one class for
    // each element, in order. An empty array is valid and stands for a method without parameters.
    std::vector<ManagedClass*> TypeList(ManagedArray* types)
    {
        if (types == nullptr)
            RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "types"));
        std::vector<ManagedClass*> classes;
        for (int32_t i = 0; i < types->length; ++i)
        {
            Type* type = types->At<Type*>(i);
            if (type == nullptr)
                RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "types"));
            classes.push_back(type->m_Class);
        }
        return classes;
    }

    // Searches the class's own method table and does not walk up to the parent. An exact match
    // returns at once; otherwise the first acceptable method in table order wins. With F(object)
    // before F(string) and a string type given, F(object) is remembered as wider, but the search
    // goes on and returns F(string).
    const ManagedMethod* FindDeclared(ManagedClass* klass, const char* name, const std::vector<ManagedClass*>& types, bool instance,
                                      bool isStatic)
    {
        const ManagedMethod* wider = nullptr;
        for (const ManagedMethod& method : klass->methods)
        {
            if (std::strcmp(method.name, name) != 0 || method.ParameterCount() != int(types.size()))
                continue;
            // The two flags are separate permissions: with both set either kind matches, and with
            // neither set nothing does.
            if ((method.IsStatic() && !isStatic) || (!method.IsStatic() && !instance))
                continue;
            // Without parameters the loop below does not run and both flags stay true, so a name
            // match is then already exact.
            bool all = true;
            bool allExact = true;
            for (size_t i = 0; all && i < types.size(); ++i)
            {
                bool exact = false;
                all = Accepts(method.parameterTypes[i], types[i], exact);
                allExact = allExact && exact;
            }
            if (all && allExact)
                return &method;
            if (all && wider == nullptr)
                wider = &method;
        }
        return wider;
    }

    // T must be the C++ layout that belongs to klass, since the fresh object is cast without a
    // check. Each call makes a new object, which is why equality elsewhere compares m_Method and
    // not object addresses.
    template<class T> T* NewMethodObject(ManagedClass* klass, const ManagedMethod* method)
    {
        auto* info = static_cast<T*>(AllocateManagedObject(klass));
        if (info == nullptr)
            RaiseManagedExceptionByName("System", "OutOfMemoryException", "method");
        info->m_Method = const_cast<ManagedMethod*>(method);
        return info;
    }

    // Argument pointers for the invoker, checked against the parameters.
    std::vector<void*> UnpackArguments(const ManagedMethod* method, ManagedArray* arguments)
    {
        // A null argument array counts as zero arguments, so methods without parameters can be
        // invoked with null.
        const int32_t given = arguments != nullptr ? arguments->length : 0;
        if (given != method->ParameterCount())
            RaiseArgument("Parameter count mismatch.");
        // The extra slot keeps the vector non-empty, so data() still points at real storage when
        // there are no arguments.
        std::vector<void*> pointers(size_t(given) + 1, nullptr);
        for (int32_t i = 0; i < given; ++i)
        {
            ManagedObject* argument = arguments->At<ManagedObject*>(i);
            const ManagedType* parameter = method->parameterTypes[size_t(i)];
            ManagedClass* klass = parameter->klass;
            // A value type argument arrives boxed, and its class must be the very class of the
            // parameter: no numeric widening takes place, so a boxed Int32 is refused for an
            // Int64. The invoker gets a pointer to the value inside the box, just past the 16-byte
            // header.
            if (klass->isValueType && !parameter->byReference)
            {
                if (argument == nullptr || argument->klass != klass)
                    RaiseArgument("Object type cannot be converted to target type.");
                pointers[size_t(i)] = UnboxManagedObject(argument);
                continue;
            }
            // Null passes for these parameters, and an object parameter takes an instance of any
            // class, boxed values included.
            if (argument != nullptr && klass != &ManagedCore::g_Object && !ManagedClassIsSubclassOf(argument->klass, klass))
                RaiseArgument("Object type cannot be converted to target type.");
            pointers[size_t(i)] = argument;
        }
        return pointers;
    }

    // Shared last step of method and constructor invocation. An exception from the callee is
    // handed back through the out parameter instead of passing straight through, so the caller
    // sees a TargetInvocationException and finds the original in its inner exception.
    ManagedObject* InvokeWrapped(const ManagedMethod* method, void* target, std::vector<void*>& pointers)
    {
        ManagedObject* exception = nullptr;
        ManagedObject* result = InvokeManagedMethod(method, target, pointers.data(), &exception);
        if (exception != nullptr)
        {
            ManagedObject* wrapper = CreateManagedException(&TargetInvocationException::s_ManagedClass,
                                                            "Exception has been thrown by the target of an invocation.");
            // The inner exception has to be stored before the raise, because the wrapper was
            // created from a class and a message alone.
            static_cast<Exception*>(wrapper)->m_InnerException = static_cast<Exception*>(exception);
            RaiseManagedException(wrapper);
        }
        return result;
    }
}

System::Type* GetManagedType(ManagedClass* klass)
{
    return static_cast<System::Type*>(GetManagedSystemType(klass));
}

// Null in gives null out, so TypeOperations::GetMethod can pass on a failed lookup unchanged.
System::Reflection::MethodInfo* GetManagedMethodInfo(const ManagedMethod* method)
{
    if (method == nullptr)
        return nullptr;
    return NewMethodObject<MethodInfo>(&MethodInfo::s_ManagedClass, method);
}

// Builds the name recursively: an array is its element's name plus "[]", and a nested class is its
// declaring class's name, "+" and its own. Inner within Outer in namespace A.B gives
// "A.B.Outer+Inner". A null class gives an empty string.
std::string GetManagedReflectionFullName(const ManagedClass* klass)
{
    if (klass == nullptr)
        return std::string();
    if (klass->elementClass != nullptr)
        return GetManagedReflectionFullName(klass->elementClass) + "[]";
    std::string name;
    // The declaring class's name already carries the namespace, so a nested class's own namespace
    // field is not read.
    if (klass->declaringClass != nullptr)
        name = GetManagedReflectionFullName(klass->declaringClass) + "+";
    else if (klass->namespaze[0] != '\0')
        name = std::string(klass->namespaze) + ".";
    name += klass->name;
    if (klass->genericDefinition != nullptr)
    {
        name += "[";
        for (size_t i = 0; i < klass->genericArguments.size(); ++i)
        {
            const ManagedClass* argument = klass->genericArguments[i];
            // Each argument sits in its own brackets because its qualified name contains commas.
            // Two arguments X and Y come out as "[[X, image, ...],[Y, image, ...]]", with the
            // outer pair added around this loop.
            name += (i != 0 ? ",[" : "[") + GetManagedReflectionFullName(argument) + ", " + argument->image->name + kVersionTail + "]";
        }
        name += "]";
    }
    return name;
}

ManagedClass* FindManagedClassByAssemblyQualifiedName(const char* qualified)
{
    if (qualified == nullptr)
        return nullptr;
    std::string text(qualified);
    size_t comma = text.find(',');
    std::string fullName = Trim(text.substr(0, comma));
    if (fullName.empty())
        return nullptr;
    if (comma == std::string::npos)
        return FindInImage(GetManagedCorlibImage(), fullName);
    std::string rest = text.substr(comma + 1);
    std::string assembly = Trim(rest.substr(0, rest.find(',')));
    // The name with ".dll" added is tried first, then the name as written, so both "Game" and
    // "Game.dll" can find an assembly registered as "Game.dll".
    ManagedAssembly* found = FindManagedAssembly((assembly + ".dll").c_str());
    if (found == nullptr)
        found = FindManagedAssembly(assembly.c_str());
    return found != nullptr ? FindInImage(&found->image, fullName) : nullptr;
}

// Entry point for native callers, with the same overload rules as managed lookups but without an
// access filter, so non-public methods are found too. The types pointer must cover count entries;
// static methods are skipped.
const ManagedMethod* FindManagedInstanceMethod(ManagedClass* klass, const char* name, ManagedClass* const* types, int count)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    return FindDeclared(klass, name, std::vector<ManagedClass*>(types, types + count), true, false);
}

namespace System
{
    namespace Reflection
    {
        ManagedString* MethodBase::get_Name()
        {
            const char* name = GetMethod()->name;
            return NewManagedString(name, std::strlen(name));
        }

        // Builds a new array with new ParameterInfo objects on each call, so a caller that changes
        // the array does not affect later calls. Positions count from zero in declaration order.
        ManagedArray* MethodBase::GetParameters()
        {
            const ManagedMethod* method = GetMethod();
            ManagedArray* parameters = NewManagedArray(&ParameterInfo::s_ManagedClass, method->ParameterCount());
            if (parameters == nullptr)
                RaiseManagedExceptionByName("System", "OutOfMemoryException", "parameters");
            for (int i = 0; i < method->ParameterCount(); ++i)
            {
                auto* parameter = static_cast<ParameterInfo*>(AllocateManagedObject(&ParameterInfo::s_ManagedClass));
                if (parameter == nullptr)
                    RaiseManagedExceptionByName("System", "OutOfMemoryException", "parameter");
                const ManagedType* type = method->parameterTypes[size_t(i)];
                parameter->m_ParameterType = GetManagedType(type->klass);
                parameter->m_Position = i;
                parameters->At<ParameterInfo*>(i) = parameter;
            }
            return parameters;
        }

        bool MethodBase::get_IsStatic() { return GetMethod()->IsStatic(); }

        // Two separately created objects for the same method record are equal. The parent test
        // must come before the cast, since other may be an object of any class.
        bool MethodBase::Equals(ManagedObject* other)
        {
            return other != nullptr && ManagedClassHasParent(other->klass, &MethodBase::s_ManagedClass) &&
                   static_cast<MethodBase*>(other)->m_Method == m_Method;
        }

        // Hashes the same field that Equals compares, so equal objects get equal hashes. The shift
        // by 3 drops the low address bits, which alignment tends to leave at zero, and the second
        // term folds in the bits that the first one loses above 32.
        int32_t MethodBase::GetHashCode()
        {
            const uintptr_t address = reinterpret_cast<uintptr_t>(m_Method);
            return int32_t(uint32_t(address >> 3) ^ uint32_t(address >> 35));
        }

        Type* MethodInfo::get_ReturnType()
        {
            const ManagedType* type = GetMethod()->returnType;
            return type != nullptr ? GetManagedType(type->klass) : nullptr;
        }

        Type* MethodInfo::get_DeclaringType() { return GetManagedType(GetMethod()->declaringClass); }

        // Arguments are checked before the target, so a wrong argument count is reported even when
        // the target is missing as well. For a static method the target is ignored and self stays
        // null.
        ManagedObject* MethodInfo::Invoke(ManagedObject* target, ManagedArray* arguments)
        {
            const ManagedMethod* method = GetMethod();
            std::vector<void*> pointers = UnpackArguments(method, arguments);
            void* self = nullptr;
            if (!method->IsStatic())
            {
                if (target == nullptr)
                    RaiseManagedExceptionByName("System.Reflection", "TargetException", "Non-static method requires a target.");
                if (!ManagedClassIsSubclassOf(target->klass, method->declaringClass))
                    RaiseArgument("Object does not match target type.");
                // Dispatch has to come before self is chosen, because the override may be declared
                // by a different kind of class. If a value type overrides ToString, its method
                // gets a pointer to the value inside the box; if it inherits the one from Object,
                // that method gets the boxed object itself.
                method = GetManagedVirtualMethod(target, method);
                self = method->declaringClass->isValueType ? UnboxManagedObject(target) : target;
            }
            return InvokeWrapped(method, self, pointers);
        }

        // Either side may be null here, and two nulls are equal. Otherwise the method records
        // decide, as in Equals.
        bool MethodInfo::op_Equality(MethodInfo* a, MethodInfo* b)
        {
            if (a == nullptr || b == nullptr)
                return a == b;
            return a->m_Method == b->m_Method;
        }

        // Arguments are checked before anything is allocated. The constructor's own result is
        // dropped and the new object returned; if the constructor raises, the wrapped exception
        // leaves here and the caller gets no object.
        ManagedObject* ConstructorInfo::Invoke(ManagedArray* arguments)
        {
            const ManagedMethod* method = GetMethod();
            std::vector<void*> pointers = UnpackArguments(method, arguments);
            ManagedObject* object = AllocateManagedObject(method->declaringClass);
            if (object == nullptr)
                RaiseManagedExceptionByName("System", "MemberAccessException", "Cannot create an instance of an abstract class.");
            InvokeWrapped(method, object, pointers);
            return object;
        }
    }

    ManagedString* Type::ToString() { return TypeOperations::get_FullName(this); }

    Type* TypeOperations::GetType(ManagedString* assemblyQualifiedName)
    {
        if (assemblyQualifiedName == nullptr)
            RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "typeName"));
        return GetManagedType(FindManagedClassByAssemblyQualifiedName(ManagedStringToUtf8(assemblyQualifiedName).c_str()));
    }

    Type* TypeOperations::get_BaseType(Type* self) { return GetManagedType(ClassOf(self)->parent); }

    // The range test relies on the codes from Boolean to R8 forming one unbroken run. The
    // native-sized integers lie outside it and are tested by name, while enums are excluded
    // whatever their type code.
    bool TypeOperations::get_IsPrimitive(Type* self)
    {
        const ManagedClass* klass = ClassOf(self);
        return klass->isValueType && !klass->isEnum &&
               ((klass->typeCode >= kManagedTypeBoolean && klass->typeCode <= kManagedTypeR8) ||
                klass->typeCode == kManagedTypeI || klass->typeCode == kManagedTypeU);
    }

    bool TypeOperations::get_IsValueType(Type* self) { return ClassOf(self)->isValueType; }

    // The question is whether other can stand where self is expected, so other is passed as the
    // possible subclass. A null other gives false.
    bool TypeOperations::IsAssignableFrom(Type* self, Type* other)
    {
        if (other == nullptr)
            return false;
        return ManagedClassIsSubclassOf(other->m_Class, ClassOf(self));
    }

    ManagedString* TypeOperations::get_FullName(Type* self)
    {
        std::string name = GetManagedReflectionFullName(ClassOf(self));
        return NewManagedString(name.data(), name.size());
    }

    ManagedString* TypeOperations::get_AssemblyQualifiedName(Type* self)
    {
        ManagedClass* klass = ClassOf(self);
        std::string name = GetManagedReflectionFullName(klass) + ", " + klass->image->name + kVersionTail;
        return NewManagedString(name.data(), name.size());
    }

    // The name and signature pick one method first, with the Instance and Static bits deciding
    // which kinds count. The Public and NonPublic bits are then applied to that method, and null
    // is returned if they exclude it.
    Reflection::MethodInfo* TypeOperations::GetMethod(Type* self, ManagedString* name, int32_t bindingFlags, ManagedArray* types)
    {
        ManagedClass* klass = ClassOf(self);
        if (name == nullptr)
            RaiseManagedException(CreateManagedException(&ArgumentNullException::s_ManagedClass, "name"));
        const ManagedMethod* method = FindDeclared(klass, ManagedStringToUtf8(name).c_str(), TypeList(types),
                                                   (bindingFlags & Reflection::kBindingInstance) != 0,
                                                   (bindingFlags & Reflection::kBindingStatic) != 0);
        // With both access bits set there is nothing to filter. With just Public set a private
        // method is dropped, and with neither set no method passes.
        if (method != nullptr && (bindingFlags & (Reflection::kBindingPublic | Reflection::kBindingNonPublic)) !=
                                     (Reflection::kBindingPublic | Reflection::kBindingNonPublic))
        {
            // The low three bits hold the access level as a number, not as separate flags, so they
            // are masked and compared as a whole. Every level other than public counts as
            // non-public.
            const bool isPublic = (method->flags & 0x7) == kManagedMethodPublic;
            if ((isPublic && !(bindingFlags & Reflection::kBindingPublic)) || (!isPublic && !(bindingFlags & Reflection::kBindingNonPublic)))
                method = nullptr;
        }
        return GetManagedMethodInfo(method);
    }

    // Constructors are stored in the method table as instance methods named ".ctor", so the
    // ordinary overload search finds them. There are no binding flags here, and non-public
    // constructors are returned as well.
    Reflection::ConstructorInfo* TypeOperations::GetConstructor(Type* self, ManagedArray* types)
    {
        const ManagedMethod* method = FindDeclared(ClassOf(self), ".ctor", TypeList(types), true, false);
        if (method == nullptr)
            return nullptr;
        return NewMethodObject<Reflection::ConstructorInfo>(&Reflection::ConstructorInfo::s_ManagedClass, method);
    }

    // Supports generic definitions with a single type argument; an array of any other length is
    // refused.
    Type* TypeOperations::MakeGenericType(Type* self, ManagedArray* typeArguments)
    {
        ManagedClass* definition = ClassOf(self);
        std::vector<ManagedClass*> arguments = TypeList(typeArguments);
        if (!definition->isGenericDefinition)
            RaiseManagedExceptionByName("System", "InvalidOperationException", "The type is not a generic type definition.");
        if (arguments.size() != 1)
            RaiseArgument("The number of generic arguments provided doesn't equal the arity of the generic type definition.");
        ManagedClass* instance = MakeManagedGenericClass(definition, arguments[0]);
        // A null result means that the runtime has no such instance to offer, which is reported as
        // not supported and not as a bad argument.
        if (instance == nullptr)
            RaiseManagedExceptionByName("System", "NotSupportedException", "No instance of the generic type over that argument exists.");
        return GetManagedType(instance);
    }

    // Reads the class from the object's header, so the answer is the run-time class, not the
    // declared type of a variable; for a boxed value it is the value type.
    Type* TypeOperations::GetTypeOfObject(ManagedObject* object)
    {
        if (object == nullptr)
            RaiseManagedNullReference();
        return GetManagedType(object->klass);
    }
}

// ---- registration ----------------------------------------------------------------------------------

using namespace System::Reflection;

// These are the same constants that TypeOperations::GetMethod tests, so flags combined by managed
// code mean the same to the lookup. Change a value in the shared constant, not here.
ZELKO_BEGIN_MANAGED_ENUM(System::Reflection::BindingFlags, CORLIB, "System.Reflection", "BindingFlags")
    ZELKO_ENUM_VALUE("Instance", kBindingInstance)
    ZELKO_ENUM_VALUE("Static", kBindingStatic)
    ZELKO_ENUM_VALUE("Public", kBindingPublic)
    ZELKO_ENUM_VALUE("NonPublic", kBindingNonPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(MemberInfo, CORLIB, "System.Reflection", "MemberInfo", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(MethodBase, CORLIB, "System.Reflection", "MethodBase", MemberInfo)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
    ZELKO_FIELD(m_Method, kManagedFieldPrivate)
    ZELKO_METHOD(get_Name, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(GetParameters, kManagedMethodPublic)
    ZELKO_METHOD(get_IsStatic, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Equals, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(GetHashCode, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(MethodInfo, CORLIB, "System.Reflection", "MethodInfo", MethodBase)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_METHOD(get_ReturnType, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_DeclaringType, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Invoke, kManagedMethodPublic)
    ZELKO_METHOD(op_Equality, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ConstructorInfo, CORLIB, "System.Reflection", "ConstructorInfo", MethodBase)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ParameterInfo, CORLIB, "System.Reflection", "ParameterInfo", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_ParameterType, kManagedFieldPrivate)
    ZELKO_FIELD(m_Position, kManagedFieldPrivate)
    ZELKO_METHOD(get_ParameterType, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Position, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TargetInvocationException, CORLIB, "System.Reflection", "TargetInvocationException", System::Exception)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed | kManagedTypeAttrSerializable)
ZELKO_END_MANAGED_CLASS()
