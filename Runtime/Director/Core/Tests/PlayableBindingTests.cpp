/*
 * Calls the managed PlayableHandle the way a script would, on a live playable, on one already
 * destroyed and on the null handle. ToManaged copies a native handle's node and version into the
 * managed struct, and RaisedBy turns the exception a call throws into text that can be compared.
 * The internal calls must be registered before the first handle call.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "ScriptingAPI/CoreModule/PlayablesApi.h"

namespace
{
namespace P = ZelkoEngine::Playables;

P::PlayableHandle ToManaged(const HPlayable& handle)
{
    return P::PlayableHandle{handle.node, handle.version};
}

// The class and message of what the call raised (and the parameter named by an argument
// exception), or "" when it returned.
std::string RaisedBy(P::PlayableHandle handle)
{
    try
    {
        handle.GetPlayableType();
        return "";
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        ManagedObject* exception = thrown.GetException();
        std::string text = std::string(GetScriptingClassName(GetScriptingObjectClass(exception))) + ": " +
                           GetManagedExceptionMessage(exception);
        // The cast is unchecked, so RaisedBy fits only calls that raise an ArgumentException or a
        // class derived from it.
        const auto* argument = static_cast<System::ArgumentException*>(exception);
        if (argument->m_ParamName != nullptr)
            text += std::string(" (") + ScriptingStringToUtf8(argument->m_ParamName).c_str() + ")";
        return text;
    }
}
}

TEST(PlayableNodes, TheHandleCallsOfScriptsOnValidInvalidAndNullHandles)
{
    RegisterAllInternalCalls();
    auto playable = std::make_unique<Playable>(0);
    const P::PlayableHandle valid = ToManaged(playable->GetHandle());
    EXPECT_TRUE(P::PlayableHandle(valid).IsValid());
    // The lowest bit of a handle's version is ignored in the comparison: against a node at version
    // 4, both 4 and 5 pass.
    EXPECT_TRUE((P::PlayableHandle{valid.m_Handle, valid.m_Version | 1}).IsValid());
    ManagedObject* type = P::PlayableHandle(valid).GetPlayableType();
    EXPECT_EQ(type, GetScriptingSystemTypeOfClass(GetCoreScriptingClasses().playable));
    EXPECT_NE(type, nullptr);

    // Destroying the playable raises its node's version, so the copied handle fails while its node
    // pointer is still set. That separates this case from the null handle below.
    playable.reset();
    P::PlayableHandle stale = valid;
    EXPECT_FALSE(stale.IsValid());
    EXPECT_EQ(RaisedBy(stale).find("ArgumentException: The Playable is invalid. It has either been Disposed or was never created."), 0u)
        << RaisedBy(stale);

    P::PlayableHandle null = P::PlayableHandle::get_Null();
    EXPECT_FALSE(null.IsValid());
    const std::string raised = RaisedBy(null);
    EXPECT_EQ(raised.find("ArgumentNullException"), 0u) << raised;
    // The text arrives as the exception's parameter name, which RaisedBy puts in parentheses.
    EXPECT_NE(raised.find("(The Playable is null.)"), std::string::npos) << raised;
}
