/*
 * Looks up and reads the input features of a device record. A usage name is hashed to an id, the
 * id is matched against the hints of each feature to get an index, and the typed readers use that
 * index to fetch the current value from the state bytes. The readers share one check of type,
 * offset and bounds, and leave their output alone when it fails.
 */
#include "Runtime/XR/XRInputDevice.h"
#include <cstring>
#include <xxhash.h>

namespace
{
constexpr uint32_t kUsageSeed = 0x8F37154Bu;

// The state bytes of a readable feature of the given type and size, or null.
const uint8_t* FeatureValue(const XRInputDevice& device, int32_t index, int32_t type, uint32_t valueSize)
{
    // The negative test comes first because the cast to size_t would turn -1 into a huge index. A
    // failed usage search returns -1, so its result can be passed straight to a reader.
    if (index < 0 || size_t(index) >= device.features.size() || device.features[size_t(index)].type != type)
        return nullptr;
    // The offset count is published apart from the feature list and may be smaller, so it needs
    // its own check.
    if (uint32_t(index) >= device.featureOffsetCount || device.featureOffsets == nullptr || device.state == nullptr)
        return nullptr;
    const uint32_t offset = device.featureOffsets[index];
    // The value must lie inside the state: a bad offset would read past the subsystem's bytes.
    if (device.stateSize < 0 || uint64_t(offset) + valueSize > uint64_t(device.stateSize))
        return nullptr;
    return device.state + offset;
}
}

// Order matters to code that indexes the table. ButtonId numbers start at 0 and AxisId numbers at
// 1, so ButtonIdN sits at 56 + N and AxisIdN at 75 + N, which puts AxisId28 at 103, the last
// entry.
const char* const XRCommonUsageNames[kXRCommonUsageNameCount] = {
    "None", "IsTracked", "TrackingState",
    "DevicePosition", "DeviceRotation", "DeviceVelocity", "DeviceAngularVelocity", "DeviceAcceleration", "DeviceAngularAcceleration",
    "LeftEyePosition", "LeftEyeRotation", "LeftEyeVelocity", "LeftEyeAngularVelocity", "LeftEyeAcceleration", "LeftEyeAngularAcceleration",
    "RightEyePosition", "RightEyeRotation", "RightEyeVelocity", "RightEyeAngularVelocity", "RightEyeAcceleration", "RightEyeAngularAcceleration",
    "CenterEyePosition", "CenterEyeRotation", "CenterEyeVelocity", "CenterEyeAngularVelocity", "CenterEyeAcceleration", "CenterEyeAngularAcceleration",
    "CameraPosition", "CameraRotation", "CameraVelocity", "CameraAngularVelocity", "CameraAcceleration", "CameraAngularAcceleration",
    "BatteryLevel", "Primary2DAxis", "DPad", "Trigger", "Grip", "IndexTouch", "ThumbTouch", "Secondary2DAxis",
    "IndexFinger", "MiddleFinger", "RingFinger", "PinkyFinger", "CombinedTrigger", "PrimaryButton", "PrimaryTouch",
    "SecondaryButton", "SecondaryTouch", "GripButton", "TriggerButton", "MenuButton", "2DAxisClick", "2DAxisTouch", "Thumbrest",
    "ButtonId0", "ButtonId1", "ButtonId2", "ButtonId3", "ButtonId4", "ButtonId5", "ButtonId6", "ButtonId7", "ButtonId8", "ButtonId9",
    "ButtonId10", "ButtonId11", "ButtonId12", "ButtonId13", "ButtonId14", "ButtonId15", "ButtonId16", "ButtonId17", "ButtonId18", "ButtonId19",
    "AxisId1", "AxisId2", "AxisId3", "AxisId4", "AxisId5", "AxisId6", "AxisId7", "AxisId8", "AxisId9", "AxisId10",
    "AxisId11", "AxisId12", "AxisId13", "AxisId14", "AxisId15", "AxisId16", "AxisId17", "AxisId18", "AxisId19", "AxisId20",
    "AxisId21", "AxisId22", "AxisId23", "AxisId24", "AxisId25", "AxisId26", "AxisId27", "AxisId28",
};

XRInputFeatureUsage MakeXRInputFeatureUsage(const char* name)
{
    const size_t length = strlen(name);
    // The hash covers the bytes without the terminating zero. Matching uses only this id, so a
    // different seed here would break matches with ids made elsewhere.
    return XRInputFeatureUsage{core::string(name), XXH32(name, length, kUsageSeed)};
}

int32_t FindXRInputFeatureByUsage(const XRInputDevice& device, const XRInputFeatureUsage& usage)
{
    // Feature order decides between duplicates: if features 2 and 5 both carry the usage, the
    // result is 2.
    for (size_t i = 0; i < device.features.size(); ++i)
        for (const XRInputFeatureUsage& hint : device.features[i].usages)
            if (hint.id == usage.id)
                return int32_t(i);
    return -1;
}

int32_t GetXRInputFeatureType(const XRInputDevice& device, int32_t index)
{
    if (index < 0 || size_t(index) >= device.features.size())
        return -1;
    // Only the list is consulted, so a type can come back for a feature whose value cannot be
    // read.
    return device.features[size_t(index)].type;
}

bool ReadXRInputFeatureBool(const XRInputDevice& device, int32_t index, bool* out)
{
    const uint8_t* value = FeatureValue(device, index, kXRInputFeatureBinary, 1);
    if (value == nullptr)
        return false;
    *out = *value != 0;
    return true;
}

bool ReadXRInputFeatureAxis1D(const XRInputDevice& device, int32_t index, float* out)
{
    const uint8_t* value = FeatureValue(device, index, kXRInputFeatureAxis1D, 4);
    if (value == nullptr)
        return false;
    // Copied bytewise because an offset need not be aligned for a float.
    memcpy(out, value, 4);
    return true;
}

bool ReadXRInputFeatureAxis2D(const XRInputDevice& device, int32_t index, float* outX, float* outY)
{
    const uint8_t* value = FeatureValue(device, index, kXRInputFeatureAxis2D, 8);
    if (value == nullptr)
        return false;
    memcpy(outX, value, 4);
    memcpy(outY, value + 4, 4);
    return true;
}
