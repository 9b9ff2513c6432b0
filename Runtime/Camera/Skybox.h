#pragma once
// Drawing a skybox material around a camera: six textured faces for a six-pass shader, a refined
// unit sphere for every other shader, under a projection whose far plane lies at infinity so that
// the sky is never clipped. The two static vertex buffers of this geometry are made on first use
// on the device current then and live until the graphics clean-up releases them. Main thread (the
// thread that owns the device).
#include <cstdint>
#include "Runtime/Math/Vector3.h"

class Camera;
class GameObject;
class Material;
class ShaderContext;
class GfxDevice;
class Matrix4x4f;
struct GfxBuffer;

// One vertex of the sky sphere: the unit direction, white, and the direction again as a
// three-component texture coordinate (28 bytes).
struct SkyboxSphereVertex
{
    Vector3f position;
    uint32_t color;
    Vector3f direction;
};
static_assert(sizeof(SkyboxSphereVertex) == 28, "sky sphere vertices are 28 bytes");

// The face and sphere buffers with their vertex counts (36 for the faces) and the device that
// made them (a buffer met under another device is forgotten and made again there).
struct SkyboxBuffer
{
    GfxBuffer* buffer = nullptr;
    uint32_t vertexCount = 0;
    GfxDevice* device = nullptr;
};

// The sphere's vertices before upload: the octahedron subdivided three times, its horizon band
// refined twice. out may be null to count them; answers the vertex count.
uint32_t BuildSkyboxSphereVertices(SkyboxSphereVertex* out, uint32_t capacity);

SkyboxBuffer GetSkyboxSphereBuffer();
SkyboxBuffer GetSkyboxFaceBuffer();
// Deletes both buffers through the device (when there is one) and forgets them.
void ReleaseSkyboxBuffers();

// The material of an enabled skybox component of the object; null while no such component class
// is registered here.
Material* GetSkyboxComponentMaterial(GameObject* object);

// The camera's projection with its near plane at 1/100 of the camera's and its far plane at
// infinity, depth kept short of 1 by epsilon (the device's projection epsilon, in millionths).
Matrix4x4f SkyboxProjection(const Camera& camera, float epsilonMillionths);

// Draws the material's passes (onlyPass >= 0: that pass alone) with the device's current matrices
// and light values: a six-pass shader's pass i is face i, any other shader's drawable passes the
// whole sphere each. Nothing without an active subshader.
void DrawSkyboxMaterialPasses(Material& material, ShaderContext& context, int onlyPass);

// Draws the material around the camera (its position, near and far clip, projection), restoring
// the device's matrices afterwards.
void RenderSkyboxMaterial(Material& material, Camera& camera, ShaderContext& context);
