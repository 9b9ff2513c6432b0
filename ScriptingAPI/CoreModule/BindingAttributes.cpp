/*
 * Checks, fills and registers the binding and documentation attributes. Constructors that need a
 * usable header or name pass it through one shared check, which raises a managed exception naming
 * the parameter. Longer constructors call shorter ones, so that check comes before their flags are
 * stored. The default-value text is compared and hashed by content. The rest is a run of
 * registration blocks, one per class, that list fields and methods for the managed runtime and
 * have to stay in step with the structs in the header.
 */
#include "ScriptingAPI/CoreModule/BindingAttributes.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

#include <cstring>

// Module name handed to each registration block below, so all the classes land in the same managed
// module.
#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // Header paths and native names may be neither null nor empty.
        ManagedString* Validated(ManagedString* value, const char* parameter)
        {
            // Null is tested first, so the length is not read through a null pointer.
            if (value == nullptr || value->length == 0)
            {
                // Null gives ArgumentNullException and a string of length 0 gives
                // ArgumentException. A string of blanks passes, since only the length is looked
                // at.
                ManagedObject* exception = value == nullptr
                                               ? CreateManagedException(&System::ArgumentNullException::s_ManagedClass, "Value cannot be null.")
                                               : CreateManagedException(&System::ArgumentException::s_ManagedClass, "The value cannot be empty");
                // One cast serves both cases because ArgumentNullException derives from
                // ArgumentException. The parameter name is filled in before the raise, so whoever
                // catches the exception can read which argument was refused; for CtorHeader with
                // null that is "header".
                static_cast<System::ArgumentException*>(exception)->m_ParamName = NewManagedString(parameter, std::strlen(parameter));
                RaiseManagedException(exception);
            }
            // Handing the same pointer back lets callers check and store in a single expression.
            return value;
        }
    }

    bool DefaultValueTextAttribute::Equals(ManagedObject* other)
    {
        // The null test has to precede the read of other->klass, and the class test has to precede
        // the static_cast below, which checks nothing at run time.
        if (other == nullptr || !ManagedClassHasParent(other->klass, &DefaultValueTextAttribute::s_ManagedClass))
            return false;
        ManagedString* theirs = static_cast<DefaultValueTextAttribute*>(other)->m_Text;
        // A null text on this side is settled here, so the string comparison gets a non-null first
        // argument.
        if (m_Text == nullptr)
            return theirs == nullptr;
        return System::StringOperations::Equals(m_Text, theirs);
    }

    int32_t DefaultValueTextAttribute::GetHashCode()
    {
        if (m_Text == nullptr)
            return ManagedObject::GetHashCode();
        // FNV-1a, stepped per UTF-16 unit rather than per byte. The arithmetic is unsigned so that
        // overflow wraps modulo 2^32 instead of being undefined. For "a" the single step is
        // (2166136261 ^ 97) * 16777619, which wraps to 3826002220; an empty text skips the loop
        // and keeps the starting value.
        uint32_t hash = 2166136261u;
        for (char16_t c : ManagedStringView(m_Text))
            hash = (hash ^ c) * 16777619u;
        // Keeps the 32 bits and changes only their reading to signed: 3826002220 becomes
        // -468965076.
        return int32_t(hash);
    }

    namespace Bindings
    {
        // Visible to other files although it is const, because the header declares it extern.
        // Without that declaration a const array at namespace scope would be private to this file.
        const char kNativeClassDeclarationPrefix[] = "class ";

        // Stores both references as given, with no check.
        void AssetFileExtensionAttribute::Ctor(ManagedString* preferred, ManagedArray* others)
        {
            m_PreferredExtension = preferred;
            m_FurtherExtensions = others;
        }

        // The check runs before the assignment. It belongs to the constructor only: set_Header
        // stores its argument directly.
        void BindingHeaderAttribute::Ctor(ManagedString* header) { m_Header = Validated(header, "header"); }
        // Every constructor in this family that takes a name ends up here, including those of the
        // two derived classes, so the name rule is kept in one place.
        void NativeMethodBindingAttribute::CtorWithName(ManagedString* name) { m_Name = Validated(name, "name"); }

        void NativeMethodBindingAttribute::CtorFree(ManagedString* name, bool isFreeFunction)
        {
            CtorWithName(name);
            m_IsFreeFunction = isFreeFunction;
        }

        void NativeMethodBindingAttribute::CtorFreeSafe(ManagedString* name, bool isFreeFunction, bool anyThread)
        {
            // Calls down through CtorFree to CtorWithName, so the name, the free-function flag and
            // the thread flag are stored in that order. No constructor writes m_RaisesExceptions
            // or m_ExplicitInstance; their setters do.
            CtorFree(name, isFreeFunction);
            m_AnyThread = anyThread;
        }

        void NativeNameBindingAttribute::Ctor(ManagedString* name) { m_Name = Validated(name, "name"); }

        void NativeTypeBindingAttribute::CtorHeader(ManagedString* header)
        {
            m_Header = Validated(header, "header");
            // Options are set to 0 outright, while m_StructureName is left as it was.
            m_Options = 0;
        }

        // Derives the declaration from the name: "Mesh" is kept as the qualified name and gives
        // "class Mesh". A type declared in another way, such as a struct, needs CtorDeclared.
        void NativeClassBindingAttribute::Ctor(ManagedString* name)
        {
            m_QualifiedNativeName = name;
            // sizeof counts the terminating zero, so one is taken off: 7 - 1 = 6 characters,
            // trailing space included. Otherwise a zero character would sit between prefix and
            // name.
            m_Declaration = System::StringOperations::Concat(
                NewManagedString(kNativeClassDeclarationPrefix, sizeof(kNativeClassDeclarationPrefix) - 1), name);
        }
    }
}

