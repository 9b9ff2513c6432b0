#pragma once
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/RegisterNativeClasses.h"

// The registry is process-global: each test builds it from scratch with exactly the engine's
// classes, and puts back an object system that the runtime start-up had made, with the engine's
// classes when they had been registered.
class TypeRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_WasRunning = IsObjectSystemInitialized();
        m_HadEngineClasses = m_WasRunning && FindTypeByName("GameObject") != nullptr;
        CleanupObjectSystem();
        InitializeObjectSystem();
        RegisterNativeClasses();
        TypeRegistry::InitializeAllTypes();
    }
    void TearDown() override
    {
        CleanupObjectSystem();
        if (!m_WasRunning)
            return;
        InitializeObjectSystem();
        // Later tests of the program find the engine's classes by name again.
        if (m_HadEngineClasses)
        {
            RegisterNativeClasses();
            TypeRegistry::InitializeAllTypes();
        }
    }
    bool m_WasRunning = false;
    bool m_HadEngineClasses = false;

    static const RTTI& Type(const char* name)
    {
        const RTTI* type = FindTypeByName(name);
        EXPECT_NE(type, nullptr) << name;
        return *type;
    }
};
