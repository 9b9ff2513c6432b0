/*
 * Turns the byte-sized stencil and blend descriptions into records holding GL enumerants, one
 * table lookup per byte. Each translation fills a zeroed local record, keeps the source
 * description inside it and returns it by value. No GL call is made and no state is shared, so the
 * result depends on the description alone.
 */
#include "Runtime/GfxDevice/opengles/GLESRenderStateRecords.h"
#include <iterator>
#include "Runtime/GfxDevice/opengles/GLESTranslationTables.h"

namespace
{
// N comes from the table's own type, so the bounds check follows a table that grows or shrinks.
template<size_t N>
uint16_t Lookup(const GLenum (&table)[N], uint8_t value)
{
    return uint16_t(value < N ? table[value] : table[0]);
}

bool IsMinMax(uint8_t operation)
{
    return operation == 3 || operation == 4;
}

bool IsAdvanced(uint8_t operation)
{
    return operation >= 21 && operation <= 35;
}
}

GLESStencilRecord TranslateStencilDescription(const GLESStencilDescription& description)
{
    GLESStencilRecord record = {};
    record.description = description;
    const uint8_t values[8] = {description.frontFunction, description.frontPass, description.frontFail, description.frontDepthFail,
                               description.backFunction,  description.backPass,  description.backFail,  description.backDepthFail};
    // Slots 0 and 4 hold the compare functions, the other six hold operations: i = 5 is backPass
    // and goes through the operation table.
    for (int i = 0; i < 8; ++i)
        record.gl[i] = (i % 4) == 0 ? Lookup(kGLESCompareFunction, values[i]) : Lookup(kGLESStencilOperation, values[i]);
    return record;
}

GLESBlendRecord TranslateBlendDescription(const GLESBlendDescription& description)
{
    GLESBlendRecord record = {};
    record.description = description;
    bool differsFromOpaque = false;
    for (int target = 0; target < 8; ++target)
    {
        const GLESBlendTargetDescription& t = description.targets[target];
        uint16_t* gl = record.gl[target];
        gl[0] = Lookup(kGLESBlendFactor, t.sourceColor);
        gl[1] = Lookup(kGLESBlendFactor, t.destinationColor);
        gl[2] = Lookup(kGLESBlendFactor, t.sourceAlpha);
        gl[3] = Lookup(kGLESBlendFactor, t.destinationAlpha);
        gl[4] = Lookup(kGLESBlendOperation, t.colorOperation);
        gl[5] = Lookup(kGLESBlendOperation, t.alphaOperation);
        gl[6] = 0;
        // One flag word serves both equations, so a min or max in alpha alone marks the whole
        // target.
        if (IsMinMax(t.colorOperation) || IsMinMax(t.alphaOperation))
            gl[6] |= GLESBlendRecord::kFlagMinMax;
        if (IsAdvanced(t.colorOperation) || IsAdvanced(t.alphaOperation))
            gl[6] |= GLESBlendRecord::kFlagAdvanced;
        // Source one, destination zero, added, is no blending at all.
        if (t.sourceColor != 1 || t.destinationColor != 0 || t.sourceAlpha != 1 || t.destinationAlpha != 0 ||
            t.colorOperation != 0 || t.alphaOperation != 0)
            differsFromOpaque = true;
    }
    // Per-target blending enables it even when all eight targets are opaque. The write mask takes
    // no part: a target that masks channels but keeps source one, destination zero, added, still
    // counts as opaque.
    record.blendingEnabled = description.perTargetBlending != 0 || differsFromOpaque ? 1 : 0;
    return record;
}
