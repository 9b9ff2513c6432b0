// Engine messages to script methods, and the call of a script method with one optional argument.
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <climits>
#include <cmath>

namespace
{
// The codes that GetScriptingTypeKind answers, as far as the argument matching below tells them
// apart. They follow the element types of the CLI metadata standard, so they must not be
// renumbered.
enum TypeKind : uint8_t
{
    kKindBoolean = 2,
    kKindChar = 3,
    kKindI4 = 8,
    kKindU8 = 11,
    kKindR4 = 12,
    kKindR8 = 13,
    kKindString = 14,
    kKindValueType = 17,
    kKindClass = 18,
    kKindObject = 28
};

// Relies on the primitive codes lying side by side: 2 to 13 pass, and kKindString, 14, is the
// first one past the range.
bool IsPrimitiveKind(uint8_t kind)
{
    return kind >= kKindBoolean && kind <= kKindR8;
}

// Float to 32-bit integer toward zero, saturating at the range ends; NaN gives 0.
int32_t SaturatingTruncate(double value)
{
    // NaN compares false with both limits below, so without this test it would reach the cast,
    // which is undefined for it.
    if (std::isnan(value))
        return 0;
    // The limits are tested before the cast because casting an out-of-range double is undefined.
    // 3e9 gives 2147483647, while 2.9 passes both tests and gives 2.
    if (value >= double(INT32_MAX))
        return INT32_MAX;
    if (value <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(value);
}

// Keeps a null class out of the "%s" of the error text in DeliverMessage.
const char* ClassNameOrEmpty(ScriptingClassPtr klass)
{
    return klass != nullptr ? GetScriptingClassName(klass) : "";
}
}

// Matches the one optional argument to the method's parameter. An exact or convertible primitive
// goes in as a raw value, a string or other fitting object goes in as it is, and what does not fit
// is left to the managed InvokeMember helper. The exception is handed to the caller unlogged, so
// the caller has to look at it.
ScriptingObjectPtr MonoBehaviour::InvokeMethodChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                      ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr instance = GetInstance();
    const int count = GetScriptingMethodParamCount(method);
    ScriptingInvocation invocation(instance, method);
    invocation.contextInstanceID = GetInstanceID();
    invocation.logExceptions = false;
    // A method without parameters runs even when an argument was given; the argument is dropped.
    if (count == 0)
        return invocation.Invoke(exception);
    const char* methodName = GetScriptingMethodName(method);
    // From here on the method has at least one parameter, so a missing argument or a second
    // parameter ends the call with an error. The result is then null with *exception still null,
    // which looks the same to the caller as a method that returned nothing.
    ZELKO_FAIL_IF_OBJECT(argument == nullptr || count != 1, nullptr, GetInstanceID(),
                         "Failed to call function %s of class %s\nCalling function %s with %s but the function requires %d.", methodName,
                         ScriptClassName().c_str(), methodName, argument == nullptr ? "no parameters" : "1 parameter", count);

