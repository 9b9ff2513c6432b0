/*
 * Lays out the attribute objects as structs whose fields are filled by ordinary member functions
 * instead of C++ constructors. Each managed constructor overload is a separately named Ctor
 * function; those that check or build a string are defined in BindingAttributes.cpp. Setters
 * simply overwrite their field, so one that runs after a Ctor function replaces what it stored.
 * Each struct ends in a macro that pairs with its registration block in BindingAttributes.cpp.
 */
#pragma once
// The attribute records that describe how managed members bind to native code (plain data that
// nothing reads for behaviour), the two documentation attributes, and the shared format
// operation of the engine's managed messages. Any attached thread.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "ScriptingAPI/SharedInternalsModule/SharedFormat.h"

namespace ZelkoEngine
{
    // The text of a parameter's default value; equal by that text (two null texts are equal).
    struct DefaultValueTextAttribute : System::Attribute
    {
        // May be null; Equals and GetHashCode each treat that case apart from a real text.
        ManagedString* m_Text;
        void Ctor(ManagedString* value) { m_Text = value; }
        ManagedString* get_Value() { return m_Text; }
        // Takes any managed object: null or an object of an unrelated class gives false.
        bool Equals(ManagedObject* other);
        int32_t GetHashCode();
        ZELKO_MANAGED_CLASS();
    };

    // Marks overloads kept out of the documentation.
    struct ExcludeFromDocumentationAttribute : System::Attribute
    {
        void Ctor() {}
        ZELKO_MANAGED_CLASS();
    };

    namespace Bindings
    {
        struct AssetFileExtensionAttribute : System::Attribute
        {
            ManagedString* m_PreferredExtension;
            ManagedArray* m_FurtherExtensions;
            void Ctor(ManagedString* preferred, ManagedArray* others);
            ZELKO_MANAGED_CLASS();
        };

        struct BindingHeaderAttribute : System::Attribute
        {
            ManagedString* m_Header;
            void Ctor(ManagedString* header);
            // Skips the null and empty check that Ctor makes.
            void set_Header(ManagedString* header) { m_Header = header; }
            ZELKO_MANAGED_CLASS();
        };

        // Base of the free-function and property attributes, which reuse its name check and flags
        // through the Ctor functions below.
        struct NativeMethodBindingAttribute : System::Attribute
        {
            ManagedString* m_Name;
            bool m_AnyThread;
            bool m_IsFreeFunction;
            bool m_RaisesExceptions;
            bool m_ExplicitInstance;
            // Leaves every field untouched, so name and flags come from the setters alone.
            void Ctor() {}
            void CtorWithName(ManagedString* name);
            void CtorFree(ManagedString* name, bool isFreeFunction);
            void CtorFreeSafe(ManagedString* name, bool isFreeFunction, bool anyThread);
            void set_Name(ManagedString* value) { m_Name = value; }
            void set_AnyThread(bool value) { m_AnyThread = value; }
            void set_IsFreeFunction(bool value) { m_IsFreeFunction = value; }
            void set_RaisesExceptions(bool value) { m_RaisesExceptions = value; }
            void set_ExplicitInstance(bool value) { m_ExplicitInstance = value; }
            ZELKO_MANAGED_CLASS();
        };

        // A method binding whose constructors all turn m_IsFreeFunction on. The inherited
        // set_IsFreeFunction can still change it afterwards.
        struct FreeFunctionBindingAttribute : NativeMethodBindingAttribute
        {
            void Ctor() { m_IsFreeFunction = true; }
            // Hides the base function of the same name. CtorFree still calls the base version,
            // since none of these are virtual, so there is no loop.
            void CtorWithName(ManagedString* name) { CtorFree(name, true); }
            void CtorSafe(ManagedString* name, bool anyThread) { CtorFreeSafe(name, true, anyThread); }
            ZELKO_MANAGED_CLASS();
        };

