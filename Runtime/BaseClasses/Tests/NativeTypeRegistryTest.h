#pragma once
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/RegisterNativeClasses.h"

// The registry is process-global: each test builds it from scratch with exactly the engine's
// classes, and puts back an object system that the runtime start-up had made.
class TypeRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_WasRunning = IsObjectSystemInitialized();
        CleanupObjectSystem();
        InitializeObjectSystem();
        RegisterNativeClasses();
        TypeRegistry::InitializeAllTypes();
    }
    void TearDown() override
    {
        CleanupObjectSystem();
        if (m_WasRunning)
            InitializeObjectSystem();
    }
    bool m_WasRunning = false;

    static const RTTI& Type(const char* name)
    {
        const RTTI* type = FindTypeByName(name);
        EXPECT_NE(type, nullptr) << name;
        return *type;
    }
};