    ScriptingTypePtr parameterType = GetScriptingMethodParamType(method, 0);
    const uint8_t parameterKind = GetScriptingTypeKind(parameterType);
    ScriptingClassPtr parameterClass = GetScriptingClassFromType(parameterType);
    ScriptingClassPtr argumentClass = GetScriptingObjectClass(argument);
    const uint8_t argumentKind = GetScriptingTypeKind(GetScriptingTypeOfClass(argumentClass));
    // Read only in the branches that have first established a primitive argument or the
    // parameter's own value type; for a string or another object the pointer is not used.
    void* value = UnboxScriptingObject(argument);
    // Declared outside the branches because AddStruct receives their addresses, which must still
    // be valid when Invoke runs.
    double asDouble = 0;
    float asFloat = 0;
    int32_t asInt = 0;
    bool passed = false;
    if (IsPrimitiveKind(parameterKind))
    {
        if (argumentKind == parameterKind)
        {
            invocation.AddStruct(value);
            passed = true;
        }
        else if (parameterKind == kKindR8 && (argumentKind == kKindR4 || argumentKind == kKindI4))
        {
            // Widening for a double parameter: a boxed int 3 arrives as 3.0. Only float and int
            // are converted; other primitive kinds leave passed false and take the by-name call.
            asDouble = argumentKind == kKindR4 ? double(*static_cast<float*>(value)) : double(*static_cast<int32_t*>(value));
            invocation.AddStruct(&asDouble);
            passed = true;
        }
        else if (parameterKind == kKindR4 && (argumentKind == kKindR8 || argumentKind == kKindI4))
        {
            asFloat = argumentKind == kKindR8 ? float(*static_cast<double*>(value)) : float(*static_cast<int32_t*>(value));
            invocation.AddStruct(&asFloat);
            passed = true;
        }
        else if (parameterKind == kKindI4 && (argumentKind == kKindR8 || argumentKind == kKindR4))
        {
            // A float is widened to double first, so that one saturating conversion serves both
            // kinds: 2.9 arrives as 2, and NaN as 0.
            asInt = SaturatingTruncate(argumentKind == kKindR8 ? *static_cast<double*>(value) : double(*static_cast<float*>(value)));
            invocation.AddStruct(&asInt);
            passed = true;
        }
    }
    else if (parameterKind == kKindString)
        passed = argumentKind == kKindString;
    else if (parameterKind == kKindObject || parameterClass == GetCorlibClass("System", "Object"))
        passed = true;
    else if (parameterKind == kKindValueType)
    {
        // A value type must be exactly the parameter's class, since its raw bytes are passed on;
        // there is no conversion here.
        if (argumentClass == parameterClass)
        {
            invocation.AddStruct(value);
            passed = true;
        }
    }
    else
        passed = argumentClass == parameterClass || ScriptingClassIsSubclassOf(argumentClass, parameterClass);
    // The string, object and class branches only set passed, so the argument itself is added here.
    // The value branches have already added theirs, and the count test keeps them from passing
    // two.
    if (passed && invocation.Arguments().GetCount() == 0)
        invocation.AddObject(argument);
    if (passed)
        return invocation.Invoke(exception);

    // Reached when the argument did not fit, such as a string for an int parameter. The helper
    // takes the instance, the method's name and the argument, in this order, and its exception
    // goes back to the caller in the same way.
    ScriptingInvocation byName(GetCoreScriptingClasses().setupCoroutine_InvokeMember);
    byName.contextInstanceID = GetInstanceID();
    byName.logExceptions = false;
    byName.AddObject(instance);
    byName.AddString(methodName);
    byName.AddObject(argument);
    return byName.Invoke(exception);
}

// Null can mean that the method threw, that it returned null, or that no coroutine came of its
// result; only the first is logged here.
Coroutine* MonoBehaviour::CallMethodOrStartCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodChecked(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, GetInstanceID(), nullptr);
        return nullptr;
    }
    if (result == nullptr)
        return nullptr;
    return Coroutine::TryStartCoroutine(this, method, result);
}

