#pragma once
#include <vector>
// A material's readable source (".material") and the stored fields it becomes:
//   {"shader": "<shader source path (.shader)> | <shader name>",
//    "keywords": "NAME OTHER", "renderQueue": 2000,
//    "textures": {"_MainTex": "<texture source path>" | {"texture": path (optional), "scale": [x, y], "offset": [x, y]}},
//    "floats": {"_Glossiness": 0.5},
//    "colors": {"_Color": [r, g, b, a]},
//    "tags": {"RenderType": "Transparent"}, "disabledPasses": ["SHADOWCASTER"],
//    "instancing": true, "doubleSidedGI": false}
// Only "shader" is required. The caller resolves the shader and each texture to a stored
// reference; an unknown one refuses the source. Any thread; no shared state.
#include <functional>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"

// Answers a shader (given by source path or by name) or a texture (by source path) with its
// stored reference {"m_FileID", "m_PathID"} in reference, or false with error.
struct MaterialSourceResolvers
{
    std::function<bool(const char* shader, JSONValue& reference, core::string& error)> shader;
    std::function<bool(const char* texture, const core::string& fieldPath, JSONValue& reference, core::string& error)> texture;
};

// The stored fields (m_Shader, m_ShaderKeywords, m_CustomRenderQueue, the flags, stringTagMap,
// disabledShaderPasses, m_SavedProperties) of the
// material a source describes, added to fields; false with error naming the member.
bool MakeMaterialFields(const JSONValue& source, const MaterialSourceResolvers& resolve, JSONValue& fields, JSONAllocator& allocator,
                        core::string& error);

// Every shader source under folder that gives a name, in path order: its path relative to folder
// and the name.
struct NamedShaderSource
{
    core::string path;
    core::string name;
};
std::vector<NamedShaderSource> ListShaderSources(const core::string& folder);
// The shader source of that list whose {"name"} is name, as its path ("" when none).
core::string FindShaderSourceByName(const std::vector<NamedShaderSource>& sources, const char* name);
