// The builder's asset sources over any bytes: the first byte picks the reader (a PNG file, or an
// image, mesh, sound or light-probe description), the rest is its input. What a reader takes is
// whole: an image of its stated size, a mesh whose indices name its vertices, a sound of at most 30
// seconds, light probes whose cells name probes and cells that exist and one value per probe. Every
// parsed description also passes the repeated-member check the builder runs on each source first.
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Camera/LightProbes.h"
#include "Tools/DataBuilder/GeneratedAssets.h"
#include "Tools/DataBuilder/LightProbesSource.h"
#include "Tools/DataBuilder/UniqueMembers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t reader = data[0] % 5;
    ++data;
    --size;
    core::string error;
    if (reader == 0)
    {
        GeneratedImage image;
        if (DecodePngImage(data, size, image, error) && image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
            __builtin_trap();
        return 0;
    }
    const core::string text(reinterpret_cast<const char*>(data), size);
    JSONDocument description;
    ParseJSON(description, text.c_str());
    if (description.HasParseError())
        return 0;
    core::string repeated;
    if (!CheckUniqueMembers(description, repeated) && repeated.empty())
        __builtin_trap();
    if (reader == 1)
    {
        GeneratedImage image;
        if (MakeImage(description, image, error) &&
            (image.width < 1 || image.height < 1 || image.width > GeneratedImage::kMaxSide || image.height > GeneratedImage::kMaxSide ||
             image.rgba.size() != size_t(image.width) * size_t(image.height) * 4))
            __builtin_trap();
    }
    else if (reader == 2)
    {
        GeneratedMesh mesh;
        if (MakeMesh(description, mesh, error))
            for (uint32_t index : mesh.indices)
                if (index >= mesh.positions.size() / 3)
                    __builtin_trap();
    }
    else if (reader == 4)
    {
        LightProbeData probes;
        dynamic_array<SphericalHarmonicsL2> values(kMemTempAlloc);
        if (MakeLightProbes(description, probes, values, error))
        {
            const int32_t count = probes.GetNumProbes();
            const int32_t cells = int32_t(probes.m_Tetrahedralization.m_Tetrahedra.size());
            if (count > kMaxLightProbeSourceProbes || int32_t(values.size()) != count || int32_t(probes.m_Tetrahedralization.m_HullRays.size()) != count)
                __builtin_trap();
            for (const Tetrahedron& cell : probes.m_Tetrahedralization.m_Tetrahedra)
                for (int k = 0; k < 4; ++k)
                {
                    if ((k < 3 || cell.indices[3] >= 0) && (cell.indices[k] < 0 || cell.indices[k] >= count))
                        __builtin_trap();
                    if (cell.neighbors[k] < 0 || cell.neighbors[k] >= cells)
                        __builtin_trap();
                }
        }
    }
    else
    {
        GeneratedSound sound;
        if (MakeSound(description, sound, error) && sound.samples.size() > size_t(30) * size_t(sound.rate) + 1)
            __builtin_trap();
    }
    return 0;
}
