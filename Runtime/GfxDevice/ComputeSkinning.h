#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

struct GfxBuffer;

// The source buffers of a mesh skinned by compute: its vertices (3 floats of position, then 3 of
// normal and 4 of tangent where the channels have them) and its per-vertex skin data (the weights,
// then the bone indices; one index alone for one bone). Plain data.
struct ComputeSkinningMesh
{
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* skinBuffer = nullptr;
};

// What the device's compute skinning needs of the compute shaders, which live above the device:
// the shaders layer fills the table at start-up. The shader is an opaque handle to the built-in
// skinning compute shader; every call takes it as found.
struct ComputeSkinningHooks
{
    // The built-in skinning shader, or null when there is none.
    void* (*findShader)() = nullptr;
    void (*setValue)(void* shader, int32_t nameID, size_t byteCount, const void* data) = nullptr;
    void (*setBuffer)(void* shader, int kernel, int32_t nameID, uint32_t handle) = nullptr;
    void (*dispatch)(void* shader, int kernel, int x, int y, int z) = nullptr;
};
ComputeSkinningHooks& GetComputeSkinningHooks();

// The kernel of the skinning shader for bones per vertex (1, 2 or 4) and channels (bit 0
// position, bit 1 normals, bit 2 tangents); -1 when the pair skins nothing.
int GetComputeSkinningKernel(int bonesPerVertex, uint32_t channels);
// The device mutex, which the device's lazy creations of shared objects take (GfxDevice.cpp).
std::mutex& GetGfxDeviceMutex();
// Forgets the shader found at first use, so that the next skinning looks it up again (the
// registry's cleanup, and tests that bring a shader of their own).
void ForgetComputeSkinningShader();
