#include <gtest/gtest.h>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/Tessik/Pass.h"

namespace
{
// The hooks through which the graphics layers reach the layers above them: a program that links
// those layers finds every hook installed before main, each with the function the lower layer used
// to call directly.
struct InstalledHook
{
    const char* name;
    const void* installed;
    const void* expected;
};

template<class F>
const void* Address(F* function)
{
    return reinterpret_cast<const void*>(function);
}

TEST(GraphicsLayerHooks, TheLayersAboveInstallEveryHookBeforeMain)
{
    const InstalledHook kHooks[] = {
        {"renderer animation bindings registered", Address(GetRendererClassHooks().registerAnimationBindings), Address(&RegisterRendererAnimationBindings)},
        {"renderer animation bindings cleaned up", Address(GetRendererClassHooks().cleanupAnimationBindings), Address(&CleanupRendererAnimationBindings)},
        {"sprites marked after a texture reload", Address(GetTextureHooks().markAllSpriteRenderDataChanged), Address(&Sprite::MarkAllRenderDataChanged)},
        {"render texture registry destroyed with the device", Address(GetGfxDeviceResourceHooks().destroyRenderTextureRegistry),
         Address(&DestroyRenderTextureRegistry)},
        {"render textures released after a lost context", Address(GetGfxDeviceResourceHooks().releaseAllRenderTextures), Address(&RenderTexture::ReleaseAll)},
        {"cameras told of released surfaces", Address(GetRenderTextureHooks().surfacesReleased), Address(&Camera::OnRenderTextureSurfacesReleased)},
        {"scale records carry the quality level's vertical sync", Address(GetRenderTargetScalerHooks().activeVSyncCount),
         Address(&GetActiveVSyncCount)},
        {"grab passes grab at once", Address(Tessik::GetPassHooks().grabNow), Address(&GrabPass::GrabNow)},
        {"grab passes bind a prepared grab", Address(Tessik::GetPassHooks().bindPreparedGrab), Address(&GrabPass::BindPrepared)},
    };
    for (const InstalledHook& hook : kHooks)
        EXPECT_EQ(hook.installed, hook.expected) << hook.name;
    // The destroyed-texture hook is the camera layer's own sequence, not one public function.
    EXPECT_NE(GetRenderTextureHooks().textureDestroyed, nullptr);
}
}
