// The camera's readers over any stored bytes. Input: a mode byte (bit 0: the version-tolerant
// reader over the camera's own type tree instead of the binary reader; bit 1, with bit 0: the
// other byte order), then the camera's data. After the consistency check the rendering path is in
// range and a finite field of view lies within 1..179; the projection, the conversions and a ray
// compute without fault, and writing the camera and reading that again gives the same values.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
void Check(Camera& camera)
{
    camera.CheckConsistency();
    if (camera.GetStoredRenderingPath() < -1 || camera.GetStoredRenderingPath() > 3)
        abort();
    const float fieldOfView = camera.GetFieldOfView();
    if (std::isfinite(fieldOfView) && camera.GetProjectionMatrixMode() != Camera::kProjectionPhysical &&
        (fieldOfView < 1.0f || fieldOfView > 179.0f))
        abort();
    (void)camera.GetProjectionMatrix();
    (void)camera.IsValidToRender();
    (void)camera.GetRenderingPath();
    (void)camera.ScreenPointToRay(Vector2f(10.0f, 20.0f));
    (void)camera.WorldToViewport(Vector3f(1.0f, 2.0f, 3.0f));
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Camera* camera = CreateObject<Camera>();
    if (!ReadFuzzInputObject(*camera, data, size))
    {
        DeleteObject(camera);
        return 0;
    }
    Check(*camera);
    std::vector<uint8_t> written = WriteFuzzObject(*camera);
    Camera* again = CreateObject<Camera>();
    ReadFuzzObject(*again, written.data(), written.size(), false, false);
    const std::vector<uint8_t> rewritten = WriteFuzzObject(*again);
    if (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0)
        abort();
    DeleteObject(again);
    DeleteObject(camera);
    return 0;
}
