#pragma once
// Test doubles of the XR input tests: devices with features and state bytes built by the test,
// a subsystem that owns them, and a fixture that places subsystems in the hub and takes them
// (and every connection they made) out again.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>
#include "Runtime/XR/XRInputHub.h"
#include "Runtime/XR/XRInputTracking.h"

struct TestXRDevice
{
    TestXRDevice(uint64_t id, int32_t role)
    {
        record = XRInputDevice();
        record.deviceId = id;
        record.role = role;
    }
    TestXRDevice(const TestXRDevice&) = delete;
    TestXRDevice& operator=(const TestXRDevice&) = delete;

    void AddFeature(const char* name, int32_t type, std::initializer_list<const char*> usages, uint32_t size)
    {
        XRInputFeature feature;
        feature.name = name;
        feature.type = type;
        feature.customSize = 0;
        for (const char* usage : usages)
            feature.usages.push_back(MakeXRInputFeatureUsage(usage));
        record.features.push_back(feature);
        offsets.push_back(uint32_t(stateBytes.size()));
        stateBytes.resize(stateBytes.size() + size, 0);
    }
    // Points the record at the offsets and state bytes once every feature is added.
    void Finish()
    {
        record.featureOffsetCount = uint32_t(offsets.size());
        record.featureOffsets = offsets.data();
        record.state = stateBytes.data();
        record.stateSize = int32_t(stateBytes.size());
    }
    void SetByte(size_t feature, uint8_t value) { stateBytes[offsets[feature]] = value; }
    void SetFloat(size_t feature, float x) { memcpy(&stateBytes[offsets[feature]], &x, 4); }
    void SetFloat(size_t feature, float x, float y)
    {
        memcpy(&stateBytes[offsets[feature]], &x, 4);
        memcpy(&stateBytes[offsets[feature] + 4], &y, 4);
    }

    XRInputDevice record;
    std::vector<uint32_t> offsets;
    std::vector<uint8_t> stateBytes;
};

class TestXRSubsystem : public IXRInputSubsystem
{
public:
    TestXRDevice& Add(uint64_t id, int32_t role)
    {
        devices.emplace_back(new TestXRDevice(id, role));
        return *devices.back();
    }
    void Update(int32_t kind) override { updates.push_back(kind); }
    bool HandleDeviceCommand(uint32_t command, uint64_t, void*, int32_t) override
    {
        lastCommand = command;
        return true;
    }
    XRInputDevice* TryGetDevice(uint64_t id) override { return FindDevice(id); }
    XRInputDevice* FindDevice(uint64_t id) override
    {
        lastFound = id;
        for (const std::unique_ptr<TestXRDevice>& device : devices)
            if (device->record.deviceId == id)
                return &device->record;
        return nullptr;
    }

    std::vector<std::unique_ptr<TestXRDevice> > devices;
    std::vector<int32_t> updates;
    uint32_t lastCommand = 0;
    uint64_t lastFound = 0;
};

class XRInputHubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XRInputHub& hub = GetXRInputHub();
        m_SavedSubsystems.assign(hub.subsystems.begin(), hub.subsystems.end());
        hub.subsystems.clear();
        hub.connectedDevices.clear();
        // The engine's own listeners stay out of the test's way.
        m_SavedListeners.assign(hub.listeners.begin(), hub.listeners.end());
        hub.listeners.clear();
        // Any scene load earlier in the process turns tracking on for good: start from before it.
        XRInputTracking::SetTrackingEnabled(false);
    }
    void TearDown() override
    {
        XRInputHub& hub = GetXRInputHub();
        hub.connectedDevices.clear();
        hub.subsystems.clear();
        for (IXRInputSubsystem* subsystem : m_SavedSubsystems)
            hub.subsystems.push_back(subsystem);
        hub.enabled = true;
        for (IXRInputSubsystemListener* listener : m_SavedListeners)
            hub.listeners.push_back(listener);
    }
    static void Place(size_t index, IXRInputSubsystem* subsystem)
    {
        XRInputHub& hub = GetXRInputHub();
        while (hub.subsystems.size() <= index)
            hub.subsystems.push_back(nullptr);
        hub.subsystems[index] = subsystem;
    }

private:
    std::vector<IXRInputSubsystem*> m_SavedSubsystems;
    std::vector<IXRInputSubsystemListener*> m_SavedListeners;
};
