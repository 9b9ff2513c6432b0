#pragma once
#include <cstdint>

// Graphics formats (0 to 146, 0 = none) and their texture and render-texture counterparts. Plain
// functions over constant tables: any thread.

constexpr int32_t kGraphicsFormatCount = 147;
constexpr int32_t kTextureFormatCount = 66;
constexpr int32_t kRenderTextureFormatCount = 28;
// The render-texture format value that stands for none.
constexpr int32_t kRenderTextureFormatNone = 28;

// The texture format whose linear or sRGB variant the format is, or 0 when it has none.
int32_t GetGraphicsFormatTextureFormat(int32_t format);
// The render-texture format that renders into the format, or kRenderTextureFormatNone.
int32_t GetGraphicsFormatRenderTextureFormat(int32_t format);
// The graphics format of a texture format: its sRGB variant when asked and one exists, else the
// linear one; 0 for a format outside the table.
int32_t GetGraphicsFormatForTextureFormat(int32_t textureFormat, bool sRGB);
// Whether the format is the sRGB variant of a texture or render-texture format.
bool IsGraphicsFormatSRGB(int32_t format);
