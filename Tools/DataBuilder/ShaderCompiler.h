#pragma once
// Turns a shader source into the stored fields of a Shader object. A source is one JSON file:
//   {"name": "<shader name>",
//    "properties": [{"name", "description", "kind": "colour"|"vector"|"float"|"range"|"texture",
//                    "default": [r, g, b, a] | number | "<texture name>", "range": [min, max],
//                    "dimension": "Any"|"2D"|"3D"|"Cube"|"2DArray"|"CubeArray",
//                    "flags": ["linear", "gamma"]}, ...],
//    "subShaders": [{"tags": {...}, "lod": n, "passes": [pass, ...]}, ...],
//    "fallback": "<shader name>", "dependencies": {"<role>": "<shader name>"},
//    "disableNoSubshadersMessage": bool, "nonModifiableTextures": {"<property>": "<texture path>"}}
// A pass is {"use": "Shader/PASS"}, {"grab": "<texture name>"} or a normal pass: "name", "tags",
// the render state ("blend": one {"src", "dst", "srcAlpha", "dstAlpha", "op", "opAlpha",
// "colorMask"} for every target or a list of them, one a target; "zWrite", "zTest", "cull",
// "offsetFactor", "offsetUnits", "zClip", "alphaToMask", "stencil": {"ref", "readMask",
// "writeMask", "comp", "pass", "fail", "zFail", "front": {...}, "back": {...}}, each a number or
// the name of a declared property; "lighting": bool), "program" (a GLSL ES 3.00 text beside the
// source holding every stage in "#ifdef VERTEX" and "#ifdef FRAGMENT" blocks, the text outside
// them shared), "defines" (names defined in every variant, so that shaders can share a text),
// "keywords" (a list of sets of alternatives, "none" for no keyword of a set; their
// product gives the variants) and "instancing".
// Each variant's stages are checked and reflected by the GLSL validator, and turned into Metal
// programs by way of SPIR-V; the records of both platforms go into LZ4-compressed blobs that the
// object's tables describe. Errors name the source and the place. Main thread; needs the engine
// started (the shader class and its vocabulary).
#include <cstdint>
#include <deque>
#include <string>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Tools/DataBuilder/ShaderToolRunner.h"
#include "Tools/DataBuilder/SharedBuildFolder.h"

class BuildCache;
class ClassLayouts;

// Counts of one compiled shader, as its progress line shows them.
struct CompiledShaderSummary
{
    size_t subShaders = 0;
    size_t variants = 0;
    size_t platforms = 0;
    size_t bytes = 0;
};

class ShaderCompiler
{
public:
    // cache keeps compiled fields between builds (null: every shader is compiled).
    ShaderCompiler(ClassLayouts& layouts, BuildCache* cache, uint64_t seed);
    ShaderCompiler(const ShaderCompiler&) = delete;
    ShaderCompiler& operator=(const ShaderCompiler&) = delete;

    // Compiled fields are also looked for in, and put into, the folder shared by builds
    // (SharedBuildFolder.h) when the build's own cache lacks them; empty: no such folder.
    void ShareCompiledShaders(const std::string& folder) { m_Shared = SharedBuildFolder(folder); }

    // The fields of the shader of the source at sourcePath, shown in messages and in the progress
    // line as shownName. Fields with references by path ("m_NonModifiableTextures") are left for the
    // caller to resolve. False with error (naming the source and the place) when refused.
    bool Compile(const std::string& sourcePath, const std::string& shownName, JSONValue& fields, JSONAllocator& allocator,
                 std::string& error);

private:
    bool ToolVersions(std::string& versions, std::string& error);
    // Takes the stored text of a compiled shader as its fields (false when it is damaged).
    bool TakeStored(const core::string& key, uint64_t fingerprint, dynamic_array<uint8_t>& image, const std::string& shownName, JSONValue& fields,
                    JSONAllocator& allocator);

    ClassLayouts& m_Layouts;
    BuildCache* m_Cache;
    SharedBuildFolder m_Shared;
    uint64_t m_Seed;
    ShaderToolRunner m_Runner;
    std::string m_ToolVersions;
    // The images recorded in the cache, alive until it is saved.
    std::deque<dynamic_array<uint8_t> > m_Kept;
};

// The vertex and fragment texts of a program text, split as the OpenGL ES device splits it: each
// stage block taken out in turn with the device's own extraction, the text outside every block put
// in front of each stage that has one, blanks trimmed. False when it has other stages too.
bool SplitProgramStages(const std::string& program, std::string& vertex, std::string& fragment);

// Reads the source and the program texts it names as Compile does, running no tool: false with
// error (naming the source and the place) when Compile would refuse it before compiling.
bool CheckShaderSource(const std::string& sourcePath, std::string& error);

// Whether the JSON text of a shader source has the form that held only a name.
bool IsOneMemberShaderSource(const JSONValue& source);
