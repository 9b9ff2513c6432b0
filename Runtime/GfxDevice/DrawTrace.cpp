/*
 * Gathers draw state as it is noted and writes it out as one text line when TraceDraw is called.
 * An upload files a texture's description by ID, NoteDrawTraceTextures files IDs by slot, and
 * TraceDraw joins the two. OpenDrawTrace starts from cleared state, so a texture uploaded only
 * before it prints as "-", and the frame number has to be set after it. Nothing here takes a lock.
 */
#include "Runtime/GfxDevice/DrawTrace.h"
#include <cstdio>
#include <string>
#include <unordered_map>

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
// Indexed by DrawTracePrimitive, so the order must match that enum.
const char* const kPrimitiveNames[] = {"triangles", "strip", "lines", "linestrip", "points"};
constexpr int kTracedTextureSlots = 8;
// Made at open, freed at close: "<width>x<height>:<format>" of each uploaded id.
std::unordered_map<uint32_t, std::string>* s_DrawTraceTextures = nullptr;
uint32_t s_DrawTraceSlots[kTracedTextureSlots] = {};
}

bool OpenDrawTrace(const char* path)
{
    // Closing first releases the file and map of a trace still open, and clears the noted state
    // even when the open then fails.
    CloseDrawTrace();
    s_DrawTraceFile = path != nullptr ? std::fopen(path, "w") : nullptr;
    drawtrace_detail::g_DrawTraceOn = s_DrawTraceFile != nullptr;
    if (drawtrace_detail::g_DrawTraceOn)
        s_DrawTraceTextures = new std::unordered_map<uint32_t, std::string>();
    return drawtrace_detail::g_DrawTraceOn;
}

void CloseDrawTrace()
{
    drawtrace_detail::g_DrawTraceOn = false;
    if (s_DrawTraceFile != nullptr)
        std::fclose(s_DrawTraceFile);
    s_DrawTraceFile = nullptr;
    // The namer is not cleared with the shader: it stays installed for the next trace.
    s_DrawTraceShader = nullptr;
    s_DrawTraceFrame = 0;
    delete s_DrawTraceTextures;
    s_DrawTraceTextures = nullptr;
    for (uint32_t& slot : s_DrawTraceSlots)
        slot = 0;
}

void NoteDrawTraceTextureUpload(TextureID texture, int width, int height, int graphicsFormat)
{
    if (s_DrawTraceTextures == nullptr)
        return;
    char text[48];
    // Three ints take at most 11 characters each, 35 with the separators, so 48 holds the longest
    // text.
    std::snprintf(text, sizeof(text), "%dx%d:%d", width, height, graphicsFormat);
    (*s_DrawTraceTextures)[uint32_t(texture)] = text;
}

void NoteDrawTraceTextureDeleted(TextureID texture)
{
    // A slot may still hold the deleted ID; TraceDraw then finds no entry and prints "-" for it.
    if (s_DrawTraceTextures != nullptr)
        s_DrawTraceTextures->erase(uint32_t(texture));
}

void NoteDrawTraceTextures(int count, const TextureBinding* bindings)
{
    if (s_DrawTraceTextures == nullptr || bindings == nullptr)
        return;
    // Slots the bindings do not mention keep the ID noted earlier, so a partial set adds to what
    // is bound.
    for (int i = 0; i < count; ++i)
        if (bindings[i].textureIndex >= 0 && bindings[i].textureIndex < kTracedTextureSlots)
            s_DrawTraceSlots[bindings[i].textureIndex] = uint32_t(bindings[i].textureID);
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
        // Spaces separate the fields of a line, so a blank inside the name would shift the
        // textures that follow.
        for (char& c : shader)
            if (c == ' ' || c == '\t')
                c = '_';
    }
    char scissorText[64] = "off";
    if (scissor != nullptr)
        std::snprintf(scissorText, sizeof(scissorText), "%d,%d,%d,%d", scissor->x, scissor->y, scissor->width, scissor->height);
    // The map lives while the file is open.
    std::string textures;
    for (uint32_t slot : s_DrawTraceSlots)
    {
        const auto known = s_DrawTraceTextures->find(slot);
        // Each texture brings its own leading space, which is why the format string has none
        // between its last two fields.
        textures += ' ';
        textures += slot != 0 && known != s_DrawTraceTextures->end() ? known->second : std::string("-");
    }
    // A primitive out of range prints as triangles, and an instance count of 0 as 1.
    std::fprintf(s_DrawTraceFile, "%lld %s %u %d %u %d,%d,%d,%d %s %s%s\n", s_DrawTraceFrame,
                 kPrimitiveNames[primitive >= 0 && primitive < 5 ? primitive : 0], count, indexBytes, instances < 1 ? 1u : instances, viewport.x,
                 viewport.y, viewport.width, viewport.height, scissorText, shader.c_str(), textures.c_str());
}

void TraceFramePresent(const GfxDeviceStats& stats)
{
    if (s_DrawTraceFile != nullptr)
        std::fprintf(s_DrawTraceFile, "%lld present %d %d\n", s_DrawTraceFrame, int(stats.drawCalls), int(stats.batches));
}
