#pragma once
// The fixture of the screen tests: the game-service fixture with the scene's service objects
// (registry, sound effects with a recording audio source, progress, once flags, menu state,
// texts, the loading overlay with its frame animator), a 1024 x 768 screen, GUI skins with
// plain custom styles, square textures, layout descriptors, and GUI passes driven by scripted
// events. What the screens drew is read back from the recording device: which style (told apart
// by a background texture of its own) or texture was drawn at which rect, in whole pixels of the
// screen with the groups' origins included. A fixture over it may draw on a real device instead
// (SetUpDrawing), its textures then painted in colours of their own.
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include "Game/Gameplay/Match/GoalTrigger.h"
#include "Game/Gameplay/Match/LightList.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Match/ParticlePlayer.h"
#include "Game/Gameplay/Match/ScoreKeeper.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Gameplay/Themes/WorldThemeItem.h"
#include "Game/Gameplay/Themes/WorldThemeItemList.h"
#include "Game/Gameplay/Themes/WorldThemeTable.h"
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Menus/HintPopup/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Menus/HintPopup/HintPopupScreen.h"
#include "Game/Services/StringList.h"
#include "Game/Menus/LoadingOverlay/AnimationFrame.h"
#include "Game/Menus/LoadingOverlay/AnimationFrameList.h"
#include "Game/Menus/LoadingOverlay/FrameAnimator.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Game/Services/SceneRegistry.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/Tests/GUIDrawingScope.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/IMGUI/Tests/GUIScriptedEvents.h"
#include "Modules/IMGUI/Tests/IMGUITestDoubles.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Modules/IMGUI/GUIClip.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/TextAsset.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

// A failed comparison of rects prints them as numbers.
inline void PrintTo(const Rectf& rect, std::ostream* out)
{
    *out << "(" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ")";
}

namespace ScreenTestSupport
{
using namespace ServicesTestSupport;

struct Drawn
{
    enum Kind { kStyle, kTexture };
    int kind;
    const void* style; // the native style of a style draw
    std::string text;
    int32_t texture; // device texture ID of a texture draw
    Rectf rect;
};

class ScreenTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        ResetGUITestDoubles();
        GetGUIEventManager().Clear();
        SetUpDrawing();
        ResetGUIClipGlobals();
        ScreenManager& screen = ScreenManager::Instance();
        m_ScreenWidth = screen.GetWidth();
        m_ScreenHeight = screen.GetHeight();
        screen.SetRenderingSize(1024, 768);

        Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        ZelkoEngine::GameObject* sound = Make(GameNames::SoundObjectName);
        m_Source = sound->AddComponent<ZelkoEngine::AudioSource>();
        m_Sound = sound->AddComponent<SoundEffects>();
        m_Sound->clickClip = NewClip();
        m_Sound->popupClip = NewClip();
        m_Progress = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
        m_OnceFlags = Make(GameNames::OnceFlagsObjectName)->AddComponent<OnceFlags>();
        m_MenuState = Make(GameNames::MenuStateObjectName)->AddComponent<MenuState>();

        m_Texts = Make(GameNames::TextsObjectName)->AddComponent<LocalizedTexts>();
        m_Texts->tableAsset0 = TextAssetOf(TableXml());