// Runs the script method in the message's slot with the argument that the data's type calls for. A
// returned object is offered to the coroutine start, so a message method can run on as a
// coroutine.
void MonoBehaviour::DeliverMessage(Object* receiver, int32_t messageID, MessageData* data)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    ScriptingObjectPtr instance = self.GetInstance();
    // The message's ID is its offset from kSlotFirstMessage. AcceptsMessage and
    // GetHandledMessageMask use the same sum, so the three must change together.
    ScriptingMethodPtr method = self.GetMethod(kSlotFirstMessage + messageID);
    if (instance == nullptr || method == nullptr)
        return;
    MessageDefinition* message = GetMessageDispatchTable().GetMessage(messageID);
    // A message that the table does not know is delivered even to a disabled behaviour, because
    // there are no options to hold it back.
    if (message != nullptr && !self.GetEnabled() && (message->options & kMessageDontSendToDisabled))
        return;

    ScriptingInvocation invocation(instance, method);
    invocation.contextInstanceID = self.GetInstanceID();
    // Null data counts as a message without an argument. The branches that read data need a
    // non-null type, so data is not null in them.
    const RTTI* type = data != nullptr ? data->type : nullptr;
    int32_t intValue = 0;
    float floatValue = 0;
    bool boolValue = false;
    if (type == nullptr || type == &GetSimpleTypeRecord(kSimpleTypeVoid))
    {
    }
    else if (type == &GetSimpleTypeRecord(kSimpleTypeInt))
    {
        intValue = int32_t(data->intValue);
        invocation.AddStruct(&intValue);
    }
    else if (type == &GetSimpleTypeRecord(kSimpleTypeFloat))
    {
        floatValue = data->floatValue;
        invocation.AddStruct(&floatValue);
    }
    else if (type == &GetSimpleTypeRecord(kSimpleTypeBool))
    {
        boolValue = data->boolValue;
        invocation.AddStruct(&boolValue);
    }
    else if (type == &GetSimpleTypeRecord(kSimpleTypeCollision))
    {
        // The physics module makes the managed collision from the contact record; without the
        // module (or without a record) none can be made.
        IPhysics* physics = GetIPhysics();
        const CollisionRecord* record = static_cast<const CollisionRecord*>(data->extra);
        invocation.AddObject(physics != nullptr && record != nullptr ? physics->CreateScriptingCollision(*record) : nullptr);
    }
    else if (type == &GetSimpleTypeRecord(kSimpleTypeMonoObject))
    {
        ScriptingObjectPtr object = static_cast<ScriptingObjectPtr>(data->extra);
        // A null object skips the class check and is passed as a null argument.
        if (GetScriptingMethodParamCount(method) > 0 && object != nullptr)
        {
            ScriptingClassPtr parameterClass = GetScriptingClassFromType(GetScriptingMethodParamType(method, 0));
            ScriptingClassPtr objectClass = GetScriptingObjectClass(object);
            // A wrong class ends the delivery with an error before the script is called, as the
            // method would otherwise receive an object of a type it does not expect.
            ZELKO_FAIL_IF_OBJECT_VOID(parameterClass != objectClass && !ScriptingClassIsSubclassOf(objectClass, parameterClass),
                                      self.GetInstanceID(), "%s couldn't be called because the expected parameter %s doesn't match %s.",
                                      GetScriptingMethodName(method), ClassNameOrEmpty(parameterClass), ClassNameOrEmpty(objectClass));
        }
        invocation.AddObject(object);
    }
    else
        invocation.AddObject(GetOrCreateScriptingWrapper(data->objectValue));

    // A method without a parameter is called without the message's argument.
    if (GetScriptingMethodParamCount(method) == 0)
        invocation.Arguments().Clear();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    // The result of a call that threw is not used, so no coroutine starts from it.
    if (result != nullptr && exception == nullptr)
        Coroutine::TryStartCoroutine(&self, method, result);
}

// Tells only whether an instance and a method exist. The enabled state is left out, as
// DeliverMessage tests it for each message.
bool MonoBehaviour::AcceptsMessage(Object* receiver, int32_t messageID)
{
    MonoBehaviour& self = *static_cast<MonoBehaviour*>(receiver);
    return self.GetInstance() != nullptr && self.GetMethod(kSlotFirstMessage + messageID) != nullptr;
}

// Builds one bit for each handled message, at its ID modulo 32. IDs 3 and 35 share bit 3, so a set
// bit says that at least one of the messages sharing it is handled.
uint32_t MonoBehaviour::GetHandledMessageMask() const
{
    if (GetInstance() == nullptr || m_Methods == nullptr)
        return 0;
    uint32_t mask = 0;
    for (const MessageDefinition* message : GetMessageList())
        if ((message->options & (kMessageSendToScripts | kMessageMask)) == (kMessageSendToScripts | kMessageMask) &&
            message->id >= 0 && GetMethod(kSlotFirstMessage + message->id) != nullptr)
            mask |= 1u << (uint32_t(message->id) % 32);
    return mask;
}
