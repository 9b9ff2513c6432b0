/*
 * Writes a shader description in JSON and its GLSL program into one folder, so that builder tests
 * can run on real files. The writer takes the program text from the other function, and the JSON
 * refers to it by bare file name, which ties the two outputs to one folder and one stem.
 */
#pragma once
// A small real shader source for the builder's tests: one pass drawing a texture times a colour
// ("_MainTex", "_Color", "_Glossiness"), its program text beside it.
#include <filesystem>
#include <fstream>
#include <string>

inline const char* TestShaderProgramText()
{
    // One text serves both stages: VERTEX or FRAGMENT picks the half that compiles. GLSL wants
    // #version before everything else, so such defines have to go in after the first line.
    return "#version 300 es\n"
           "#ifdef VERTEX\n"
           "uniform highp mat4 zelko_ObjectToWorld;\n"
           "uniform highp mat4 zelko_MatrixVP;\n"
           "in highp vec4 in_POSITION0;\n"
           "in highp vec2 in_TEXCOORD0;\n"
           "out highp vec2 uv;\n"
           "void main() { uv = in_TEXCOORD0; gl_Position = zelko_MatrixVP * (zelko_ObjectToWorld * in_POSITION0); }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "precision mediump float;\n"
           "uniform lowp sampler2D _MainTex;\n"
           "uniform lowp vec4 _Color;\n"
           "uniform mediump float _Glossiness;\n"
           "in highp vec2 uv;\n"
           "out lowp vec4 colour;\n"
           "void main() { colour = texture(_MainTex, uv) * _Color * _Glossiness; }\n"
           "#endif\n";
}

// Writes <folder>/<stem>.shader, named name, and <folder>/<stem>.glsl.
inline void WriteTestShaderSource(const std::filesystem::path& folder, const std::string& stem, const std::string& name)
{
    std::filesystem::create_directories(folder);
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // next one is written. Both strings enter the JSON unescaped and must hold no quotes or
    // backslashes.
    std::ofstream(folder / (stem + ".shader"))
        << R"({"name": ")" << name << R"(", "properties": [
            {"name": "_MainTex", "kind": "texture", "default": "white", "dimension": "2D"},
            {"name": "_Color", "kind": "colour", "default": [1, 1, 1, 1]},
            {"name": "_Glossiness", "kind": "range", "default": 0.5, "range": [0, 1]}],
           "subShaders": [{"passes": [{"name": "BASE", "program": ")"
        << stem << R"(.glsl"}]}]})";
    std::ofstream(folder / (stem + ".glsl")) << TestShaderProgramText();
}
