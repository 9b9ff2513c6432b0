/*
 * Loads a full-screen orthographic projection, and saves and restores a device's three matrices
 * around such drawing. Save keeps the device along with its matrices, so Restore writes to that
 * device whichever one is current by then.
 */
#include "Runtime/GfxDevice/SavedDeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"

void LoadFullScreenOrthoMatrix(GfxDevice& device, float zNear, float zFar)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadFullScreenOrthoMatrix(float zNear, float zFar)
{
    if (IsGfxDevice())
        LoadFullScreenOrthoMatrix(GetGfxDevice(), zNear, zFar);
}

void SavedDeviceMatrices::Save(GfxDevice& from)
{
    device = &from;
    view = from.GetViewMatrix();
    world = from.GetWorldMatrix();
    projection = from.GetProjectionMatrix();
}

void SavedDeviceMatrices::Save()
{
    if (IsGfxDevice())
        Save(GetGfxDevice());
    else
    {
        // Null makes the matching Restore do nothing, where a pointer left from an earlier Save
        // would make it write.
        device = nullptr;
        world = view = projection = Matrix4x4f::identity;
    }
}

void SavedDeviceMatrices::Restore() const
{
    if (device == nullptr)
        return;
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(view);
    device->SetWorldMatrix(world);
}
