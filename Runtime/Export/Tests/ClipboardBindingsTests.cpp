/*
 * Writes the copy buffer through its internal call and reads it back through the getter and from
 * the native pasteboard, which shows that both share one store.
 */
#include <gtest/gtest.h>
#include "PlatformDependent/dEviruVuzido/AssetCatalogFileSystem.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"

namespace
{
ManagedInternalCall<ScriptingStringPtr()> s_GetCopyBuffer("ZelkoEngine.GUIUtility::get_systemCopyBuffer()");
ManagedInternalCall<void(ScriptingStringPtr)> s_SetCopyBuffer("ZelkoEngine.GUIUtility::set_systemCopyBuffer(System.String)");
}

TEST(ClipboardBindings, TheCopyBufferRoundTripsAndANullStringLeavesItEmpty)
{
    RegisterAllInternalCalls();
    s_SetCopyBuffer(CreateScriptingString("line one\nline two \xC3\xA9"));
    EXPECT_EQ(ScriptingStringToUtf8(s_GetCopyBuffer()), "line one\nline two \xC3\xA9");
    EXPECT_STREQ(GetPasteboardString().c_str(), "line one\nline two \xC3\xA9");
    // The buffer still holds the two lines, so the empty read shows that null clears it.
    s_SetCopyBuffer(nullptr);
    EXPECT_EQ(ScriptingStringToUtf8(s_GetCopyBuffer()), "");
}
