/*
 * Lets a test compare or search what a call raised as plain text, by catching the native throw
 * that carries the managed exception.
 */
#pragma once
// What an internal call raised, as "<class>: <message>" (argument exceptions add
// " (<parameter name>)"), or "returned" when it raised nothing.
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include <string>

template<class Call>
std::string RaisedBy(Call call)
{
    try
    {
        // Only ManagedExceptionThrow is caught below; another C++ exception passes through to the
        // test framework.
        call();
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        ScriptingExceptionPtr exception = thrown.GetException();
        std::string text = std::string(GetScriptingClassName(GetScriptingObjectClass(exception))) + ": " +
                           GetManagedExceptionMessage(exception);
        ScriptingClassPtr argumentException = &System::ArgumentException::s_ManagedClass;
        ScriptingClassPtr klass = GetScriptingObjectClass(exception);
        // The cast to ArgumentException is valid only for that class and those derived from it,
        // such as ArgumentNullException, so the class is checked first. A null parameter name adds
        // nothing.
        if (klass == argumentException || ScriptingClassIsSubclassOf(klass, argumentException))
            if (ManagedString* name = static_cast<System::ArgumentException*>(exception)->m_ParamName)
                text += " (" + std::string(ScriptingStringToUtf8(name).c_str()) + ")";
        return text;
    }
    return "returned";
}
