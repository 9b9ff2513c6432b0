// Texture uploads over any sizes, formats and data: the first six bytes choose the texture's kind
// (2D, 3D, cube, 2D array, cube array), format, width, height, depth or layers and mip count, and
// whether the format must fall back (and so be converted on the CPU); the rest is the data, held
// in a buffer of exactly its size. Whatever the input, no level is read past the data (the
// sanitizers watch the conversions; every pointer handed to GL lies within the data or the
// conversion buffer) and the bytes reported fit what was uploaded.
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESBufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESContextTable.h"
#include "Runtime/GfxDevice/opengles/GLESStateRecord.h"
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
const GLenum kTargets[5] = {GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY};
const char* const kUploads[] = {"glTexSubImage2D", "glTexImage2D", "glTexSubImage3D", "glTexImage3D",
                                "glCompressedTexSubImage2D", "glCompressedTexImage2D", "glCompressedTexSubImage3D"};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < 6)
        return 0;
    const GLenum target = kTargets[input[0] % 5];
    const int32_t format = 1 + input[1] % (kGraphicsFormatCount - 1);
    const int width = 1 + input[2] % 64;
    const int height = 1 + input[3] % 64;
    const int depth = 1 + input[4] % 8;
    const int mipCount = 1 + (input[5] & 7);
    const bool fallBack = (input[5] & 8) != 0;
    // Exactly the data's bytes, so a read past them is a heap overflow.
    std::vector<uint8_t> data(input + 6, input + size);

    GraphicsCaps& caps = GraphicsCaps::Instance();
    const GraphicsCaps saved = caps;
    {
        GLESApiLayer layer;
        GLCallLog log(layer);
        log.ScriptContext(3, 2, {});
        layer.Init(kGLESDeviceLevelES31AEP, &GLCallLog::Resolve);
        log.WrapEveryEntryPoint();
        GLESContextTable contexts;
        contexts.SwitchToContext(layer, 0x1234);
        GLESBufferManager buffers(layer);
        GLESStateRecord state(layer, buffers);
        if (fallBack)
            caps.formatUsage[format] &= ~1u;
        TextureRecordGLES record = {};
        record.name = 7;
        record.target = target;
        const bool layered = target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
        const GLESTextureUpload upload = {data.empty() ? nullptr : data.data(), data.size(), 0, width, height,
                                          layered ? depth * (target == GL_TEXTURE_CUBE_MAP_ARRAY ? 6 : 1) : 1, mipCount};
        log.Clear();
        const uint64_t total = UploadTextureLevels(layer, state, record, format, upload);
        const uint8_t* begin = data.data();
        // A converted upload hands GL the conversion buffer; the sanitizers watch its reads.
        const bool converted = record.format != format;
        for (const char* name : kUploads)
            for (const GLCallLog::Call& call : log.CallsOf(name))
            {
                const uint8_t* pointer = reinterpret_cast<const uint8_t*>(uintptr_t(call.arguments.back()));
                if (pointer != nullptr && !converted && (pointer < begin || pointer >= begin + data.size()))
                    __builtin_trap();
            }
        // Nothing is reported for levels that were not there to read (without data the levels are
        // only allocated, and counted).
        if (!converted && !data.empty() && total > data.size())
            __builtin_trap();
        state.DeleteSamplers();
    }
    caps = saved;
    return 0;
}
