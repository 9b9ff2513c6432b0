// One GI data file read by the reader its kind names. Byte 0 picks the kind (its value modulo 8:
// input workspace, visibility, material data, radiosity core, RGBX texture, image, probe-set core,
// probe positions); the rest is the file, read from a memory file through the engine's stream.
// Whatever the bytes, a reader answers true with its object or false with nothing kept, and
// allocates no more than the file could fill.
#include "Runtime/GI/Enlighten/GIDataFileReaders.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
const char kFolder[] = "mem:/gi";
const Hash128 kHash(0x0123456789abcdefull, 0xfedcba9876543210ull);
const char* const kTags[8] = {"iws", "vis", "caw", "rsc", "rgb", "ecm", "rpc", "pos"};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

template<class Object, class Free>
void LoadAndFree(bool (*load)(const core::string&, const Hash128&, Object*&), Free free)
{
    Object* object = nullptr;
    const bool loaded = load(kFolder, kHash, object);
    Check(loaded == (object != nullptr));
    if (object != nullptr)
        free(object);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    InstallGIKitServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 8;
    const core::string path = core::string(kFolder) + "/" + GetGIDataRelativePath(kHash, kTags[kind]);
    if (!WriteFuzzMemoryFile(path.c_str(), data + 1, size - 1))
        return 0;
    switch (kind)
    {
        case 0: LoadAndFree(&LoadInputWorkspace, &FreeInputWorkspace); break;
        case 1: LoadAndFree(&LoadVisibilityData, &FreeVisibilityData); break;
        case 2: LoadAndFree(&LoadMaterialData, &FreeClusterAlbedoWorkspaceMaterialData); break;
        case 3: LoadAndFree(&LoadSystemCore, &FreeRadSystemCore); break;
        case 4: LoadAndFree(&LoadRGBXTexture, [](gikit::Geo::GeoRGBXTexture* texture) { texture->Release(); }); break;
        case 5: LoadAndFree(&LoadEcmImage, &DestroyGIChartImage); break;
        case 6: LoadAndFree(&LoadProbeSetCore, &FreeRadProbeSetCore); break;
        default: LoadAndFree(&LoadProbeSetPositions, [](ProbeSetPositions* positions) { ZELKO_DELETE(positions, kMemGI); }); break;
    }
    DeleteFuzzMemoryFile(path.c_str());
    return 0;
}
