#pragma once
// A fixture for tests of code that resolves classes from engine module assemblies: each test
// starts with every class record and proxy cleared and serves module assemblies by stand-ins of
// its own; afterwards the engine's own classes are set up again for the next test.
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Starts each test with every record cleared and the module assemblies served by stand-ins;
// afterwards the engine's own classes are set up again for the next test.
class ModuleAssemblyStandInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = GetScriptingAssemblyTable();
        CleanUpScriptingClasses(m_Common);
        // Entry 0 is the catch-all; the stand-ins follow under the module assemblies' names.
        Serve("", nullptr);
    }
    void TearDown() override
    {
        SetScriptingAssemblyTable(m_Previous);
        CleanUpScriptingClasses(m_Common);
        SetUpScriptingClasses(m_Common, GetScriptingCorlibImage());
    }
    // testAssembly null serves an assembly without classes.
    void Serve(const char* moduleAssembly, const char* testAssembly)
    {
        m_Table.names.push_back(core::string(moduleAssembly));
        m_Table.images.push_back(testAssembly != nullptr ? GetScriptingAssemblyImage(OpenScriptingAssembly(testAssembly)) : nullptr);
        m_Table.types.push_back(0);
        SetScriptingAssemblyTable(&m_Table);
    }
    static std::vector<std::string> MessagesNaming(const LogCapture& log, const std::string& assembly)
    {
        std::vector<std::string> messages;
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.message.find("[" + assembly + "]") != std::string::npos)
                messages.push_back(entry.message);
        return messages;
    }

    CommonScriptingClasses m_Common{};
    ScriptingAssemblyTable m_Table;
    const ScriptingAssemblyTable* m_Previous = nullptr;
};
