#include "Runtime/Scripting/CoreModuleRuntimeTypes.h"
#include "Runtime/Scripting/RegisterNativeClasses.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
// Component class ID, then the class ID it requires on the same game object.
const int32_t kCoreRequirements[][2] = {
    {20, 4},   // Camera: Transform
    {108, 4},  // Light
    {108, 4},
    {96, 4},   // TrailRenderer
    {25, 4},   // Renderer
    {33, 4},   // MeshFilter
    {137, 4},  // SkinnedMeshRenderer
    {23, 4},   // MeshRenderer
    {133, 4},  // GUIElement
    {131, 4},  // GUITexture
    {124, 20}, // FlareLayer: Camera
    {92, 20},  // GUILayer: Camera
};
constexpr int kCoreRequirementCount = int(sizeof(kCoreRequirements) / sizeof(kCoreRequirements[0]));
ComponentRequirementPair s_CorePairs[kCoreRequirementCount];
ModuleDescriptor s_CoreModuleRuntimeTypes = {nullptr, 0};
}

const ModuleDescriptor& GetCoreModuleRuntimeTypes()
{
    // The records live in static storage, so their addresses can be taken once.
    if (s_CoreModuleRuntimeTypes.pairs == nullptr)
    {
        for (int i = 0; i < kCoreRequirementCount; ++i)
            s_CorePairs[i] = {GetNativeClassRecord(kCoreRequirements[i][0]), GetNativeClassRecord(kCoreRequirements[i][1])};
        s_CoreModuleRuntimeTypes = {s_CorePairs, uint64_t(kCoreRequirementCount)};
    }
    return s_CoreModuleRuntimeTypes;
}
