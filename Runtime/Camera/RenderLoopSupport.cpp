/*
 * Answers render-feature questions by querying the shared graphics capabilities afresh, caching
 * nothing.
 */
#include "Runtime/Camera/RenderLoopSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
constexpr int32_t kTwoChannelHalfFormat = 46;
constexpr int kLoopTargetUsage = 3;
}

bool SupportsMotionVectors()
{
    return GraphicsCaps::Instance().IsFormatSupported(kTwoChannelHalfFormat, kLoopTargetUsage);
}

bool CheckPlatformSupportsShadows()
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    // Either capability alone suffices; the result is false only when both are missing.
    return caps.hasNativeShadowMaps || caps.hasDepthTextures;
}
