#include "Runtime/2D/Common/SpriteDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr uint8_t kCompareLessEqual = 4;
constexpr uint8_t kCompareGreater = 5;
constexpr uint8_t kCompareAlways = 8;
}

const DeviceStencilState* CreateSpriteMaskStencilState(int32_t interaction)
{
    GfxStencilState state;
    switch (interaction)
    {
    case kSpriteMaskNone:
        state.front.stencilFunc = state.back.stencilFunc = kCompareAlways;
        break;
    case kSpriteMaskVisibleInside:
    case kSpriteMaskVisibleOutside:
        state.stencilEnable = 1;
        state.writeMask = 0;
        state.front.stencilFunc = state.back.stencilFunc = interaction == kSpriteMaskVisibleInside ? kCompareLessEqual : kCompareGreater;
        break;
    default:
        return nullptr;
    }
    return GetGfxDevice().CreateStencilState(state);
}

void ApplySpriteMaskStencil(GfxDevice& device, const DeviceStencilState* state)
{
    device.SetStencilState(state, 1);
}

const DeviceStencilState* SelectSpriteMaskStencil(const DeviceStencilState* const (&table)[3], uint32_t interaction)
{
    if (interaction == kSpriteMaskNone || interaction > kSpriteMaskVisibleOutside)
        return nullptr;
    return table[interaction];
}

ColorRGBA32 RendererColorToDevice(const ColorRGBAf& color, int colorSpace)
{
    if (colorSpace != kLinearColorSpace)
        return ConvertToColorRGBA(color);
    return ConvertToColorRGBA(ColorRGBAf(ShaderPropertySheet::GammaToLinear(color.r), ShaderPropertySheet::GammaToLinear(color.g),
                                         ShaderPropertySheet::GammaToLinear(color.b), color.a));
}

ColorRGBA32 RendererColorToDevice(const ColorRGBAf& color)
{
    return RendererColorToDevice(color, GetActiveColorSpace());
}