        ZelkoEngine::GameObject* overlay = Make(GameNames::LoadingOverlayObjectName);
        m_Animator = overlay->AddComponent<FrameAnimator>();
        m_Animator->frames = NewFrames({0.1f, 0.1f});
        m_Overlay = overlay->AddComponent<LoadingOverlay>();
        m_Overlay->skin0 = m_Overlay->skin1 = m_Overlay->skin2 = m_Overlay->skin3 = NewSkin(12);
        m_Overlay->background = NewTexture();
        ManagedArrayOf<GuiRectSpec*>* overlayLayout = NewLayout(LoadingOverlay::kSlotCount);
        overlayLayout->At<GuiRectSpec*>(LoadingOverlay::kScreen) = Spec(1.0f, 1.0f, 1, 1, 0, 0, 0, 0);
        overlayLayout->At<GuiRectSpec*>(LoadingOverlay::kCaption) = Spec(400, 60, 0, 0, 1, 0, 1, 0, 0, 100);
        overlayLayout->At<GuiRectSpec*>(LoadingOverlay::kAnimation) = Spec(64, 64, 0, 0, 1, 1, 1, 1);
        m_Overlay->layout0 = m_Overlay->layout1 = m_Overlay->layout2 = m_Overlay->layout3 = overlayLayout;
    }

    void TearDown() override
    {
        ZelkoEngine::Time::set_timeScale(1.0f); // a test that paused a match
        GetGUIEventManager().Clear();
        if (GUIState* state = GetGUIStateForDisplay(0))
            state->m_GlobalState->m_HotControl = 0;
        ServicesTest::TearDown();
        ResetGUITestDoubles();
        for (::Object* object : m_Assets)
            DestroyObjectImmediately(object);
        ResetGUIClipGlobals(); // with the materials and clip texture it made
        for (Shader* shader : m_Shaders)
            DeleteObject(shader);
        m_Drawing.reset();
        ScreenManager::Instance().SetRenderingSize(m_ScreenWidth, m_ScreenHeight);
    }

    // The recording device the styles and textures draw through, with the GUI's shaders; the
    // blit and rounded-rectangle materials over one-pass shaders of their names. A fixture that
    // draws for real makes the drawing form of the scope over its own device and shaders instead.
    virtual void SetUpDrawing()
    {
        m_Drawing = std::make_unique<GUIDrawingScope>();
        for (const char* name : {"Hidden/Internal-GUITextureBlit", "Hidden/Internal-GUIRoundedRect"})
        {
            m_Shaders.push_back(CreateShaderWithPasses(name, 1));
        }
    }

    // ---- data
    static constexpr char kCaption[] = "Caption at 0";

    // A text table whose position 0 is the caption, the others "Text <position>", with keyed
    // hint texts that use the placeholder token and the shop's texts of item kind 2.
    static std::string TableXml()
    {
        static const char* const names[] = {
#define ZELKO_TEXT_FIELD(POSITION, NAME) #NAME,
#include "Game/Services/TextTableFields.inc"
#undef ZELKO_TEXT_FIELD
        };
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TextTable>\n";
        for (int i = 0; i < TextTable::kFieldCount; ++i)
            xml += std::string("<") + names[i] + ">" + (i == 0 ? std::string(kCaption) : "Text " + std::to_string(i)) + "</" +
                   names[i] + ">\n";
        const std::string token = GameNames::HintPlaceholderToken;
        xml += "<Keyed><HintTwo>First " + token + ", then " + token + ".</HintTwo><HintPlain>Tilt to roll.</HintPlain><Hint2>Ramp|Place a ramp.</Hint2></Keyed>\n";
        return xml + "</TextTable>\n";
    }

    ZelkoEngine::TextAsset* TextAssetOf(const std::string& text)
    {
        ::TextAsset* native = CreateObject<::TextAsset>();
        native->SetScript(core::string(text.c_str()));
        m_Assets.push_back(native);
        return static_cast<ZelkoEngine::TextAsset*>(GetOrCreateScriptingWrapper(native));
    }

    ZelkoEngine::AudioClip* NewClip() { return NewPlayableClip(); }

    // A square texture (drawn with any scale mode it fills a square rect exactly).
    ZelkoEngine::Texture* NewTexture()
    {
        Texture2D* texture = CreateObject<Texture2D>();
        EXPECT_TRUE(texture->ValidateAndAllocate(16, 16, kTexFormatRGBA32, 0, 1, 1));
        m_Drawing->Paint(*texture);
        m_Assets.push_back(texture);
        return static_cast<ZelkoEngine::Texture*>(GetOrCreateScriptingWrapper(texture));
    }

    ZelkoEngine::Material* NewMaterial()
    {
        ::Material* material = CreateObject<::Material>();
        m_Assets.push_back(material);
        return static_cast<ZelkoEngine::Material*>(GetOrCreateScriptingWrapper(material));
    }

    // The instance ID of an object; of a texture its device texture ID, as the draw records hold it.
    static int32_t IdOf(ZelkoEngine::Object* object)
    {
        const ::Object* native = static_cast<::Object*>(object->GetNativePointer());
        return native->Is<::Texture>() ? static_cast<const ::Texture*>(native)->GetTextureID() : native->GetInstanceID();
    }

    static ZelkoEngine::GUIStyle* NewStyle()
    {
        auto* style = static_cast<ZelkoEngine::GUIStyle*>(AllocateManagedObject(&ZelkoEngine::GUIStyle::s_ManagedClass));
        style->Ctor();
        return style;
    }

    // A skin with that many plain custom styles.
    ZelkoEngine::GUISkin* NewSkin(int32_t customStyles)
    {
        ZelkoEngine::GUISkin* skin = ZelkoEngine::ScriptableObject::CreateInstance<ZelkoEngine::GUISkin>();
        m_Assets.push_back(static_cast<::Object*>(skin->GetNativePointer()));
        auto* styles = static_cast<ManagedArrayOf<ZelkoEngine::GUIStyle*>*>(
            NewManagedArray(&ZelkoEngine::GUIStyle::s_ManagedClass, customStyles));
        for (int32_t i = 0; i < customStyles; ++i)
            styles->At<ZelkoEngine::GUIStyle*>(i) = MarkedStyle(NewStyle());
        skin->set_customStyles(styles);
        // The drawing scope's font: a skin in use makes its font the styles' default.
        skin->set_font(reinterpret_cast<ZelkoEngine::Font*>(GetOrCreateScriptingWrapper(static_cast<::Object*>(&m_Drawing->Font()))));
        MarkedStyle(skin->get_button());
        MarkedStyle(skin->get_box());
        MarkedStyle(skin->get_label());
        return skin;
    }

    // The style with a background texture of its own in every state, by which its draws are
    // told apart on the device.
    ZelkoEngine::GUIStyle* MarkedStyle(ZelkoEngine::GUIStyle* style)
    {
        Texture2D* mark = m_Drawing->MakeTexture(8, 8);
        for (int state = 0; state < 8; ++state)
            static_cast<::GUIStyle*>(style->m_NativeStyle)->GetStyleState(state)->m_Background = mark->GetInstanceID();
        m_StyleOfMark[mark->GetTextureID()] = style->m_NativeStyle;
        return style;
    }

    static const void* NativeStyle(ZelkoEngine::GUIStyle* style) { return style->m_NativeStyle; }

    static ManagedArrayOf<GuiRectSpec*>* NewLayout(int32_t slots)
    {
        return static_cast<ManagedArrayOf<GuiRectSpec*>*>(NewManagedArray(&GuiRectSpec::s_ManagedClass, slots));
    }

    static GuiAlignment* Alignment(int32_t horizontal, int32_t vertical)
    {
        auto* alignment = static_cast<GuiAlignment*>(AllocateManagedObject(&GuiAlignment::s_ManagedClass));
        alignment->horizontal = horizontal;
        alignment->vertical = vertical;
        return alignment;
    }

    // A descriptor without margins: size and modes, pivot and anchor codes, offset.
    static GuiRectSpec* Spec(float width, float height, int32_t widthMode, int32_t heightMode, int32_t pivotX, int32_t pivotY,
                             int32_t anchorX, int32_t anchorY, float offsetX = 0.0f, float offsetY = 0.0f)
    {
        auto* spec = static_cast<GuiRectSpec*>(AllocateManagedObject(&GuiRectSpec::s_ManagedClass));
        spec->width = width;
        spec->height = height;
        spec->widthMode = widthMode;
        spec->heightMode = heightMode;
        spec->margins = static_cast<GuiMargins*>(AllocateManagedObject(&GuiMargins::s_ManagedClass));
        spec->pivot = Alignment(pivotX, pivotY);
        spec->anchor = Alignment(anchorX, anchorY);
        spec->offsetX = offsetX;
        spec->offsetY = offsetY;
        return spec;
    }

    AnimationFrameList* NewFrames(std::vector<float> durations)
    {
        auto* frames = static_cast<AnimationFrameList*>(AllocateManagedObject(&AnimationFrameList::s_ManagedClass));
        for (float duration : durations)
        {
            auto* frame = static_cast<AnimationFrame*>(AllocateManagedObject(&AnimationFrame::s_ManagedClass));
            frame->texture = NewTexture();
            frame->duration = duration;
            ManagedListAdd(frames, frame);
        }
        return frames;
    }

    // The theme catalogue (ids 3, 5 and 8 with their own textures; the settings' theme 3, world
    // 1's theme 5), the theme assets and the hint popup screen (layouts for device class 1).
    void AddThemesAndHintScreen()
    {
        m_Progress->GetSettings()->ThemeIndex = 3;
        ThemeCatalog* catalog = Make(GameNames::ThemeListObjectName)->AddComponent<ThemeCatalog>();
        catalog->entries = static_cast<ThemeEntryList*>(AllocateManagedObject(&ThemeEntryList::s_ManagedClass));
        for (int32_t id : {3, 5, 8})
        {
            auto* entry = static_cast<ThemeEntry*>(AllocateManagedObject(&ThemeEntry::s_ManagedClass));
            entry->Id = id;
            entry->Texture1 = NewTexture();
            entry->Texture2 = NewTexture();
            ManagedListAdd(catalog->entries, entry);
        }
        m_ThemeEntries = catalog->entries;
        WorldThemeTable* worlds = Make(GameNames::ThemeSecondObjectName)->AddComponent<WorldThemeTable>();
        worlds->items = static_cast<WorldThemeItemList*>(AllocateManagedObject(&WorldThemeItemList::s_ManagedClass));
        auto* first = static_cast<WorldThemeItem*>(AllocateManagedObject(&WorldThemeItem::s_ManagedClass));
        first->ThemeId = 5;
        first->AlternativeThemeId = 8;
        ManagedListAdd(worlds->items, first);
        Make(GameNames::ThemeObjectName)->AddComponent<ThemeAssets>();

        m_HintScreen = Make(GameNames::HintScreenObjectName)->AddComponent<HintPopupScreen>();
        m_HintSkin = NewSkin(10);
        m_HintScreen->skin0 = m_HintScreen->skin2 = NewSkin(10);
        m_HintScreen->skin1 = m_HintSkin;
        m_HintScreen->defaultIcon = NewTexture();
        m_HintScreen->defaultFrame = NewTexture();
        m_HintScreen->screen1 = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        m_HintScreen->panel1 = Spec(600, 200, 0, 0, 1, 1, 1, 1);   // (212, 284)
        m_HintScreen->label1 = Spec(500, 100, 0, 0, 1, 1, 1, 1);   // (50, 50) inside the panel
        m_HintScreen->picture1 = Spec(128, 128, 0, 0, 1, 2, 1, 1); // (448, 256)
        m_HintScreen->screen0 = m_HintScreen->screen2 = m_HintScreen->screen3 = Spec(1, 1, 1, 1, 0, 0, 0, 0);
    }

    // The level's match object with its match controller and score keeper, whose own start and
    // updates do not run: the screens read and change their state as the match would.
    MatchController* AddMatch()
    {
        ZelkoEngine::GameObject* object = Make(GameNames::MatchObjectName);
        m_Match = object->AddComponent<MatchController>();
        m_Match->set_enabled(false);
        m_Match->sounds = m_Sound; // what its start would find: the settings reach the sounds
        m_Scores = object->AddComponent<ScoreKeeper>();
        m_Scores->set_enabled(false);
        return m_Match;
    }

    // ---- running
    // The click sounds and other one-shots played so far.
    size_t OneShotsOf(ZelkoEngine::AudioClip* clip) const { return OneShotsOf(clip, m_Source); }
    // The same on a screen's own audio source.
    static size_t OneShotsOf(ZelkoEngine::AudioClip* clip, ZelkoEngine::AudioSource* source)
    {
        size_t count = 0;
        for (int32_t played : LiveOneShotClips(source))
            count += played == IdOf(clip) ? 1 : 0;
        return count;
    }

    // One repaint of the display; what it drew on the device, in whole pixels of the screen: each
    // marked style's draw with the text drawn over it, and each texture drawn.
    std::vector<Drawn> Repaint()
    {
        m_Drawing->ClearRecords();
        GetGUIManager()->RepaintDisplay(0);
        std::vector<Drawn> drawn;
        for (GUIDrawRecord record : m_Drawing->Records())
        {
            // Whole pixels: the device's rect comes back through the matrices.
            record.pixelRect = Rectf(std::round(record.pixelRect.x), std::round(record.pixelRect.y), std::round(record.pixelRect.width),
                                     std::round(record.pixelRect.height));
            const auto style = m_StyleOfMark.find(record.textureID);
            if (record.isText)
            {
                if (!drawn.empty() && drawn.back().kind == Drawn::kStyle && drawn.back().text.empty())
                    drawn.back().text = record.text;
                else
                    drawn.push_back(Drawn{Drawn::kStyle, nullptr, record.text, 0, record.pixelRect});
            }
            else if (style != m_StyleOfMark.end())
                drawn.push_back(Drawn{Drawn::kStyle, style->second, "", 0, record.pixelRect});
            else
                drawn.push_back(Drawn{Drawn::kTexture, nullptr, "", record.textureID, record.pixelRect});
        }
        m_Drawing->ClearRecords();
        return drawn;
    }

    // A scripted MouseDown and MouseUp at the centre of the rect (screen pixels), sent as the
    // frame's GUI step sends them.
    static void Click(const Rectf& rect)
    {
        QueueGUIMouseEventAt(InputEvent::kMouseDown, rect);
        QueueGUIMouseEventAt(InputEvent::kMouseUp, rect);
        GetGUIManager()->SendQueuedEvents();
        GetGUIEventManager().Clear();
    }

    // A descriptor of a fixed size at an offset from its parent's top left corner.
    static GuiRectSpec* At(float x, float y, float width, float height) { return Spec(width, height, 0, 0, 0, 0, 0, 0, x, y); }

    // The rects at which that style was drawn, and the texts drawn over them.
    static std::vector<Rectf> RectsOfStyle(const std::vector<Drawn>& drawn, const void* style)
    {
        std::vector<Rectf> rects;
        for (const Drawn& d : drawn)
            if (d.kind == Drawn::kStyle && d.style == style)
                rects.push_back(d.rect);
        return rects;
    }

    static std::vector<std::string> TextsOfStyle(const std::vector<Drawn>& drawn, const void* style)
    {
        std::vector<std::string> texts;
        for (const Drawn& d : drawn)
            if (d.kind == Drawn::kStyle && d.style == style)
                texts.push_back(d.text);
        return texts;
    }

    static bool DrewText(const std::vector<Drawn>& drawn, const std::string& text)
    {
        for (const Drawn& d : drawn)
            if (d.text == text)
                return true;
        return false;
    }

    static const void* CustomStyle(ZelkoEngine::GUISkin* skin, int32_t index)
    {
        return NativeStyle(skin->get_customStyles()->At<ZelkoEngine::GUIStyle*>(index));
    }

    // Text n of the fixture's table, counted from 1 as the screens name them.
    static std::string TextNumber(int n) { return n == 1 ? std::string(kCaption) : "Text " + std::to_string(n - 1); }

    // The log lines that hold the text.
    static size_t CountLines(const LogCapture& log, const std::string& text)
    {
        size_t count = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            count += entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    // The line a load of a scene that the test build does not hold writes.
    static std::string LoadFailureOf(const std::string& scene)
    {
        // Appended in place: GCC 12 sees the moved temporaries of "a" + b + "c" overflow at -O2.
        std::string line = "Scene '";
        line.append(scene).append("' couldn't be loaded");
        return line;
    }

    static bool DrewTextureAt(const std::vector<Drawn>& drawn, int32_t texture, const Rectf& rect)
    {
        for (const Drawn& d : drawn)
            if (d.kind == Drawn::kTexture && d.texture == texture && d.rect == rect)
                return true;
        return false;
    }

    // Where that texture was drawn, in draw order.
    static std::vector<Rectf> TextureRects(const std::vector<Drawn>& drawn, int32_t texture)
    {
        std::vector<Rectf> rects;
        for (const Drawn& d : drawn)
            if (d.kind == Drawn::kTexture && d.texture == texture)
                rects.push_back(d.rect);
        return rects;
    }

    static size_t CountTexture(const std::vector<Drawn>& drawn, int32_t texture)
    {
        size_t count = 0;
        for (const Drawn& d : drawn)
            count += d.kind == Drawn::kTexture && d.texture == texture ? 1 : 0;
        return count;
    }

    // The rects of the draws of that style, in their order.
    static std::vector<Rectf> RectsOf(const std::vector<Drawn>& drawn, ZelkoEngine::GUIStyle* style)
    {
        std::vector<Rectf> rects;
        for (const Drawn& d : drawn)
            if (d.kind == Drawn::kStyle && d.style == NativeStyle(style))
                rects.push_back(d.rect);
        return rects;
    }

    // The texts drawn over the draws of that style, in their order.
    static std::vector<std::string> TextsOf(const std::vector<Drawn>& drawn, ZelkoEngine::GUIStyle* style)
    {
        std::vector<std::string> texts;
        for (const Drawn& d : drawn)
            if (d.kind == Drawn::kStyle && d.style == NativeStyle(style))
                texts.push_back(d.text);
        return texts;
    }

    static ZelkoEngine::GUIStyle* Custom(ZelkoEngine::GUISkin* skin, int32_t index)
    {
        return skin->get_customStyles()->At<ZelkoEngine::GUIStyle*>(index);
    }

    // Gives a screen with inline sets its four skins (the one of device class 1, the class of the
    // 1024-pixel screen, is returned) and the layout as the set of every class.
    template<class Screen>
    ZelkoEngine::GUISkin* GiveInlineSets(Screen* screen, ManagedArrayOf<GuiRectSpec*>* layout, int32_t customStyles)
    {
        ZelkoEngine::GUISkin* skin = NewSkin(customStyles);
        screen->skin0 = screen->skin2 = NewSkin(customStyles);
        screen->skin1 = skin;
        if constexpr (requires { screen->skin3; })
            screen->skin3 = screen->skin0;
        screen->layout0 = screen->layout1 = screen->layout2 = screen->layout3 = layout;
        return skin;
    }

    MatchController* m_Match = nullptr;
    ScoreKeeper* m_Scores = nullptr;
    ZelkoEngine::AudioSource* m_Source = nullptr;
    SoundEffects* m_Sound = nullptr;
    ProgressFacade* m_Progress = nullptr;
    OnceFlags* m_OnceFlags = nullptr;
    LocalizedTexts* m_Texts = nullptr;
    ThemeEntryList* m_ThemeEntries = nullptr;
    HintPopupScreen* m_HintScreen = nullptr;
    ZelkoEngine::GUISkin* m_HintSkin = nullptr;
    MenuState* m_MenuState = nullptr;
    FrameAnimator* m_Animator = nullptr;
    LoadingOverlay* m_Overlay = nullptr;
    std::vector<::Object*> m_Assets;
    std::vector<Shader*> m_Shaders;
    std::unique_ptr<GUIDrawingScope> m_Drawing;
    std::map<int32_t, const void*> m_StyleOfMark;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
};
}
