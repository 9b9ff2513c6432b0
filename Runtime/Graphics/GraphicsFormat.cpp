#include "Runtime/Graphics/GraphicsFormat.h"

namespace
{
struct FormatPair
{
    int16_t linear;
    int16_t sRGB;
};

const FormatPair kTextureFormatGraphicsFormats[kTextureFormatCount] = {
    {0, 0}, {54, 0}, {67, 0}, {7, 3}, {8, 4}, {88, 87}, {89, 0}, {69, 0}, {58, 56}, {21, 0},
    {97, 96}, {99, 98}, {101, 100}, {66, 0}, {59, 57}, {45, 0}, {46, 0}, {48, 0}, {49, 0}, {50, 0},
    {52, 0}, {141, 0}, {73, 0}, {51, 0}, {106, 0}, {109, 108}, {102, 0}, {104, 0}, {97, 96}, {101, 100},
    {111, 110}, {115, 114}, {113, 112}, {117, 116}, {118, 119}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {125, 0}, {126, 0}, {127, 0}, {128, 0}, {120, 119}, {122, 121}, {124, 123}, {130, 129}, {132, 131},
    {134, 133}, {136, 135}, {138, 137}, {140, 139}, {130, 129}, {132, 131}, {134, 133}, {136, 135}, {138, 137}, {140, 139},
    {118, 0}, {124, 0}, {6, 0}, {5, 0}, {118, 119}, {124, 123},
};

const FormatPair kRenderTextureGraphicsFormats[kRenderTextureFormatCount] = {
    {8, 4}, {144, 0}, {48, 0}, {145, 0}, {69, 0}, {67, 0}, {71, 0}, {142, 0}, {75, 0}, {143, 0},
    {24, 0}, {52, 0}, {50, 0}, {46, 0}, {49, 0}, {45, 0}, {5, 0}, {44, 0}, {42, 0}, {41, 0},
    {59, 57}, {146, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0}, {86, 85}, {84, 83},
};

// The first entry (lowest index) whose linear or sRGB format is the format, or -1.
int32_t FindFirst(const FormatPair* pairs, int32_t count, int32_t format)
{
    if (format <= 0 || format >= kGraphicsFormatCount)
        return -1;
    for (int32_t i = 0; i < count; ++i)
        if (pairs[i].linear == format || pairs[i].sRGB == format)
            return i;
    return -1;
}
}

int32_t GetGraphicsFormatTextureFormat(int32_t format)
{
    const int32_t found = FindFirst(kTextureFormatGraphicsFormats, kTextureFormatCount, format);
    return found > 0 ? found : 0;
}

int32_t GetGraphicsFormatRenderTextureFormat(int32_t format)
{
    const int32_t found = FindFirst(kRenderTextureGraphicsFormats, kRenderTextureFormatCount, format);
    return found >= 0 ? found : kRenderTextureFormatNone;
}

int32_t GetGraphicsFormatForTextureFormat(int32_t textureFormat, bool sRGB)
{
    if (textureFormat <= 0 || textureFormat >= kTextureFormatCount)
        return 0;
    const FormatPair& pair = kTextureFormatGraphicsFormats[textureFormat];
    return sRGB && pair.sRGB != 0 ? pair.sRGB : pair.linear;
}

bool IsGraphicsFormatSRGB(int32_t format)
{
    if (format <= 0 || format >= kGraphicsFormatCount)
        return false;
    for (const FormatPair& pair : kTextureFormatGraphicsFormats)
        if (pair.sRGB == format)
            return true;
    for (const FormatPair& pair : kRenderTextureGraphicsFormats)
        if (pair.sRGB == format)
            return true;
    return false;
}
