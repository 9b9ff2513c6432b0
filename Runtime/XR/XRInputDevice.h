#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// XR input devices as their subsystems publish them: an identity, input features tagged with
// usage hints, and the state bytes in which every feature's current value lies. The subsystem
// owns a device's record; others keep pointers to it from its connection to its disconnection.
// Main thread.

// A usage hint; usages compare by id, the xxHash32 of the name's bytes with the seed 0x8F37154B.
struct XRInputFeatureUsage
{
    core::string name;
    uint32_t id;
};

enum XRInputFeatureType : int32_t
{
    kXRInputFeatureBinary = 1,  // one byte, non-zero is on
    kXRInputFeatureAxis1D = 3,  // one f32
    kXRInputFeatureAxis2D = 4,  // two f32, x then y
};

struct XRInputFeature
{
    core::string name;
    int32_t type;
    dynamic_array<XRInputFeatureUsage> usages;
    uint32_t customSize;
};

struct XRInputDevice
{
    uint64_t reserved;
    core::string deviceName;
    core::string manufacturer;
    core::string serialNumber;
    int32_t role;
    // Subsystem index in the high 32 bits, the subsystem's own device number in the low 32.
    uint64_t deviceId;
    dynamic_array<XRInputFeature> features;
    // Where each feature's value lies in the state bytes.
    uint32_t featureOffsetCount;
    const uint32_t* featureOffsets;
    uint8_t* state;
    int32_t stateSize;
};

// The well-known usage names, in their fixed order ("None", "IsTracked", ... "AxisId28").
constexpr int kXRCommonUsageNameCount = 104;
extern const char* const XRCommonUsageNames[kXRCommonUsageNameCount];

XRInputFeatureUsage MakeXRInputFeatureUsage(const char* name);
// The first feature with a hint of that usage, or -1.
int32_t FindXRInputFeatureByUsage(const XRInputDevice& device, const XRInputFeatureUsage& usage);
// -1 for an index out of range.
int32_t GetXRInputFeatureType(const XRInputDevice& device, int32_t index);
// False, the output untouched, unless the feature exists with that type, has an offset, and its
// value lies wholly inside the state bytes.
bool ReadXRInputFeatureBool(const XRInputDevice& device, int32_t index, bool* out);
bool ReadXRInputFeatureAxis1D(const XRInputDevice& device, int32_t index, float* out);
bool ReadXRInputFeatureAxis2D(const XRInputDevice& device, int32_t index, float* outX, float* outY);
