#pragma once
// The draw trace ("-draw-trace FILE"): one line per draw a real device issues to its API,
// "<frame> <primitive> <count> <index bytes> <instances> <x>,<y>,<w>,<h> <scissor> <shader>
// <texture 0> ... <texture 7>", the same for every device: primitive one of triangles, strip,
// lines, linestrip, points; the count of indices (indexed) or vertices; index bytes 0, 2 or 4;
// viewport and scissor in the engine's bottom-left convention, the scissor "off" or x,y,w,h; the
// shader of the last pass bound for a draw, blanks as "_", "-" for none; the textures bound to
// fragment slots 0 to 7 as "<width>x<height>:<graphics format given at upload>" ("-" for none or
// one never uploaded, such as a render texture); frames numbered as the shell's captures are. Each
// present adds "<frame> present <draw calls> <batches>", the device's statistics of the frame it
// ends (both devices count them alike, so equal traces also mean equal statistics). Off unless the
// shell opens it: then one test a draw. Written by the thread that owns the real device; opened,
// numbered and closed by the shell's main thread while no frame runs.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Shader;

enum DrawTracePrimitive
{
    kDrawTraceTriangles = 0,
    kDrawTraceStrip,
    kDrawTraceLines,
    kDrawTraceLineStrip,
    kDrawTracePoints,
};

namespace drawtrace_detail
{
extern bool g_DrawTraceOn;
}
inline bool IsDrawTraceOn()
{
    return drawtrace_detail::g_DrawTraceOn;
}

// False (nothing traced) when the file cannot be made.
bool OpenDrawTrace(const char* path);
void CloseDrawTrace();
void SetDrawTraceFrame(long long frame);
// The pass bound last (its shader named through the hook the shaders install).
void NoteDrawTraceShader(const Shader* shader);
void SetDrawTraceShaderNamer(const char* (*namer)(const Shader* shader));
// Textures as the devices' uploads give them, and the bindings of the fragment slots (a device
// whose texture units all stages share gives every stage's); nothing while the trace is off.
void NoteDrawTraceTextureUpload(TextureID texture, int width, int height, int graphicsFormat);
void NoteDrawTraceTextureDeleted(TextureID texture);
void NoteDrawTraceTextures(int count, const TextureBinding* bindings);
// The line of one draw; a scissor of null is "off".
void TraceDraw(int primitive, uint32_t count, int indexBytes, uint32_t instances, const GfxDisplayRect& viewport, const GfxDisplayRect* scissor);
// The line of a present: the statistics of the frame it ends.
void TraceFramePresent(const GfxDeviceStats& stats);
// The primitive of an engine topology (0 triangles, 1 strip, 3 lines, 4 line strip, 5 points;
// quads are drawn as triangles).
int DrawTracePrimitiveOfTopology(int topology);
