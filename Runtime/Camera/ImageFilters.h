#pragma once
// The steps of a camera's image-effect chain that the camera render calls with the filter lists
// of its render loop object: where each list reads and writes in the current camera stack and
// which texture the camera draws into afterwards. Running the filters themselves (each script's
// "OnRenderImage" through temporary textures, and the copy of an intermediate target into the
// stack's final target) needs the built-in blit materials, whose shaders are not in the data
// yet: until then the lists are walked for nothing and the answered targets are what the chain
// would leave. Main thread.

class RenderTexture;
struct CameraRenderLoop;

namespace ImageFilters
{
// The opaque-only filters, in place on the stack's source texture; answers the camera's
// intermediate target (the texture it draws into).
RenderTexture* RenderOpaqueImageFilters(CameraRenderLoop& loop);
// The ordinary filters, from the stack's source texture to its destination; answers the stack's
// final target when the camera is the stack's last, else the camera's intermediate target.
RenderTexture* RenderImageFilters(CameraRenderLoop& loop);
}
