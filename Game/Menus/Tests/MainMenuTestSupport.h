#pragma once
// The title menu's fixture: the menu screen of the "Title" object with its own audio source, its
// four skins of 17 custom styles (class 1's returned), its icons and shadow texture, and a layout
// that centres an 800 x 400 panel at (112, 184) with the play button, the first run's play button,
// entries 2 to 4 with their centred icons, and the quit button in the lower left corner.
#include "Game/Menus/MainMenuScreens/MainMenuScreen.h"
#include "Game/Menus/Tests/MenuScreenTestSupport.h"

namespace MenuScreenTestSupport
{
class MainMenuTest : public MenuScreenTest
{
protected:
    void SetUp() override
    {
        MenuScreenTest::SetUp();
        ZelkoEngine::GameObject* title = Make("Title");
        m_OwnSource = title->AddComponent<ZelkoEngine::AudioSource>();
        m_Screen = title->AddComponent<MainMenuScreen>();
        m_Skin = NewSkin(17);
        m_Screen->skin0 = m_Screen->skin2 = m_Screen->skin3 = NewSkin(17);
        m_Screen->skin1 = m_Skin; // 1024 pixels wide: device class 1
        m_Screen->clickClip = NewClip();
        for (ZelkoEngine::Texture** icon : {&m_Screen->playIcon, &m_Screen->entry2Icon, &m_Screen->entry3Icon, &m_Screen->entry4Icon,
                                            &m_Screen->quitIcon, &m_Screen->shadowTexture})
            *icon = NewTexture();
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(MainMenuScreen::kSlotCount);
        layout->At<GuiRectSpec*>(MainMenuScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        layout->At<GuiRectSpec*>(MainMenuScreen::kPanel) = Spec(800, 400, 0, 0, 1, 1, 1, 1); // (112, 184)
        layout->At<GuiRectSpec*>(MainMenuScreen::kPlay) = Spec(100, 100, 0, 0, 0, 0, 0, 0, 20, 20);
        layout->At<GuiRectSpec*>(MainMenuScreen::kFirstRunPlay) = Spec(100, 100, 0, 0, 0, 0, 0, 0, 20, 200);
        for (int32_t entry = 0; entry < 3; ++entry)
            layout->At<GuiRectSpec*>(MainMenuScreen::kEntry2 + 2 * entry) = Spec(100, 100, 0, 0, 0, 0, 0, 0, 170.0f + 150.0f * entry, 20);
        for (int32_t icon : {MainMenuScreen::kPlayIcon, MainMenuScreen::kEntry2Icon, MainMenuScreen::kEntry3Icon,
                             MainMenuScreen::kEntry4Icon})
            layout->At<GuiRectSpec*>(icon) = Spec(50, 50, 0, 0, 1, 1, 1, 1);
        layout->At<GuiRectSpec*>(MainMenuScreen::kQuit) = Spec(80, 80, 0, 0, 0, 2, 0, 2, 10, -10); // (10, 678)
        layout->At<GuiRectSpec*>(MainMenuScreen::kQuitIcon) = Spec(40, 40, 0, 0, 1, 1, 1, 1);
        m_Screen->layout0 = m_Screen->layout1 = m_Screen->layout2 = m_Screen->layout3 = layout;
    }

    // Button i of the panel in screen pixels: 0 play, 1-3 entries 2-4.
    static Rectf PanelButton(int index, bool firstRun = false)
    {
        return index == 0 ? Rectf(112 + 20, 184 + (firstRun ? 200 : 20), 100, 100) : Rectf(112 + 170 + 150 * (index - 1), 184 + 20, 100, 100);
    }

    // The rect moved right and down by the offset, as the shadow under a button is.
    static Rectf Moved(const Rectf& rect, float offset) { return Rectf(rect.x + offset, rect.y + offset, rect.width, rect.height); }

    ZelkoEngine::AudioSource* m_OwnSource = nullptr;
    MainMenuScreen* m_Screen = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
    const Rectf kQuit = Rectf(10, 678, 80, 80);
    const Rectf kCorner = Rectf(300, 668, 120, 100);
};
}
