/*
 * Registers the managed classes that the script-field tests serialize and gives the two callback
 * classes their bodies. The class blocks list fields by name, and for ExampleScript the commands
 * and the stored bytes follow the same order: speed, data, values, target. The fields themselves
 * are declared in the header, so one added there needs a line in its block here too. The callback
 * bodies append to one global log, which the test fixture clears before a test starts.
 */
#include "Runtime/Serialization/Tests/ScriptFieldTestClasses.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

// Assembly name for the script classes. ListOfInt32 does not use it: it is registered under
// mscorlib.dll as a List`1, the name of the runtime's own list type.
#define TEST_ASSEMBLY "Assembly-CSharp.dll"

namespace ScriptFieldTests
{
    // Each entry ends in a space, so a write of a CallbackScript with an inner object leaves
    // "outer:before inner:before ", trailing space included. Nothing in the callbacks resets it,
    // so a test that makes several transfers clears it between them.
    std::string g_CallbackLog;
    void CallbackInner::OnBeforeSerialize() { g_CallbackLog += "inner:before "; }
    void CallbackInner::OnAfterDeserialize() { g_CallbackLog += "inner:after "; }
    void CallbackScript::OnBeforeSerialize() { g_CallbackLog += "outer:before "; }
    void CallbackScript::OnAfterDeserialize() { g_CallbackLog += "outer:after "; }
}

using namespace ScriptFieldTests;

namespace
{
// Static initializer of Unallocatable. Raising an exception here is what makes creating an object
// of that class fail, while its type and its value field stay registered and a script can still
// declare a field of it.
void FailStaticInitialization()
{
    RaiseManagedExceptionByName("System", "InvalidOperationException", "test class can't be initialized");
}
}

// The two enums differ in their underlying type, which the header sets: uint8_t for SmallEnum and
// int64_t for WideEnum. Script fields of the first are serialized and fields of the second are
// reported as unsupported, so changing either width changes what MixedScript tests.
ZELKO_BEGIN_MANAGED_ENUM(SmallEnum, TEST_ASSEMBLY, "", "SmallEnum")
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_ENUM(WideEnum, TEST_ASSEMBLY, "", "WideEnum")
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CycleA, TEST_ASSEMBLY, "", "CycleA", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(b, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(CycleB, TEST_ASSEMBLY, "", "CycleB", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(a, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(Unallocatable, TEST_ASSEMBLY, "", "Unallocatable", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(value, kManagedFieldPublic)
    ZELKO_STATIC_INITIALIZER(&FailStaticInitialization)
ZELKO_END_MANAGED_CLASS()
ZELKO_BEGIN_MANAGED_CLASS(MixedScript, TEST_ASSEMBLY, "", "MixedScript", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(cycle, kManagedFieldPublic)
    ZELKO_FIELD(small, kManagedFieldPublic)
    ZELKO_FIELD(wide, kManagedFieldPublic)
    ZELKO_FIELD(broken, kManagedFieldPublic)
    ZELKO_FIELD(last, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(ExampleData, TEST_ASSEMBLY, "", "ExampleData")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(number, kManagedFieldPublic)
    ZELKO_FIELD(text, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ListOfInt32, "mscorlib.dll", "System.Collections.Generic", "List`1[System.Int32]", ManagedObject)
    ZELKO_MANAGED_LIST_MEMBERS(&ManagedCore::g_Int32)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ExampleScript, TEST_ASSEMBLY, "", "ExampleScript", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(speed, kManagedFieldPublic)
    ZELKO_FIELD(data, kManagedFieldPublic)
    ZELKO_FIELD(values, kManagedFieldPublic)
    ZELKO_FIELD(target, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CallbackInner, TEST_ASSEMBLY, "", "CallbackInner", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_INTERFACE(ZelkoEngine::ISerializationCallbackReceiver)
    ZELKO_FIELD(value, kManagedFieldPublic)
    ZELKO_VIRTUAL_METHOD(OnBeforeSerialize, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(OnAfterDeserialize, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CallbackScript, TEST_ASSEMBLY, "", "CallbackScript", ZelkoEngine::MonoBehaviour)
    ZELKO_INTERFACE(ZelkoEngine::ISerializationCallbackReceiver)
    ZELKO_FIELD(inner, kManagedFieldPublic)
    ZELKO_FIELD(value, kManagedFieldPublic)
    ZELKO_VIRTUAL_METHOD(OnBeforeSerialize, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(OnAfterDeserialize, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(OldLayout, TEST_ASSEMBLY, "", "Layout", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(count, kManagedFieldPublic)
    ZELKO_FIELD(small, kManagedFieldPublic)
    ZELKO_FIELD(label, kManagedFieldPublic)
    ZELKO_FIELD(position, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(NewLayout, TEST_ASSEMBLY, "", "LayoutChanged", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(label, kManagedFieldPublic)
    ZELKO_FIELD(position, kManagedFieldPublic)
    ZELKO_FIELD(small, kManagedFieldPublic)
    ZELKO_FIELD(fresh, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(MaskScript, TEST_ASSEMBLY, "", "MaskScript", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(mask, kManagedFieldPublic)
    ZELKO_FIELD(tint, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