        struct NativePropertyBindingAttribute : NativeMethodBindingAttribute
        {
            // Written only by CtorTarget and set_TargetKind; the other two constructors leave it
            // alone.
            int32_t m_TargetKind;
            void Ctor() {}
            // The base must be named here: an unqualified call would find this same function and
            // recurse without end.
            void CtorWithName(ManagedString* name) { NativeMethodBindingAttribute::CtorWithName(name); }
            void CtorTarget(ManagedString* name, bool isFreeFunction, int32_t targetKind)
            {
                // The name is checked and the flag stored before the kind is set.
                CtorFree(name, isFreeFunction);
                m_TargetKind = targetKind;
            }
            void set_TargetKind(int32_t value) { m_TargetKind = value; }
            ZELKO_MANAGED_CLASS();
        };

        struct NativeNameBindingAttribute : System::Attribute
        {
            ManagedString* m_Name;
            void Ctor(ManagedString* name);
            void set_Name(ManagedString* value) { m_Name = value; }
            ZELKO_MANAGED_CLASS();
        };

        // Each constructor fills a different subset of the three fields: options alone, header
        // with options 0, or options with structure name. Only the header is checked.
        struct NativeTypeBindingAttribute : System::Attribute
        {
            ManagedString* m_Header;
            ManagedString* m_StructureName;
            int32_t m_Options;
            void Ctor() {}
            void CtorOptions(int32_t options) { m_Options = options; }
            void CtorHeader(ManagedString* header);
            void CtorOptionsName(int32_t options, ManagedString* name)
            {
                // The name is stored unchecked, so null or empty is kept, and m_Header is not
                // written.
                m_Options = options;
                m_StructureName = name;
            }
            void set_Header(ManagedString* value) { m_Header = value; }
            void set_StructureName(ManagedString* value) { m_StructureName = value; }
            void set_Options(int32_t value) { m_Options = value; }
            ZELKO_MANAGED_CLASS();
        };

        struct NativeClassBindingAttribute : System::Attribute
        {
            ManagedString* m_QualifiedNativeName;
            ManagedString* m_Declaration;
            void Ctor(ManagedString* name);
            // Takes the declaration word for word, without adding the "class " prefix that Ctor
            // puts before the name.
            void CtorDeclared(ManagedString* name, ManagedString* declaration)
            {
                m_QualifiedNativeName = name;
                m_Declaration = declaration;
            }
            ZELKO_MANAGED_CLASS();
        };

        struct NativeConditionAttribute : System::Attribute
        {
            ManagedString* m_Condition;
            bool m_Enabled;
            void Ctor(ManagedString* condition)
            {
                m_Condition = condition;
                // A condition counts as enabled unless set_Enabled(false) follows.
                m_Enabled = true;
            }
            void set_Condition(ManagedString* value) { m_Condition = value; }
            void set_Enabled(bool value) { m_Enabled = value; }
            ZELKO_MANAGED_CLASS();
        };

        // The native class or namespace that implements the members, and its kind.
        struct NativeScopeBindingAttribute : System::Attribute
        {
            ManagedString* m_ScopeName;
            int32_t m_ScopeKind;
            // Both values are stored as given; the kind is a plain integer with no range check.
            void Ctor(ManagedString* name, int32_t kind)
            {
                m_ScopeName = name;
                m_ScopeKind = kind;
            }
            void set_ScopeName(ManagedString* value) { m_ScopeName = value; }
            void set_ScopeKind(int32_t value) { m_ScopeKind = value; }
            ZELKO_MANAGED_CLASS();
        };

        struct BindingMarkerAttribute : System::Attribute
        {
            ManagedString* m_Name;
            bool m_FirstOption;
            bool m_SecondOption;
            void Ctor() {}
            // Unlike the constructors of the method and name attributes, this one accepts a null
            // or empty name.
            void CtorWithName(ManagedString* name) { m_Name = name; }
            void set_Name(ManagedString* value) { m_Name = value; }
            void set_FirstOption(bool value) { m_FirstOption = value; }
            void set_SecondOption(bool value) { m_SecondOption = value; }
            ZELKO_MANAGED_CLASS();
        };

        struct ModuleListAttribute : System::Attribute
        {
            ManagedArray* m_ModuleNames;
            // Keeps a reference to the caller's array, not a copy, so later changes to its
            // elements show through this attribute.
            void Ctor(ManagedArray* modules) { m_ModuleNames = modules; }
            ZELKO_MANAGED_CLASS();
        };

        // The text every NativeClassBindingAttribute declaration built from a name alone starts with.
        extern const char kNativeClassDeclarationPrefix[];
    }
}