using namespace ZelkoEngine;
using namespace ZelkoEngine::Bindings;

// Overloads carry different C++ names (Ctor, CtorWithName, CtorFree) but all register as .ctor, so
// their parameter lists tell them apart. Self refers to the class of the surrounding block, so
// this works only inside one.
#define CTOR(FUNCTION) ZELKO_METHOD_NAMED(&Self::FUNCTION, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
#define SETTER(NAME) ZELKO_METHOD(NAME, kManagedMethodPublic | kManagedMethodSpecialName)

// Equals and GetHashCode go through ZELKO_VIRTUAL_METHOD, unlike get_Value, because they replace
// operations that managed objects inherit. The last argument above names the parent and must match
// the C++ base: System::Attribute here, NativeMethodBindingAttribute for the free-function and
// property attributes.
ZELKO_BEGIN_MANAGED_CLASS(DefaultValueTextAttribute, CORE_MODULE, "ZelkoEngine.Documentation", "DefaultValueTextAttribute", System::Attribute)
    ZELKO_FIELD(m_Text, kManagedFieldPrivate)
    CTOR(Ctor)
    ZELKO_METHOD(get_Value, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Equals, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(GetHashCode, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ExcludeFromDocumentationAttribute, CORE_MODULE, "ZelkoEngine.Documentation", "ExcludeFromDocumentationAttribute", System::Attribute)
    CTOR(Ctor)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AssetFileExtensionAttribute, CORE_MODULE, "ZelkoEngine.Bindings", "AssetFileExtensionAttribute", System::Attribute)
    ZELKO_FIELD(m_PreferredExtension, kManagedFieldPublic)
    ZELKO_FIELD(m_FurtherExtensions, kManagedFieldPublic)
    CTOR(Ctor)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BindingHeaderAttribute, CORE_MODULE, "ZelkoEngine.Bindings", "BindingHeaderAttribute", System::Attribute)
    ZELKO_FIELD(m_Header, kManagedFieldPrivate)
    CTOR(Ctor)
    SETTER(set_Header)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(NativeMethodBindingAttribute, CORE_MODULE, "ZelkoEngine.Bindings", "NativeMethodBindingAttribute", System::Attribute)
    ZELKO_FIELD(m_Name, kManagedFieldPrivate)
    ZELKO_FIELD(m_AnyThread, kManagedFieldPrivate)
    ZELKO_FIELD(m_IsFreeFunction, kManagedFieldPrivate)
    ZELKO_FIELD(m_RaisesExceptions, kManagedFieldPrivate)
    ZELKO_FIELD(m_ExplicitInstance, kManagedFieldPrivate)
    CTOR(Ctor)
    CTOR(CtorWithName)
    CTOR(CtorFree)
    CTOR(CtorFreeSafe)
    SETTER(set_Name)
    SETTER(set_AnyThread)
    SETTER(set_IsFreeFunction)
    SETTER(set_RaisesExceptions)
    SETTER(set_ExplicitInstance)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(FreeFunctionBindingAttribute, CORE_MODULE, "ZelkoEngine.Bindings", "FreeFunctionBindingAttribute", NativeMethodBindingAttribute)
    CTOR(Ctor)
    CTOR(CtorWithName)
    CTOR(CtorSafe)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(NativePropertyBindingAttribute, CORE_MODULE, "ZelkoEngine.Bindings", "NativePropertyBindingAttribute", NativeMethodBindingAttribute)
    ZELKO_FIELD(m_TargetKind, kManagedFieldPrivate)
    CTOR(Ctor)
    CTOR(CtorWithName)
    CTOR(CtorTarget)
    SETTER(set_TargetKind)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(NativeNameBindingAttribute, CORE_MODULE, "ZelkoEngine.Bindings", "NativeNameBindingAttribute", System::Attribute)
    ZELKO_FIELD(m_Name, kManagedFieldPrivate)
    CTOR(Ctor)
    SETTER(set_Name)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(NativeTypeBindingAttribute, CORE_MODULE, "ZelkoEngine.Bindings", "NativeTypeBindingAttribute", System::Attribute)
    ZELKO_FIELD(m_Header, kManagedFieldPrivate)
    ZELKO_FIELD(m_StructureName, kManagedFieldPrivate)
    ZELKO_FIELD(m_Options, kManagedFieldPrivate)
    CTOR(Ctor)
    CTOR(CtorOptions)
    CTOR(CtorHeader)
    CTOR(CtorOptionsName)
    SETTER(set_Header)
    SETTER(set_StructureName)
    SETTER(set_Options)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(NativeClassBindingAttribute, CORE_MODULE, "ZelkoEngine.Bindings", "NativeClassBindingAttribute", System::Attribute)
    ZELKO_FIELD(m_QualifiedNativeName, kManagedFieldPrivate)
    ZELKO_FIELD(m_Declaration, kManagedFieldPrivate)
    CTOR(Ctor)
    CTOR(CtorDeclared)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(NativeConditionAttribute, CORE_MODULE, "ZelkoEngine.Bindings", "NativeConditionAttribute", System::Attribute)
    ZELKO_FIELD(m_Condition, kManagedFieldPrivate)
    ZELKO_FIELD(m_Enabled, kManagedFieldPrivate)
    CTOR(Ctor)
    SETTER(set_Condition)
    SETTER(set_Enabled)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(NativeScopeBindingAttribute, CORE_MODULE, "ZelkoEngine.Bindings", "NativeScopeBindingAttribute", System::Attribute)
    ZELKO_FIELD(m_ScopeName, kManagedFieldPrivate)
    ZELKO_FIELD(m_ScopeKind, kManagedFieldPrivate)
    CTOR(Ctor)
    SETTER(set_ScopeName)
    SETTER(set_ScopeKind)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BindingMarkerAttribute, CORE_MODULE, "ZelkoEngine.Bindings", "BindingMarkerAttribute", System::Attribute)
    ZELKO_FIELD(m_Name, kManagedFieldPrivate)
    ZELKO_FIELD(m_FirstOption, kManagedFieldPrivate)
    ZELKO_FIELD(m_SecondOption, kManagedFieldPrivate)
    CTOR(Ctor)
    CTOR(CtorWithName)
    SETTER(set_Name)
    SETTER(set_FirstOption)
    SETTER(set_SecondOption)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ModuleListAttribute, CORE_MODULE, "ZelkoEngine.Bindings", "ModuleListAttribute", System::Attribute)
    ZELKO_FIELD(m_ModuleNames, kManagedFieldPrivate)
    CTOR(Ctor)
ZELKO_END_MANAGED_CLASS()
#undef CTOR
