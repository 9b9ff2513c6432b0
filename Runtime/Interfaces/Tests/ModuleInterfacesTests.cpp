#include <gtest/gtest.h>
#include <string>
#include "Runtime/Interfaces/DeviceNameRegistry.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

TEST(ModuleInterfaces, SlotsAreEmptyUntilAModuleInstallsItsInterface)
{
    EXPECT_EQ(GetIPhysics(), nullptr);
    EXPECT_EQ(GetIRaycast(), nullptr);
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetTextRenderingInterface(), nullptr);
    EXPECT_EQ(GetOcclusionCullingInterface(), nullptr);
    EXPECT_EQ(GetVRDeviceInterface(), nullptr);

    // Any live object stands in for a module's interface here; the slot only stores the pointer.
    int module = 0;
    IPhysics* physics = reinterpret_cast<IPhysics*>(&module);
    SetIPhysics(physics);
    EXPECT_EQ(GetIPhysics(), physics);
    EXPECT_EQ(GetIRaycast(), nullptr);
    SetIPhysics(nullptr);
    EXPECT_EQ(GetIPhysics(), nullptr);
}

TEST(DeviceNameRegistry, NamesAreFoundExactlyAndAddedOnce)
{
    DeviceNameRegistry registry;
    EXPECT_EQ(registry.GetLastRefreshTime(), -2.0);
    EXPECT_EQ(registry.FindOrAdd(nullptr), -1);
    // The first lookup refreshes the connected controllers (none here).
    EXPECT_GE(registry.GetLastRefreshTime(), 0.0);
    EXPECT_TRUE(registry.GetConnectedNames().empty());

    EXPECT_EQ(registry.Find("Gamepad", false), -1);
    EXPECT_EQ(registry.FindOrAdd("Gamepad"), 0);
    EXPECT_EQ(registry.FindOrAdd("Gamepad"), 0);
    EXPECT_EQ(registry.FindOrAdd("gamepad"), 1);
    EXPECT_EQ(registry.Find("gamepad", false), 1);
    EXPECT_EQ(registry.GetValue(0), 1);
    registry.SetValue("Gamepad", 7);
    EXPECT_EQ(registry.GetValue(0), 7);
    EXPECT_EQ(registry.GetValue(1), 1);
    registry.SetValue("Missing", 3);
    EXPECT_EQ(registry.Find("Missing", false), -1);
}

TEST(DeviceNameRegistry, ANewNameTakesThePlaceOfADeviceThatWentAway)
{
    // Devices that come and go under new names, one at a time, keep using one entry.
    DeviceNameRegistry registry;
    EXPECT_EQ(registry.FindOrAdd("Stays"), 0);
    for (int i = 0; i < 40; ++i)
    {
        const std::string name = "Passing " + std::to_string(i);
        EXPECT_EQ(registry.FindOrAdd(name.c_str()), 1) << name;
        EXPECT_EQ(registry.GetValue(1), 1);
        registry.SetValue(name.c_str(), 0);
    }
    EXPECT_EQ(registry.Find("Passing 0", false), -1);
    // A name connected again is not taken over while it is present.
    EXPECT_EQ(registry.FindOrAdd("Back"), 1);
    EXPECT_EQ(registry.FindOrAdd("Other"), 2);
    EXPECT_EQ(registry.FindOrAdd("Stays"), 0);
}
