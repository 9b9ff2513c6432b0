#pragma once
// Shaders built in memory for tests and benchmarks, with the names they use. The test shader has
// two keyword sets of two alternatives each (four variants per program slot), a colour and a
// texture property, one subshader with a blended pass, a use pass and a grab pass, tags on the
// subshader and the passes, a fallback, a dependency and the parameter kinds a subprogram
// carries. Needs the shader runtime started (names, keywords and tags). Main thread.
class Shader;
struct SerializedShader;

extern const char* const kTestShaderName;
extern const char* const kTestKeywords[2][2];

// Replaces form with the test shader's parsed form.
void FillTestShaderForm(SerializedShader& form);
// A new shader object (CreateObject) named objectName that holds the test shader's parsed form,
// two dependencies and one non-modifiable texture (references by the given instance IDs).
Shader* CreateTestShader(const char* objectName, int dependencyID, int textureID);
// A large form for load measurements: passes normal passes, each with vertex and fragment
// programs of subPrograms variants carrying parameters parameters each.
void FillLargeShaderForm(SerializedShader& form, int passes, int subPrograms, int parameters);
