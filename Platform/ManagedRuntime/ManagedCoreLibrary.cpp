/*
 * Builds the class records that the managed runtime starts from and gives the exception base class
 * its behaviour. The root classes and primitives register into global records, while the later
 * classes go through the begin/end macros with a C++ struct naming the type and its parent. A
 * registration names its parent, so a new class needs its parent declared first and its macro
 * arguments kept in step with the struct's layout. The exception accessors hand out stored
 * references, except that the stack trace text is rendered from captured native frames on first
 * request and then kept in the object.
 */
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

namespace ManagedCore
{
    // One C++ struct can stand behind several of these records: Object, ValueType and Enum are all
    // registered over ManagedObject, so a single record tied to the struct could not serve them.
    // Registrations point at each other by address, for example Int32 names &g_ValueType as its
    // parent, and the address of a global is fixed whatever order the registrations run in. Other
    // code uses the records directly too, such as g_Byte as the element class of a new byte array.
    ManagedClass g_Object, g_ValueType, g_Enum, g_Void, g_Boolean, g_Char, g_SByte, g_Byte, g_Int16, g_UInt16,
        g_Int32, g_UInt32, g_Int64, g_UInt64, g_Single, g_Double, g_IntPtr, g_UIntPtr, g_String, g_Array;
}

// The assembly name handed to the registrations below. Keeping it in one macro stops a class from
// landing under a differently spelled assembly.
#define CORLIB "mscorlib.dll"

// Root classes. Their records are plain globals because the layout structs carry no record.
ZELKO_MANAGED_REGISTRATION_(ManagedObject, &ManagedCore::g_Object, CORLIB, "System", "Object", nullptr, nullptr,
                            kManagedTypeObject, 16, 0)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Self::Finalize, "Finalize", kManagedMethodVirtual | kManagedMethodFamily)
    ZELKO_METHOD_NAMED(&Self::ToString, "ToString", kManagedMethodVirtual | kManagedMethodPublic)
    ZELKO_METHOD_NAMED(&Self::Equals, "Equals", kManagedMethodVirtual | kManagedMethodPublic)
    ZELKO_METHOD_NAMED(&Self::GetHashCode, "GetHashCode", kManagedMethodVirtual | kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_MANAGED_REGISTRATION_(ManagedObject, &ManagedCore::g_ValueType, CORLIB, "System", "ValueType",
                            &ManagedCore::g_Object, nullptr, kManagedTypeClass, 16, 0)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
ZELKO_END_MANAGED_CLASS()

ZELKO_MANAGED_REGISTRATION_(ManagedObject, &ManagedCore::g_Enum, CORLIB, "System", "Enum", &ManagedCore::g_ValueType,
                            nullptr, kManagedTypeClass, 16, 0)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
ZELKO_END_MANAGED_CLASS()

ZELKO_MANAGED_REGISTRATION_(ManagedString, &ManagedCore::g_String, CORLIB, "System", "String", &ManagedCore::g_Object,
                            nullptr, kManagedTypeString, 20, 2)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    DescribeManagedStringMethods(klass);
// The string's methods are described by a call rather than by method macros. It has to stand
// before this closing macro, because klass, the record being filled in, is a name of the
// registration body.
ZELKO_END_MANAGED_CLASS()

ZELKO_MANAGED_REGISTRATION_(ManagedArray, &ManagedCore::g_Array, CORLIB, "System", "Array", &ManagedCore::g_Object,
                            nullptr, kManagedTypeClass, 32, 0)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
ZELKO_END_MANAGED_CLASS()

#define ZELKO_PRIMITIVE(CPP, RECORD, NAME, CODE)                                                                      \
    ZELKO_MANAGED_REGISTRATION_(CPP, &ManagedCore::RECORD, CORLIB, "System", NAME, &ManagedCore::g_ValueType,       \
                                nullptr, CODE, static_cast<int32_t>(16 + sizeof(CPP)),                              \
                                static_cast<int32_t>(sizeof(CPP)))                                                  \
        klass.isValueType = true;                                                                                   \
        ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)                                      \
    ZELKO_END_MANAGED_CLASS()

ZELKO_PRIMITIVE(char, g_Void, "Void", kManagedTypeVoid)
ZELKO_PRIMITIVE(bool, g_Boolean, "Boolean", kManagedTypeBoolean)
ZELKO_PRIMITIVE(char16_t, g_Char, "Char", kManagedTypeChar)
ZELKO_PRIMITIVE(int8_t, g_SByte, "SByte", kManagedTypeI1)
ZELKO_PRIMITIVE(uint8_t, g_Byte, "Byte", kManagedTypeU1)
ZELKO_PRIMITIVE(int16_t, g_Int16, "Int16", kManagedTypeI2)
ZELKO_PRIMITIVE(uint16_t, g_UInt16, "UInt16", kManagedTypeU2)
ZELKO_PRIMITIVE(int32_t, g_Int32, "Int32", kManagedTypeI4)
ZELKO_PRIMITIVE(uint32_t, g_UInt32, "UInt32", kManagedTypeU4)
ZELKO_PRIMITIVE(int64_t, g_Int64, "Int64", kManagedTypeI8)
ZELKO_PRIMITIVE(uint64_t, g_UInt64, "UInt64", kManagedTypeU8)
ZELKO_PRIMITIVE(float, g_Single, "Single", kManagedTypeR4)
ZELKO_PRIMITIVE(double, g_Double, "Double", kManagedTypeR8)
ZELKO_PRIMITIVE(void*, g_IntPtr, "IntPtr", kManagedTypeI)
ZELKO_PRIMITIVE(uintptr_t, g_UIntPtr, "UIntPtr", kManagedTypeU)
#undef ZELKO_PRIMITIVE

