#pragma once
// What an internal call raised into its managed caller, as "<class>: <message>", or "returned".
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include <string>

template<class Call>
std::string RaisedBy(Call call)
{
    try
    {
        call();
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        return std::string(GetScriptingClassName(GetScriptingObjectClass(thrown.GetException()))) + ": " +
               GetManagedExceptionMessage(thrown.GetException());
    }
    return "returned";
}
