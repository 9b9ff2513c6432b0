#pragma once
// The layer's own work behind its facade: the two programs of the engine it runs on the CPU, and
// the codec helper they share with the pixel codecs. Only the layer's sources include it.
#include <cstdint>
#include <cstdarg>
#include <string>
#include <vector>
#include "Platform/Metal/MetalLayer.h"

namespace metalsw
{
float HalfToFloat(uint16_t half);

// How an object appears in an encoder's call text: its label, else its kind and size ("nil" for
// none), so that the text is the same in every run.
std::string DescribeObject(const NSObject* object);
// One line of an encoder's call text, formatted as printf does (512 bytes at most).
void AppendCallText(std::vector<std::string>& calls, const char* format, va_list arguments);

// Carries out a recorded draw on the pass's attachments when its pipeline is one of the two
// programs the layer knows ("mtlClearVertexShader"/"mtlClearFragmentShader": the clear quad;
// "vprog"/"fshader": the textured blit); every other draw stays a record. Timeline thread.
void RunInternalDraw(const MTLRenderPassDescriptor& pass, const MTLDrawRecord& draw);
}  // namespace metalsw
