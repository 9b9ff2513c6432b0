// Internal calls of the managed TouchScreenKeyboard class: its native record (the parameters it
// was opened with, label "Default") and the shell keyboard's text and status, through the
// platform's services table (without one nothing opens, the text is "" and the status 0). Main
// thread only.
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Interfaces/IPlatformServices.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "ScriptingAPI/CoreModule/InputValueTypes.h"

namespace
{
// One record belongs to one managed keyboard object: the constructor helper allocates it and
// Internal_Destroy frees it. The initial text and the character limit are not kept here; they go
// only to the platform.
struct TouchScreenKeyboardRecord
{
    int32_t keyboardType;
    core::string textPlaceholder;
    bool autocorrection;
    bool multiline;
    bool secure;
    bool alert;
};

// The managed constructor's argument value, passed by reference.
using KeyboardArguments = ZelkoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments;

// Copies the arguments into a new record, asks the platform to show its keyboard and returns the
// record as an opaque pointer. The caller owns that pointer and must hand it to Internal_Destroy.
void* TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(const KeyboardArguments* arguments,
                                                                       ScriptingStringPtr text,
                                                                       ScriptingStringPtr textPlaceholder)
{
    // Checked before the record is allocated, so raising here leaves nothing to free.
    if (arguments == nullptr)
        RaiseArgumentNullException("arguments");
    // Both strings are converted up front as locals, because the record and the platform call
    // below share the placeholder.
    const core::string utf8Text = ScriptingStringToUtf8(text);
    const core::string utf8Placeholder = ScriptingStringToUtf8(textPlaceholder);
    TouchScreenKeyboardRecord* record = ZELKO_NEW(TouchScreenKeyboardRecord, kMemDefault)();
    record->keyboardType = static_cast<int32_t>(arguments->keyboardType);
    record->textPlaceholder = utf8Placeholder;
    // The managed flags are numbers, and a value other than 0 becomes true.
    record->autocorrection = arguments->autocorrection != 0;
    record->multiline = arguments->multiline != 0;
    record->secure = arguments->secure != 0;
    record->alert = arguments->alert != 0;
    // The shell brings the input up when it next handles the engine's requests.
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->ShowKeyboard(record->keyboardType, record->autocorrection, record->multiline, record->secure, record->alert,
                               utf8Text, utf8Placeholder, arguments->characterLimit);
    // Returned even when there is no platform, so the managed object still has a record to release
    // later.
    return record;
}

// The cast restores the type the helper allocated, which the string member's destructor needs, and
// the memory label must match the one used there. Only the record is freed; the platform is not
// called.
void TouchScreenKeyboard_Internal_Destroy(void* record)
{
    ZelkoDeleteObject(static_cast<TouchScreenKeyboardRecord*>(record), kMemDefault);
}

ScriptingStringPtr TouchScreenKeyboard_get_text(ScriptingObjectPtr self)
{
    // The record holds no typed text, so the result is dropped; the text comes from the platform.
    GetNativeRecordSelf<TouchScreenKeyboardRecord>(self);
    IPlatformServices* platform = GetIPlatformServices();
    const core::string text = platform != nullptr ? platform->GetKeyboardText() : core::string();
    // The length is passed along, so the text does not depend on a terminating zero.
    return CreateScriptingStringWithLength(text.c_str(), text.size());
}

int32_t TouchScreenKeyboard_get_status(ScriptingObjectPtr self)
{
    GetNativeRecordSelf<TouchScreenKeyboardRecord>(self);
    IPlatformServices* platform = GetIPlatformServices();
    // The platform's number is passed on unchanged.
    return platform != nullptr ? platform->GetKeyboardStatus() : 0;
}
}

void Register_TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper()
{
    // The managed method's own name begins with the class name, which is why it appears twice in
    // the function names.
    RegisterInternalCall("ZelkoEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                         &TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper);
}

void Register_TouchScreenKeyboard_Internal_Destroy()
{
    RegisterInternalCall("ZelkoEngine.TouchScreenKeyboard::Internal_Destroy", &TouchScreenKeyboard_Internal_Destroy);
}

void Register_TouchScreenKeyboard_get_text()
{
    RegisterInternalCall("ZelkoEngine.TouchScreenKeyboard::get_text", &TouchScreenKeyboard_get_text);
}

void Register_TouchScreenKeyboard_get_status()
{
    RegisterInternalCall("ZelkoEngine.TouchScreenKeyboard::get_status", &TouchScreenKeyboard_get_status);
}
