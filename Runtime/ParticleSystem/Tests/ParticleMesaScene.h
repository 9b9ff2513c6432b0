#pragma once
// What the particle frame tests on Mesa share: a 160 × 120 OpenGL ES device over a black clear
// colour, one vertex-colour material, and the camera render of a list of particle renderers seen
// by an orthographic camera (x in [-4, 4], y in [-3, 3], 20 pixels a unit) down to each node's
// draw with one of its materials. The test skips where Mesa has no device; the renderers it lists
// are destroyed after their geometry jobs, before the device goes.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodePrepareCallbacks.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Tests/AssetText.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/MesaDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestObjects.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/Tests/Support/MesaPassPrograms.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

class ParticleMesaScene : public ParticleSystemTestObjects
{
protected:
    static constexpr int kWidth = 160, kHeight = 120;
    static constexpr float kHalfWidth = 4.0f, kHalfHeight = 3.0f;

    void SetUp() override
    {
        m_Shader = CreateShaderWithPasses("Test/Particle Colour", 1);
        m_Objects.push_back(m_Shader->GetInstanceID());
        m_Mesa = std::make_unique<MesaDevice>(kZelkoApiOpenGLES3, kWidth, kHeight);
        if (m_Mesa->device == nullptr)
            GTEST_SKIP() << "no OpenGL ES device on this machine's Mesa: " << m_Mesa->log.Text();
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        // The data's vertex-colour program: the particles' own colour, in world space already.
        const std::string program = ReadAssetText("Content/Shaders/UnlitVertexColor.glsl");
        ASSERT_FALSE(program.empty());
        SetMesaFirstPassProgram(*m_Shader, program);
        m_Material = Material::CreateFromShader(m_Shader, 0);
        m_Objects.push_back(m_Material->GetInstanceID());
    }
    void TearDown() override
    {
        if (m_Mesa != nullptr && m_Mesa->device != nullptr)
        {
            SyncParticleGeometryJobs();
            for (ParticleSystemRenderer* renderer : m_Renderers)
                DestroyObjectImmediately(&renderer->GetGameObject());
            RenderTexture::SetBackBufferActive();
            if (!m_HadRegistry)
                DestroyRenderTextureRegistry();
        }
        ParticleSystemTestObjects::TearDown();
        m_Mesa.reset();
    }

    // The camera render of m_Renderers on the current device: their geometry, their nodes and
    // each node's draw of materialIndex with the material's pass. The nodes drawn.
    int RenderScene(GfxDevice& device, int materialIndex)
    {
        Matrix4x4f view, projection;
        view.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
        projection.SetOrtho(-kHalfWidth, kHalfWidth, -kHalfHeight, kHalfHeight, 0.1f, 100.0f);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        CameraViewData camera;
        camera.viewMatrix = camera.worldToCamera = view;
        camera.orthographic = true;
        camera.farPlaneWidth = 2.0f * kHalfWidth;
        camera.farClip = 100.0f;
        std::vector<BaseRenderer*> visible(m_Renderers.begin(), m_Renderers.end());
        GetGlobalCallbacks().rendererTypeCallbacks[kRendererParticleSystem].Invoke(visible.data(), int(visible.size()), &camera);
        SyncParticleGeometryJobs();
        RenderNodeQueue queue;
        queue.ReserveNodes(int(m_Renderers.size()));
        const RenderNodePrepareCallbacks& callbacks = GetRenderNodePrepareCallbacks(kRendererParticleSystem);
        const int channels = m_Material->SetPassWithShader(0, GetGlobalShaderContext(), 0);
        EXPECT_GE(channels, 0);
        int drawn = 0;
        for (ParticleSystemRenderer* renderer : m_Renderers)
        {
            const int index = queue.GetSize();
            if (!callbacks.prepare(*renderer, queue.GetNodes(), index, 0.0f, queue.GetAllocator(), callbacks.userWord0, callbacks.userWord1))
            {
                ADD_FAILURE() << renderer->GetGameObject().GetName() << " made no node";
                continue;
            }
            queue.SetSize(index + 1);
            reinterpret_cast<void (*)(const RenderNode*, int, uint32_t, int)>(queue.GetNodes()[index].singleDrawCallback)(queue.GetNodes(), index,
                uint32_t(std::max(channels, 0)), materialIndex);
            ++drawn;
        }
        queue.Clear(false);
        return drawn;
    }
    // The frame on the back buffer after draw(device), read back.
    template<class Draw>
    RGBAImage RenderFrame(Draw draw)
    {
        GfxDeviceGLES& device = *m_Mesa->device;
        device.BeginFrame();
        RenderTexture::SetBackBufferActive();
        device.SetViewport(GfxDisplayRect{0, 0, kWidth, kHeight});
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        draw(device);
        std::vector<uint8_t> rows(size_t(kWidth) * size_t(kHeight) * 4);
        EXPECT_TRUE(device.ReadbackImage(0, 0, kWidth, kHeight, rows.data()));
        device.EndFrame();
        return RGBAImage::FromBottomUpRows(kWidth, kHeight, rows.data());
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    std::unique_ptr<MesaDevice> m_Mesa;
    bool m_HadRegistry = false;
    std::vector<ParticleSystemRenderer*> m_Renderers;
};