ZELKO_BEGIN_MANAGED_CLASS(System::Type, CORLIB, "System", "Type", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
    ZELKO_VIRTUAL_METHOD(ToString, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Attribute, CORLIB, "System", "Attribute", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract | kManagedTypeAttrSerializable)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::Threading::Thread, CORLIB, "System.Threading", "Thread", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_SynchronizationContext, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(System::IDisposable, CORLIB, "System", "IDisposable")
    ZELKO_ABSTRACT_METHOD(Dispose, void(), kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_INTERFACE(System::Collections::IEnumerator, CORLIB, "System.Collections", "IEnumerator")
    ZELKO_ABSTRACT_METHOD(MoveNext, bool(), kManagedMethodPublic)
    ZELKO_ABSTRACT_METHOD(get_Current, ManagedObject*(), kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_ABSTRACT_METHOD(Reset, void(), kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

// ---------------------------------------------------------------------------------------------
// Exceptions.

namespace System
{
    // Hands back the stored reference as it is. No default text is made up, so an exception
    // constructed with a null message reports null here.
    ManagedString* Exception::get_Message() { return m_Message; }
    // Gives one link of the chain; a caller that wants the root cause follows the links until it
    // meets null.
    Exception* Exception::get_InnerException() { return m_InnerException; }
    // Stores the message and touches nothing else: the inner exception, the result code and the
    // captured frames have to be set separately. Derived exceptions that declare no constructor of
    // their own share this body, since it works on the base part of the object.
    void Exception::Ctor(ManagedString* message) { m_Message = message; }

    // Turns the captured frames into text on demand, so an exception whose trace is never asked
    // for does not pay for the rendering.
    ManagedString* Exception::get_StackTrace()
    {
        // Both conditions matter. Existing text wins, so repeated calls return the same string
        // object, and frames that change after the first rendering no longer show. Without frames
        // there is nothing to render, and the object is left unchanged so that a later call can
        // still do it once frames are there.
        if (m_StackTraceString == nullptr && m_NativeFrames != nullptr)
        {
            // The rendering arrives as a native string, which dies at the end of this block, so a
            // managed string is built from its characters and kept in the field. The size is
            // passed along, so the text does not depend on a terminator.
            std::string text = GetManagedExceptionStackTrace(this);
            m_StackTraceString = NewManagedString(text.data(), text.size());
        }
        // This is null when there is neither text nor frames, so callers must be ready for an
        // exception without a trace.
        return m_StackTraceString;
    }

    // The parameter name is kept apart from the message. The inherited Ctor stores just the
    // message, so constructing an argument exception does not fill this field.
    ManagedString* ArgumentException::get_ParamName() { return m_ParamName; }
}

// The trace text and the native frames are marked as not serialized: frames are raw addresses that
// mean something in the running process alone, and the text is derived from them. The message,
// inner exception and result code carry no such mark. The exception records further down that add
// no fields rely on these entries through their parent chain.
ZELKO_BEGIN_MANAGED_CLASS(System::Exception, CORLIB, "System", "Exception", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_Message, kManagedFieldPrivate)
    ZELKO_FIELD(m_InnerException, kManagedFieldPrivate)
    ZELKO_FIELD(m_StackTraceString, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_FIELD(m_NativeFrames, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_FIELD(m_HResult, kManagedFieldPrivate)
    ZELKO_METHOD(get_HResult, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Message, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_StackTrace, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(get_InnerException, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::SystemException, CORLIB, "System", "SystemException", System::Exception)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(System::ArgumentException, CORLIB, "System", "ArgumentException", System::SystemException)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(m_ParamName, kManagedFieldPrivate)
    ZELKO_METHOD(get_ParamName, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

#define ZELKO_EXCEPTION_RECORD(NAME, PARENT)                                                                          \
    ZELKO_BEGIN_MANAGED_CLASS(System::NAME, CORLIB, "System", #NAME, System::PARENT)                               \
        ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)                                \
    ZELKO_END_MANAGED_CLASS()

ZELKO_EXCEPTION_RECORD(ArgumentNullException, ArgumentException)
ZELKO_EXCEPTION_RECORD(ArgumentOutOfRangeException, ArgumentException)
ZELKO_EXCEPTION_RECORD(NullReferenceException, SystemException)
ZELKO_EXCEPTION_RECORD(IndexOutOfRangeException, SystemException)
ZELKO_EXCEPTION_RECORD(InvalidCastException, SystemException)
ZELKO_EXCEPTION_RECORD(ArrayTypeMismatchException, SystemException)
ZELKO_EXCEPTION_RECORD(InvalidOperationException, SystemException)
ZELKO_EXCEPTION_RECORD(NotSupportedException, SystemException)
ZELKO_EXCEPTION_RECORD(NotImplementedException, SystemException)
ZELKO_EXCEPTION_RECORD(TypeInitializationException, SystemException)
ZELKO_EXCEPTION_RECORD(OutOfMemoryException, SystemException)
ZELKO_EXCEPTION_RECORD(MemberAccessException, SystemException)
ZELKO_EXCEPTION_RECORD(MissingMemberException, MemberAccessException)
ZELKO_EXCEPTION_RECORD(MissingMethodException, MissingMemberException)
ZELKO_EXCEPTION_RECORD(FormatException, SystemException)
ZELKO_EXCEPTION_RECORD(OverflowException, SystemException)
#undef ZELKO_EXCEPTION_RECORD
