/*
 * Checks that the TLS module's type table is the last one registered and holds no classes, and
 * that the managed runtime was given the very table GetTlsInterface returns.
 */
#include "Runtime/Interfaces/TLSInterface.h"
#include "Platform/ManagedRuntime/ManagedTlsInterface.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"
#include <gtest/gtest.h>

TEST(TlsModule, RegistersLastAndHandsTheTableToTheManagedRuntime)
{
    const ModuleRegistry& registry = GetModuleRegistry();
    ASSERT_TRUE(registry.IsInitialized());
    // On an empty list, size() - 1 below would wrap round, so the test stops here.
    ASSERT_FALSE(registry.moduleTypeLists.empty());
    EXPECT_EQ(registry.moduleTypeLists[registry.moduleTypeLists.size() - 1], &GetTLSModuleRuntimeTypes());
    EXPECT_EQ(GetTLSModuleRuntimeTypes().count, 0u) << "the module has no engine classes";
    ASSERT_NE(RuntimeGetInstalledTlsInterface(), nullptr);
    EXPECT_EQ(RuntimeGetInstalledTlsInterface(), GetTlsInterface());
}
