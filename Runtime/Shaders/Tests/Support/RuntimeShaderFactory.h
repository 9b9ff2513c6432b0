#pragma once
// Shaders with a real runtime model for tests and benchmarks of the code that draws with them:
// made from a small parsed form (one subshader of the given number of passes, named "P0", "P1"
// ..., each with a vertex and a fragment program of one variant without code, and the given
// texture properties), then registered under their names in
// the name registry of the manager table (one is put in its slot when there is none). Needs the
// engine started (object classes, property names, tags). Main thread.
#include <initializer_list>

class Shader;
class ScriptMapper;
struct SerializedPass;
struct SerializedShader;

// Gives the pass the data builder's default render state and a vertex and a fragment program of
// one codeless variant each, so that the device keeps it.
void MakeDrawablePass(SerializedPass& pass);

// Has the pass's vertex program read positions and normals (channel source bits 0 and 1, bound to
// inputs 0 and 1): the input mask with which the renderers may combine the pass's draws.
void ReadPositionsAndNormals(SerializedPass& pass);

// Fills form with that shader's parsed form.
void FillShaderFormWithPasses(SerializedShader& form, const char* name, int passCount, std::initializer_list<const char*> textures);
// A new shader object (CreateObject) of that name with its runtime model, registered by name.
Shader* CreateShaderWithPasses(const char* name, int passCount, std::initializer_list<const char*> textures = {});
// The same with float properties (default 0) and colour properties (default white, gamma-marked
// when gammaColors) declared after the textures.
Shader* CreateShaderWithProperties(const char* name, int passCount, std::initializer_list<const char*> textures,
                                   std::initializer_list<const char*> floats, std::initializer_list<const char*> colors,
                                   bool gammaColors = false);
// Builds the shader's runtime model from the parsed form it holds, as loading does.
void BuildRuntimeModel(Shader& shader);
// The name registry in its slot, made when there is none.
ScriptMapper& EnsureScriptMapper();
