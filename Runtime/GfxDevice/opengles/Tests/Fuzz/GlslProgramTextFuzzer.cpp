// GLSL program texts as the data carries them, whatever their bytes: split into stages, each
// fragment stage given its precision statement after its header. Every stage is trimmed, the header
// never ends past the text, and the precision text is the stage with the statement inserted at
// the header's end (the sanitizers watch the block scanning and the header scan).
#include <cstdlib>
#include <string>
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    GraphicsCaps::Instance().gles.level = 2;
    GraphicsCaps::Instance().gles.hasFragmentHighp = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string stages[kGlslStageSlots];
    GlslGpuProgramGLES::SplitStages(text.data(), text.size(), stages);
    for (int stage = kGlslStageVertex; stage <= kGlslStageDomain; ++stage)
    {
        const std::string& s = stages[stage];
        if (!s.empty() && (s.find_first_of(" \n\t") == 0 || s.find_last_of(" \n\t") == s.size() - 1))
            abort();
        const size_t end = GlslGpuProgramGLES::FindFragmentHeaderEnd(s.data(), s.size());
        if (end > s.size())
            abort();
        const std::string precise = GlslGpuProgramGLES::AddFragmentPrecision(s);
        const bool stated = s.find("precision highp float") != std::string::npos || s.find("precision mediump float") != std::string::npos;
        if (stated ? precise != s : precise != s.substr(0, end) + "precision highp float;\n" + s.substr(end))
            abort();
    }
    return 0;
}
