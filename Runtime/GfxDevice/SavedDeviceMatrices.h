#pragma once
// The device's matrix operations that code around full-screen drawing shares, the devices' own
// internal draws among it: a full-screen orthographic load, and the world, view and projection
// matrices saved and put back. The forms without a device act on the current device and do
// nothing without one. The device's thread.
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;

// Projection = orthographic (0, 1, 0, 1, zNear, zFar); view = identity.
void LoadFullScreenOrthoMatrix(GfxDevice& device, float zNear, float zFar);
void LoadFullScreenOrthoMatrix(float zNear, float zFar);

// The device's world, view and projection matrices, taken at Save and put back at Restore (on the
// device they were taken from).
struct SavedDeviceMatrices
{
    GfxDevice* device = nullptr;
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;

    void Save(GfxDevice& from);
    void Save();
    void Restore() const;
};
