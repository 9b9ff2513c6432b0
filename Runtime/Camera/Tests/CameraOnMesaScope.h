#pragma once
// What a camera rendered on the Mesa device needs around it, for the tests that render one: the
// render texture registry, a screen of the given square size, and graphics and quality settings
// of their own. Each piece the test run had before is kept and only resized; going, it puts back
// the screen's size and removes what it made, in the reverse order. Main thread.
#include <gtest/gtest.h>
#include <memory>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/Tests/Support/ManagerScope.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"

class CameraOnMesaScope
{
public:
    explicit CameraOnMesaScope(int side)
    {
        m_HadRegistry = IsRenderTextureRegistryCreated();
        CreateRenderTextureRegistry();
        m_HadScreen = GetScreenManagerPtr() != nullptr;
        if (!m_HadScreen)
            CreateScreenManager();
        m_ScreenWidth = ScreenManager::Instance().GetWidth();
        m_ScreenHeight = ScreenManager::Instance().GetHeight();
        ScreenManager::Instance().SetRenderingSize(side, side);
        m_Graphics = std::make_unique<ManagerScope<GraphicsSettings>>(kGraphicsSettingsSlot);
        m_Quality = std::make_unique<ManagerScope<QualitySettings>>(kQualitySettingsSlot);
    }
    ~CameraOnMesaScope()
    {
        m_Quality.reset();
        m_Graphics.reset();
        ScreenManager::Instance().SetRenderingSize(m_ScreenWidth, m_ScreenHeight);
        if (!m_HadScreen)
            DestroyScreenManager();
        if (!m_HadRegistry)
            DestroyRenderTextureRegistry();
    }
    CameraOnMesaScope(const CameraOnMesaScope&) = delete;
    CameraOnMesaScope& operator=(const CameraOnMesaScope&) = delete;

private:
    std::unique_ptr<ManagerScope<GraphicsSettings>> m_Graphics;
    std::unique_ptr<ManagerScope<QualitySettings>> m_Quality;
    bool m_HadRegistry = false;
    bool m_HadScreen = false;
    int m_ScreenWidth = 0, m_ScreenHeight = 0;
};

// A created render texture of side pixels square in the formats, without anti-aliasing or mips
// (a test failure when it is not created); the caller destroys it.
inline RenderTexture* CreateSquareRenderTexture(int side, int colorFormat, int depthFormat)
{
    RenderTexture* texture = CreateObject<RenderTexture>();
    RenderTextureDescriptor desc;
    desc.width = desc.height = side;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    desc.flags = 0;
    texture->SetRenderTextureDesc(desc);
    EXPECT_TRUE(texture->Create());
    return texture;
}
