#include <gtest/gtest.h>
// First: it declares the GL functions the test calls by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStackRenderingState.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/ShaderContext.h"

#include <vector>

// A stack's reflections texture on the OpenGL ES device on Mesa: taken from the pool as a real GL
// render target, drawn into (cleared) and read back exactly, returned at the stack's end and
// handed to the next stack's request again.
TEST_F(MesaDeviceTest, AStacksReflectionsTextureIsARealTargetReturnedToThePoolAtTheStacksEnd)
{
    constexpr int kSide = 32;
    const bool hadRegistry = IsRenderTextureRegistryCreated();
    CreateRenderTextureRegistry();
    GameObject* object = CreateGameObject("Camera", false, "Transform", "Camera", nullptr);
    Camera* camera = object->QueryComponent<Camera>();
    RenderManager::CameraList list{camera->GetInstanceID()};
    std::vector<CameraStack> stacks;
    RenderManager::BuildCameraStacks(list, stacks);
    ASSERT_EQ(stacks.size(), 1u);

    CameraStackRenderingState state;
    state.BeginStack(stacks[0], true);
    state.SetCurrentCamera(camera);
    RenderTexture* reflections = CreateTemporaryBuiltinRenderTexture(state, 14, kSide, kSide, 0, kRTFormatARGB32, 1, 0, 1);
    ASSERT_NE(reflections, nullptr) << device.log.Text();
    ASSERT_TRUE(reflections->IsCreated());
    EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, 14, 8, 8, 0, kRTFormatARGB32, 1, 0, 1), reflections);

    {
        ShaderContext context;
        ASSERT_TRUE(RenderTexture::SetActive(reflections));
        EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, 1, kSide, kSide, 0, kRTFormatARGB32, 1, 0, 1), reflections)
            << "type 1 is the active GL target";
        GraphicsHelper::ClearTarget(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0, context);
        RenderTexture::SetBackBufferActive();
    }
    const TextureRecordGLES* record = GetTextureRecordGLES(reflections->GetColorSurface()->textureID);
    ASSERT_NE(record, nullptr);
    const std::vector<uint8_t> pixels = ReadTextureLevel(device->GetApi(), record->name, GL_TEXTURE_2D, 0, 0, kSide, kSide);
    const uint8_t red[4] = {255, 0, 0, 255};
    EXPECT_TRUE(AllPixelsAre(pixels, red));

    state.EndStack();
    state.ReleaseTextures();
    EXPECT_EQ(GetRenderBufferManager().GetInUseTextureCount(), 0u);
    EXPECT_EQ(state.GetBuiltinTexture(14), nullptr);
    state.Reset();
    state.BeginStack(stacks[0], false);
    EXPECT_EQ(CreateTemporaryBuiltinRenderTexture(state, 14, kSide, kSide, 0, kRTFormatARGB32, 1, 0, 1), reflections)
        << "the pool hands the same texture to the next stack";
    state.ReleaseTextures();

    GetRenderBufferManager().Cleanup();
    DestroyObjectImmediately(object);
    if (!hadRegistry)
        DestroyRenderTextureRegistry();
    EXPECT_TRUE(EndedCleanly(device));
}
