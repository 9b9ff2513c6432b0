#pragma once
// Turns a compute shader source into the stored fields of a ComputeShader object. A source is one
// JSON file:
//   {"name": "<shader name>", "program": "<GLSL ES 3.10 compute text beside the source>",
//    "kernels": [{"name": "<kernel name>", "defines": ["NAME", "NAME=value", ...]}, ...]}
// Each kernel's text is the program with its defines inserted after the "#version" line; every
// text is checked by the GLSL validator as a compute stage, and its errors name the source, the
// kernel and the validator's lines. The fields hold one variant (OpenGL ES 3.x, the lowest compute
// level) with each kernel's name and text. Main thread.
#include <functional>
#include <string>
#include "Modules/JSON/JSONForward.h"

class ShaderToolRunner;

// The OpenGL ES renderer and the level (ES 3.1) the stored variant is written for.
constexpr int kComputeSourceApi = 11;
constexpr int kComputeSourceLevel = 3;

// What earlier builds know of the kernel texts this validator passed: passedBefore says whether
// one passed that text, passed is told each text it passes now. Without it every text is checked.
struct ComputeKernelChecks
{
    std::function<bool(const std::string& text)> passedBefore;
    std::function<void(const std::string& text)> passed;
};

bool CompileComputeSource(ShaderToolRunner& runner, const std::string& sourcePath, const std::string& shownName, JSONValue& fields,
                          JSONAllocator& allocator, std::string& error, const ComputeKernelChecks* checks = nullptr);
