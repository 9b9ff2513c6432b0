#pragma once
// The albedo and emission of a GI system's surfaces in its lightmap space, rendered on the GPU:
// every renderer of the system drawn with its materials' meta passes (pass type 11) into a
// temporary render texture addressed by its lightmap UVs, read back, dilated into empty texels and
// box-downsampled into the caller's buffer. Shaders are steered by the global vectors
// "zelko_MetaVertexControl" and "zelko_MetaFragmentControl" and the floats
// "zelko_OneOverOutputBoost", "zelko_MaxOutputValue" and "zelko_UseLinearSpace". Main thread, with
// the graphics device; the device's sRGB, wireframe and matrix state is given back.
#include <cstdint>

class ImageView;
class Material;

// One renderer of a system (36 bytes): its instance ID, the scale and offset (x, y, offset x,
// offset y) that place it in the system's output, and a second scale and offset ((1, 1, 0, 0)).
struct GIMetaPassRenderer
{
    int32_t instanceID;
    float lightmapST[4];
    float secondST[4];
};
static_assert(sizeof(GIMetaPassRenderer) == 36, "a meta-pass renderer record is 36 bytes");

// Flag bits of the renders.
enum GIMetaPassFlags : uint32_t
{
    kGIMetaAlbedo = 1,
    kGIMetaRealtimeEmission = 2,
    kGIMetaBakedEmission = 4,
    // The static lightmap UVs; otherwise the realtime ones.
    kGIMetaStaticUVs = 8,
};

// Renders width x height, reduced by 2^downsamples, into output (4 bytes a texel, R, G, B, A).
// False without a real device (logged), without a temporary render texture or scratch memory.
bool RenderGIAlbedo(int width, int height, const GIMetaPassRenderer* renderers, int count, uint8_t* output, int downsamples, int dilationPasses,
                    uint32_t flags, bool process, const int32_t* chartMap);
// The same for emission (four half floats a texel), without the device message.
bool RenderGIEmission(int width, int height, const GIMetaPassRenderer* renderers, int count, uint16_t* output, int downsamples, int dilationPasses,
                      uint32_t flags, bool process, const int32_t* chartMap);
// Renders and reads back one image of the image's size (mode 0 albedo into format 5, 1 emission
// into format 17); with reorder each 4-byte A, R, G, B texel becomes R, G, B, A.
bool RenderGIMetaPassImage(int mode, const GIMetaPassRenderer* renderers, int count, uint32_t flags, const ImageView& image, bool reorder);
// Draws every renderer of the list with its materials' meta passes under the current matrices.
void RenderMetaPassAlbedoEmission(uint32_t flags, const GIMetaPassRenderer* renderers, int count, int mode);
// The index of the material shader's meta pass (its active subshader's last pass of type 11), -1
// without one.
int FindMetaPass(const Material* material);
