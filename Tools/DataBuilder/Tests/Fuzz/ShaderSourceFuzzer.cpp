// The shader compiler's reader of shader sources over any text: the input is written as a
// source beside a program text that builds, and read as the compiler reads it before it runs any
// tool. A source it refuses gives a message; none reads past its text or its program text.
#include <string>
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Tools/DataBuilder/ShaderCompiler.h"

namespace
{
const char kProgram[] = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                        "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    InitializeEngineNoGraphics();
    WriteFuzzScratchFile("T.glsl", reinterpret_cast<const uint8_t*>(kProgram), sizeof(kProgram) - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const core::string path = WriteFuzzScratchFile("T.shader", data, size);
    std::string error;
    if (!CheckShaderSource(path.c_str(), error) && error.empty())
        __builtin_trap();
    return 0;
}
