#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <strings.h>

TEST(GeneratedRegistration, EveryInternalCallResolvesAndStandInsRaiseNamingTheCall)
{
    RegisterAllInternalCalls();
    ASSERT_EQ(GetAllInternalCallCount(), 438u);

    std::set<std::string> names;
    std::set<std::string> classes;
    std::string previousClass;
    for (size_t i = 0; i < GetAllInternalCallCount(); ++i)
    {
        const std::string name = GetAllInternalCallName(i);
        EXPECT_TRUE(names.insert(name).second) << name << " is listed twice";
        const std::string klass = name.substr(0, name.find("::"));
        if (klass != previousClass)
        {
            EXPECT_TRUE(classes.insert(klass).second) << "the calls of " << klass << " are not together";
            EXPECT_LT(strcasecmp(previousClass.c_str(), klass.c_str()), 0) << klass << " is out of order";
            previousClass = klass;
        }

        // The managed side asks with the argument list; the bare registration answers.
        const std::string managedName = name + "(System.Int32,ZelkoEngine.Vector3&)";
        const void* function = ResolveManagedInternalCall(managedName.c_str(), 0);
        ASSERT_NE(function, nullptr) << name;
        EXPECT_EQ(function, ResolveManagedInternalCall(name.c_str(), 0)) << name;

        if (!IsInternalCallPending(i))
            continue;
        ManagedInternalCall<void(int32_t)> call(managedName.c_str());
        try
        {
            call(7);
            ADD_FAILURE() << name << " returned";
        }
        catch (const ManagedExceptionThrow& thrown)
        {
            EXPECT_STREQ(GetScriptingClassName(GetScriptingObjectClass(thrown.GetException())), "NotImplementedException");
            EXPECT_EQ(GetManagedExceptionMessage(thrown.GetException()), "The internal call " + name + " is not implemented");
        }
    }
    EXPECT_EQ(classes.size(), 89u);
    EXPECT_EQ(GetAllInternalCallName(438), nullptr);
}
