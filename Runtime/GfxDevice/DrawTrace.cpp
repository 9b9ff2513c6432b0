#include "Runtime/GfxDevice/DrawTrace.h"
#include <cstdio>
#include <string>

namespace drawtrace_detail
{
bool g_DrawTraceOn = false;
}

namespace
{
// Plain values: opened and closed by the shell, never by exit-time destructors.
FILE* s_DrawTraceFile = nullptr;
long long s_DrawTraceFrame = 0;
const Shader* s_DrawTraceShader = nullptr;
const char* (*s_DrawTraceShaderNamer)(const Shader*) = nullptr;
const char* const kPrimitiveNames[] = {"triangles", "strip", "lines", "linestrip", "points"};
}

bool OpenDrawTrace(const char* path)
{
    CloseDrawTrace();
    s_DrawTraceFile = path != nullptr ? std::fopen(path, "w") : nullptr;
    drawtrace_detail::g_DrawTraceOn = s_DrawTraceFile != nullptr;
    return drawtrace_detail::g_DrawTraceOn;
}

void CloseDrawTrace()
{
    drawtrace_detail::g_DrawTraceOn = false;
    if (s_DrawTraceFile != nullptr)
        std::fclose(s_DrawTraceFile);
    s_DrawTraceFile = nullptr;
    s_DrawTraceShader = nullptr;
    s_DrawTraceFrame = 0;
}

void SetDrawTraceFrame(long long frame)
{
    s_DrawTraceFrame = frame;
}

void NoteDrawTraceShader(const Shader* shader)
{
    s_DrawTraceShader = shader;
}

void SetDrawTraceShaderNamer(const char* (*namer)(const Shader* shader))
{
    s_DrawTraceShaderNamer = namer;
}

int DrawTracePrimitiveOfTopology(int topology)
{
    switch (topology)
    {
    case 1: return kDrawTraceStrip;
    case 3: return kDrawTraceLines;
    case 4: return kDrawTraceLineStrip;
    case 5: return kDrawTracePoints;
    default: return kDrawTraceTriangles;
    }
}

void TraceDraw(int primitive, uint32_t count, int indexBytes, uint32_t instances, const GfxDisplayRect& viewport, const GfxDisplayRect* scissor)
{
    if (s_DrawTraceFile == nullptr)
        return;
    std::string shader = "-";
    if (s_DrawTraceShader != nullptr && s_DrawTraceShaderNamer != nullptr)
    {
        const char* name = s_DrawTraceShaderNamer(s_DrawTraceShader);
        shader = name != nullptr && name[0] != '\0' ? name : "-";
        for (char& c : shader)
            if (c == ' ' || c == '\t')
                c = '_';
    }
    char scissorText[64] = "off";
    if (scissor != nullptr)
        std::snprintf(scissorText, sizeof(scissorText), "%d,%d,%d,%d", scissor->x, scissor->y, scissor->width, scissor->height);
    std::fprintf(s_DrawTraceFile, "%lld %s %u %d %u %d,%d,%d,%d %s %s\n", s_DrawTraceFrame,
                 kPrimitiveNames[primitive >= 0 && primitive < 5 ? primitive : 0], count, indexBytes, instances < 1 ? 1u : instances, viewport.x,
                 viewport.y, viewport.width, viewport.height, scissorText, shader.c_str());
}
