#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/opengles/IncludesGLES.h"

// A stencil description as the device receives it: enabled, read mask, write mask, a zero byte,
// then function, pass, fail and depth-fail operation of the front faces and of the back faces.
struct GLESStencilDescription
{
    uint8_t enabled;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t zero;
    uint8_t frontFunction, frontPass, frontFail, frontDepthFail;
    uint8_t backFunction, backPass, backFail, backDepthFail;
};
static_assert(sizeof(GLESStencilDescription) == 12, "stencil descriptions are 12 bytes");

// A stencil description translated once to GL; the state shadow compares these by address, so
// the device keeps one record per distinct description for its whole life.
struct GLESStencilRecord
{
    GLESStencilDescription description;
    // front function, pass, fail, depth-fail, then the same for the back faces
    uint16_t gl[8];
};

// One render target's blending: write mask (bit 3 red, 2 green, 1 blue, 0 alpha), source and
// destination factors for colour and alpha, colour and alpha operations, a zero byte.
struct GLESBlendTargetDescription
{
    uint8_t writeMask;
    uint8_t sourceColor, destinationColor, sourceAlpha, destinationAlpha;
    uint8_t colorOperation, alphaOperation;
    uint8_t zero;
};

struct GLESBlendDescription
{
    GLESBlendTargetDescription targets[8];
    uint8_t perTargetBlending;
    uint8_t reserved[3];
};
static_assert(sizeof(GLESBlendDescription) == 68, "blend descriptions are 68 bytes");

// A blend description translated once to GL: per target the four factors, the two equations and
// flags (bit 0 a min or max operation, bit 1 an advanced equation).
struct GLESBlendRecord
{
    static constexpr uint16_t kFlagMinMax = 1;
    static constexpr uint16_t kFlagAdvanced = 2;

    GLESBlendDescription description;
    uint16_t gl[8][7];
    uint8_t blendingEnabled;
};

// Out-of-range enumeration values translate to the first value of their table.
GLESStencilRecord TranslateStencilDescription(const GLESStencilDescription& description);
GLESBlendRecord TranslateBlendDescription(const GLESBlendDescription& description);
