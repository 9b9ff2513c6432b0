#pragma once
// The fixture of the Mesa tests that render a camera over a scene the data builder makes from
// sources the suite writes: the data built once for the suite (Suite::WriteSources fills the
// content folder of a temporary folder named Suite::kFolderName), then per test the OpenGL ES
// device on Mesa, the camera's world over a Suite::kScreenSide square screen (CameraOnMesaScope), render settings of
// its own and the built level loaded as the player loads it. Going, it unloads the level, destroys
// what the test handed it to own, empties the render texture pool and removes the rest in the
// reverse order. Main thread; the test is skipped where Mesa has no OpenGL ES device.
#include <gtest/gtest.h>
// First: it declares the GL functions the tests call by name.
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Tests/BuiltLevel.h"
#include "Runtime/Camera/Tests/CameraOnMesaScope.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/DataBuilder/DataBuilder.h"

template <class Suite>
class BuiltSceneOnMesa : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = new TemporaryFolder(Suite::kFolderName);
        Suite::WriteSources(std::filesystem::path(s_Root->Path()) / "Assets/Content");
        s_Data = s_Root->PathOf("Data");
        LogCapture log;
        ::testing::internal::CaptureStdout();
        s_Built = BuildDataFolder(core::string((s_Root->Path() + "/Assets").c_str()), core::string(s_Data.c_str()));
        s_BuildLog = log.Text() + ::testing::internal::GetCapturedStdout();
    }
    static void TearDownTestSuite()
    {
        delete s_Root;
        s_Root = nullptr;
    }

    // The device, the camera's world and the level of the data loaded. Skips without a device; a
    // test failure when the data was not built or the level does not load.
    void SetUp() override
    {
        ASSERT_TRUE(s_Built) << s_BuildLog;
        const int side = Suite::kScreenSide;
        Shader::CleanupBuiltinShaders();
        ImageFilters::CleanupBlitMaterials();
        Material::CleanupClass();
        m_Mesa = std::make_unique<MesaDevice>();
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        m_Mesa->device->SetBackBufferActive();
        m_World = std::make_unique<CameraOnMesaScope>(side);
        m_RenderSettings = std::make_unique<ManagerScope<RenderSettings>>(kRenderSettingsSlot);
        RenderManager& manager = GetRenderManager();
        manager.SetCurrentCamera(nullptr);
        manager.SetCurrentCameraStack(nullptr);
        ASSERT_TRUE(m_Level.Load(s_Data));
    }
    void TearDown() override
    {
        if (m_Mesa != nullptr && m_Mesa->device != nullptr)
        {
            RenderManager& manager = GetRenderManager();
            manager.SetCurrentCamera(nullptr);
            manager.SetCurrentCameraStack(nullptr);
            m_Level.Unload();
            RenderTexture::SetBackBufferActive();
            for (Object* object : m_Owned)
                DestroyObjectImmediately(object);
            manager.ApplyPendingCameraChanges();
            GetRenderBufferManager().Cleanup();
            m_RenderSettings.reset();
            m_World.reset();
        }
        ImageFilters::CleanupBlitMaterials();
        Material::CleanupClass();
        Material::InitializeClass();
        Shader::CleanupBuiltinShaders();
        m_Mesa.reset();
    }

    // "Standard" samples its albedo texture: a white 2 x 2 one the fixture owns, given to every
    // "Standard" material the level brought in. False when it cannot be made.
    bool GiveStandardMaterialsAWhiteAlbedo()
    {
        Texture2D* white = CreateObject<Texture2D>();
        m_Owned.push_back(white);
        if (!white->ValidateAndAllocate(2, 2, kTexFormatRGBA32, 0, 1, -1))
            return false;
        const ColorRGBA32 texels[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                       ColorRGBA32(255, 255, 255, 255)};
        white->SetPixels32(0, texels, 4);
        white->Apply();
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindObjectsOfType(Material::GetTypeStatic(), materials, false);
        for (Object* object : materials)
        {
            Material* material = static_cast<Material*>(object);
            if (material->GetShader() != nullptr && material->GetShader()->GetShaderName() == "Standard")
                material->SetTexture(FastPropertyName(FastPropertyName::Make("_MainTex")), white);
        }
        return true;
    }
    // A player frame begun on the device: the renderers updated and the cameras with targets rendered.
    void BeginFrameWithOffscreenCameras()
    {
        (*m_Mesa)->BeginFrame();
        if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
            registry->AdvanceFrame();
        RenderManager::UpdateAllRenderers();
        GetRenderManager().RenderOffscreenCameras();
    }
    // One player frame on its own device frame: the offscreen cameras, then, when the camera has
    // no target texture, the onscreen ones; then the step the test asks for over the camera's
    // target (or the back buffer) and that target read back (rows bottom first; a test failure
    // when it cannot be read).
    std::vector<uint8_t> RenderCameraFrame(Camera& camera, const std::function<void()>& beforeReadback = {})
    {
        GfxDeviceGLES& device = **m_Mesa;
        BeginFrameWithOffscreenCameras();
        RenderManager& manager = GetRenderManager();
        RenderTexture* target = camera.GetTargetTexture();
        if (target == nullptr)
        {
            RenderTexture::SetActive(nullptr);
            manager.RenderOnscreenCameras(0, nullptr);
        }
        bool read = true;
        if (target == nullptr)
            RenderTexture::SetBackBufferActive();
        else
            read = RenderTexture::SetActive(target);
        if (read && beforeReadback)
            beforeReadback();
        std::vector<uint8_t> rows(size_t(Suite::kScreenSide) * Suite::kScreenSide * 4, 0);
        read = read && device.ReadbackImage(0, 0, Suite::kScreenSide, Suite::kScreenSide, rows.data());
        RenderTexture::SetBackBufferActive();
        device.EndFrame();
        EXPECT_TRUE(read);
        return rows;
    }

    // The shader of that name the level brought in, or null.
    static Shader* LoadedShader(const char* name)
    {
        dynamic_array<Object*> shaders(kMemTempAlloc);
        Object::FindObjectsOfType(Shader::GetTypeStatic(), shaders, false);
        for (Object* object : shaders)
            if (static_cast<Shader*>(object)->GetShaderName() == name)
                return static_cast<Shader*>(object);
        return nullptr;
    }

    std::unique_ptr<MesaDevice> m_Mesa;
    std::unique_ptr<CameraOnMesaScope> m_World;
    std::unique_ptr<ManagerScope<RenderSettings>> m_RenderSettings;
    BuiltLevel m_Level;
    // Objects the test made, destroyed after the level.
    std::vector<Object*> m_Owned;

    static inline TemporaryFolder* s_Root = nullptr;
    static inline std::string s_Data;
    static inline bool s_Built = false;
    static inline std::string s_BuildLog;
};
