// The profile set-up screen: the first run's delay, the theme slider over the unlocked themes'
// swatches in ascending id, the theme shown on the preview outfits, the screen without unlocked themes, the sound switch, the language
// switch and OK's targets.
#include <algorithm>
#include "Game/Gameplay/Actors/ActorOutfit.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntry.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Menus/ProfileSetup/ActorOutfitList.h"
#include "Game/Menus/ProfileSetup/ProfileSetupScreen.h"
#include "Game/Menus/Tests/MenuScreenTestSupport.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/SessionState.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Runtime/Graphics/Renderer.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/TextureApi.h"

using namespace MenuScreenTestSupport;

namespace
{
// The engine side of script-made textures is not built yet: doubles make each one a plain 4 x 4
// texture the device draws and keep the pixels written to it.
struct SwatchTextures
{
    // The native textures in order of creation, kept so that TearDown can destroy them.
    std::vector<::Object*> made;
    std::map<ManagedObject*, ZelkoEngine::Color> colour; // the last pixel written
    // Number of apply calls per script texture.
    std::map<ManagedObject*, int> applied;
};
// The doubles are plain functions without access to the fixture, so what they record lives at file
// scope. SetUp and TearDown both replace it with an empty value to keep one test's swatches out of
// the next.
SwatchTextures s_Swatches;

// Refuses any size other than 4 x 4, so a swatch of another size would fail to be created and the
// tests would notice. The unnamed arguments are ignored.
bool CreateSwatch(ManagedObject* self, int32_t width, int32_t height, int32_t, int32_t, void*)
{
    if (width != 4 || height != 4)
        return false;
    Texture2D* native = CreateObject<Texture2D>();
    if (!native->ValidateAndAllocate(4, 4, kTexFormatRGBA32, 0, 1, 1))
        return false;
    // Ties the script object to the native texture; without this link a style's background could
    // not lead to a texture the device draws. The texture is recorded after its storage is
    // allocated.
    ConnectScriptingWrapperToObject(self, native);
    s_Swatches.made.push_back(native);
    return true;
}
// Answers true for any texture, so a readability check ahead of a pixel write passes.
bool SwatchReadable(ManagedObject*) { return true; }
// A texture met for the first time starts at 0 in the map, so its first apply gives 1.
void ApplySwatch(ManagedObject* self, int32_t, int32_t) { ++s_Swatches.applied[self]; }
// The integer arguments are ignored and a later write replaces an earlier one, which leaves one
// colour per texture.
void SetSwatchPixel(ManagedObject* self, int32_t, int32_t, int32_t, const ZelkoEngine::Color* color) { s_Swatches.colour[self] = *color; }

// The cast drops the function's type, so the compiler can't check a double against the call it
// replaces. Its parameters must match what the caller of that name passes.
template<class F> void Double(const char* name, F function) { AddManagedInternalCall(name, reinterpret_cast<const void*>(function), 0); }

}

// SetUp prepares the catalogue, the flags, the settings and the screen but runs no frame. The
// tests can therefore still change flags, materials or text tables before their first Frame(), in
// which the screen starts and reads them. Those that don't want the first run's delay set
// once-flag 0 before that frame.
class ProfileSetupTest : public MenuScreenTest
{
protected:
    void SetUp() override
    {
        MenuScreenTest::SetUp();
        s_Swatches = SwatchTextures();
        // The doubles have to be registered before the first frame of a test, since the screen
        // makes its swatch textures through these calls.
        Double("ZelkoEngine.Texture2D::Internal_CreateImpl", &CreateSwatch);
        Double("ZelkoEngine.Texture2D::IsReadable", &SwatchReadable);
        Double("ZelkoEngine.Texture2D::ApplyImpl", &ApplySwatch);
        Double("ZelkoEngine.Texture2D::SetPixelImpl_Injected", &SetSwatchPixel);
        Make(GameNames::SessionStateObjectName)->AddComponent<SessionState>();
        // Catalogue positions 0-3 hold ids 8, 3, 5 and 1; the flags of positions 0-2 are set.
        ThemeCatalog* catalog = m_Catalog = Make(GameNames::ThemeListObjectName)->AddComponent<ThemeCatalog>();
        catalog->entries = static_cast<ThemeEntryList*>(AllocateManagedObject(&ThemeEntryList::s_ManagedClass));
        // The ids are out of order on purpose: the unlocked ones lie as 8, 3, 5 in the catalogue
        // and must appear as 3, 5, 8 on the screen.
        for (int32_t id : {8, 3, 5, 1})
        {
            auto* entry = static_cast<ThemeEntry*>(AllocateManagedObject(&ThemeEntry::s_ManagedClass));
            entry->Id = id;
            // The red part encodes the id, for example 0.3 for id 3, so a swatch's colour tells
            // which theme it stands for.
            entry->Tint = ZelkoEngine::Color{float(id) / 10.0f, 0.0f, 0.0f, 1.0f};
            ManagedListAdd(catalog->entries, entry);
        }
        ManagedArrayOf<bool>* flags = m_Progress->GetNamedFlags()->Flags;
        for (int32_t i = 0; i < flags->length; ++i)
            flags->At<bool>(i) = i < 3;
        // ThemeIndex holds a theme id despite its name: 5 is the entry at catalogue position 2.
        m_Progress->GetSettings()->ThemeIndex = 5;

        m_Screen = Make("Profile")->AddComponent<ProfileSetupScreen>();
        m_Skin = NewSkin(16);
        // One skin serves all four device classes, so style lookups through m_Skin hold whichever
        // class the screen picks. The highest custom style looked up here is 15, hence 16 of them.
        m_Screen->skin0 = m_Screen->skin1 = m_Screen->skin2 = m_Screen->skin3 = m_Skin;
        // Separate textures let a test tell by texture id which icon was drawn.
        for (ZelkoEngine::Texture** icon : {&m_Screen->soundOnIcon, &m_Screen->soundOffIcon, &m_Screen->okIcon, &m_Screen->option0Icon,
                                            &m_Screen->option1Icon})
            *icon = NewTexture();
        ManagedArrayOf<GuiRectSpec*>* layout = NewLayout(ProfileSetupScreen::kSlotCount);
        // Gives all slots a plain descriptor first, so none is left null; the lines below replace
        // those whose place matters to a test.
        for (int32_t slot = 0; slot < ProfileSetupScreen::kSlotCount; ++slot)
            layout->At<GuiRectSpec*>(slot) = Spec(100, 40, 0, 0, 0, 0, 0, 0);
        layout->At<GuiRectSpec*>(ProfileSetupScreen::kScreen) = Spec(1, 1, 1, 1, 0, 0, 0, 0);
        // The groups are stacked 110 pixels apart. The division is between integers, so a group's
        // slot number gives its row: the theme group is row 2 at y = 220 and the sound group row 3
        // at y = 330.
        for (int32_t group : {ProfileSetupScreen::kNameGroup, ProfileSetupScreen::kOptionGroup, ProfileSetupScreen::kThemeGroup,
                              ProfileSetupScreen::kSoundGroup, ProfileSetupScreen::kLanguageGroup})
            layout->At<GuiRectSpec*>(group) = Spec(400, 100, 0, 0, 0, 0, 0, 0, 0, 110.0f * (group / 4));
        // Offset 200 within the sound group, so on the screen the button lies at (200, 330).
        layout->At<GuiRectSpec*>(ProfileSetupScreen::kSoundButton) = Spec(60, 60, 0, 0, 0, 0, 0, 0, 200, 0);
        layout->At<GuiRectSpec*>(ProfileSetupScreen::kOkButton) = Spec(80, 80, 0, 0, 2, 2, 2, 2); // (944, 688)
        for (int32_t icon : {ProfileSetupScreen::kOkIcon, ProfileSetupScreen::kSoundIcon})
            layout->At<GuiRectSpec*>(icon) = Spec(40, 40, 0, 0, 0, 0, 0, 0);
        m_Screen->layout0 = m_Screen->layout1 = m_Screen->layout2 = m_Screen->layout3 = layout;
        // The theme caption and the swatch strip are the scene's own descriptors in use.
        m_Screen->inUse->At<GuiRectSpec*>(ProfileSetupScreen::kThemeCaption) = Spec(100, 20, 0, 0, 0, 0, 0, 0);
        // 300 pixels wide, so three unlocked themes get 100 pixels each. With the group at y = 220
        // the strip is drawn at y = 270.
        m_Screen->inUse->At<GuiRectSpec*>(ProfileSetupScreen::kSwatchStrip) = Spec(300, 30, 0, 0, 0, 0, 0, 0, 0, 50);
    }

    // The swatch textures go after the base class has taken down its part, and the record is then
    // emptied so that no pointer to a destroyed texture stays behind.
    void TearDown() override
    {
        MenuScreenTest::TearDown();
        for (::Object* object : s_Swatches.made)
            DestroyObjectImmediately(object);
        s_Swatches = SwatchTextures();
    }

    // Where the swatch was drawn: its style's background is its own texture.
    std::vector<Rectf> SwatchRects(const std::vector<Drawn>& drawn, int32_t swatch)
    {
        // The index follows swatchStyles, which runs from left to right along the strip, and not
        // the catalogue.
        auto* style = static_cast<::GUIStyle*>(ManagedListGet(m_Screen->swatchStyles, swatch)->m_NativeStyle);
        // The native style stores its background as an object id, which has to be resolved to a
        // pointer; the result can be null, so it is tested before the cast.
        const ::Object* background = ::Object::IDToPointer(style->GetStyleState(0)->m_Background);
        const bool isTexture = background != nullptr && background->Is<::Texture>();
        return TextureRects(drawn, isTexture ? static_cast<const ::Texture*>(background)->GetTextureID() : 0);
    }

    // An outfit figure: a body with five material slots and a trim child with one.
    ActorOutfit* NewOutfit(const char* name, bool secondLayout)
    {
        ZelkoEngine::GameObject* root = Make(name);
        ZelkoEngine::GameObject* body = Make("Body");
        ZelkoEngine::GameObject* trim = Make("Trim");
        // The names and nesting form the paths "Body" and "Body/Trim" that SlotOf() looks up, so
        // they must change together.
        body->get_transform()->SetParent(root->get_transform());
        trim->get_transform()->SetParent(body->get_transform());
        // The slots must exist before a theme is applied; the tests look at body slots up to index
        // 4.
        NativeRenderer(body->AddComponent<ZelkoEngine::MeshRenderer>())->SetMaterialCount(5);
        NativeRenderer(trim->AddComponent<ZelkoEngine::MeshRenderer>())->SetMaterialCount(1);
        ActorOutfit* outfit = root->AddComponent<ActorOutfit>();
        outfit->useSecondLayout = secondLayout;
        return outfit;
    }

    // The cast is unchecked, so pass nothing but a renderer component that has its native object.
    static ::Renderer* NativeRenderer(ZelkoEngine::Component* renderer)
    {
        return static_cast<::Renderer*>(renderer->GetNativePointer());
    }

    // Materials are compared as native objects because that is what a renderer's slot returns. The
    // argument must not be null.
    static ::Material* Native(ZelkoEngine::Material* material) { return static_cast<::Material*>(material->GetNativePointer()); }

    // The path is relative to the outfit's root, with a slash for each step down. It must exist
    // and lead to an object with a renderer, as neither is checked.
    static ::Material* SlotOf(ActorOutfit* outfit, const char* path, int slot)
    {
        ZelkoEngine::Transform* holder = outfit->get_transform()->Find(Text(path));
        return NativeRenderer(holder->get_gameObject()->GetComponent<ZelkoEngine::Renderer>())->GetMaterial(slot);
    }

    // Looks up by id and not by position: id 3, for instance, is at position 1. Gives null for an
    // id the catalogue lacks.
    ThemeEntry* EntryWithId(int32_t id)
    {
        for (int32_t i = 0; i < m_Catalog->entries->m_Size; ++i)
            if (ManagedListGet(m_Catalog->entries, i)->Id == id)
                return ManagedListGet(m_Catalog->entries, i);
        return nullptr;
    }

    ThemeCatalog* m_Catalog = nullptr;
    ProfileSetupScreen* m_Screen = nullptr;
    ZelkoEngine::GUISkin* m_Skin = nullptr;
    // The 1024 x 768 screen less the button's 80 x 80, by its end anchor and end pivot: 1024 - 80
    // = 944 and 768 - 80 = 688.
    const Rectf kOk = Rectf(944, 688, 80, 80);
};

// Once-flag 0 is unset at the start, which makes this a first run; the second half sets it and
// calls Start() again.
TEST_F(ProfileSetupTest, TheFirstRunShowsTheScreenAfterSevenSecondsAndLaterRunsAtOnce)
{
    Frame(2);
    EXPECT_EQ(m_Screen->startDelay, 7.0f);
    EXPECT_TRUE(Repaint().empty());
    m_Time.RunScriptFrames(26, 0.25);
    EXPECT_TRUE(Repaint().empty()) << "6.5 s";
    // Three more frames bring the time to 7.25 s, past the 7 s delay.
    m_Time.RunScriptFrames(3, 0.25);
    EXPECT_FALSE(Repaint().empty());

    m_OnceFlags->Set(0);
    // Cleared by hand, so that the true checked below can come from the second Start() alone.
    m_Screen->shown = false;
    m_Screen->Start();
    EXPECT_EQ(m_Screen->startDelay, 0.0f);
    EXPECT_TRUE(m_Screen->shown);
}

TEST_F(ProfileSetupTest, TheSliderStartsInTheMiddleOfTheSavedThemesBandOverSwatchesInAscendingIdAndPicksTheThemeUnderIt)
{
    // With the flag set the screen shows at once, and no test time has to be spent on the delay.
    m_OnceFlags->Set(0);
    Frame(2);
    ASSERT_EQ(m_Screen->unlockedThemes->m_Size, 3);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 3; ++i)
        ids.push_back(ManagedListGet(m_Screen->unlockedThemes, i)->Id);
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 5, 8})) << "positions 0-2 by their flags, sorted by id; id 1's flag is not set";
    // The slider runs up to 0.99, which gives three bands of 0.33. The middle of the second is 1.5
    // * 0.33 = 0.495, and floor(0.495 * 3) = floor(1.485) = 1 leads back to id 5 at index 1.
    EXPECT_FLOAT_EQ(m_Screen->themeSlider, 0.495f) << "the second of three";

    const std::vector<Drawn> drawn = Repaint();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(SwatchRects(drawn, i), (std::vector<Rectf>{{100.0f * i, 220 + 50, 100, 30}})) << i << ": the strip at (0, 50) in the theme group";
    // The map is keyed by texture, so its size is the number of different textures written to.
    ASSERT_EQ(s_Swatches.colour.size(), 3u) << "one 4 x 4 texture per swatch";
    std::vector<float> reds;
    for (const auto& [texture, colour] : s_Swatches.colour)
    {
        reds.push_back(colour.r);
        EXPECT_EQ(s_Swatches.applied[texture], 1);
    }
    // The map is ordered by address, which says nothing about the themes, so the values are sorted
    // before the comparison.
    std::sort(reds.begin(), reds.end());
    EXPECT_EQ(reds, (std::vector<float>{0.3f, 0.5f, 0.8f})) << "the tints of ids 3, 5 and 8";
    // Placing the slider and drawing must leave the saved theme as it was.
    EXPECT_EQ(m_Progress->GetSettings()->ThemeIndex, 5);

    // Writes the slider's value directly, as a drag would leave it; the next GUI event turns it
    // into a theme. The upper end 0.99 stays below 1, so the index can't reach 3, one past the
    // last theme.
    m_Screen->themeSlider = 0.99f;
    Repaint();
    EXPECT_EQ(m_Screen->chosenThemeId, 8) << "floor(2.97)";
    EXPECT_EQ(m_Progress->GetSettings()->ThemeIndex, 8);
    // floor(0) = 0, the first swatch, which is id 3.
    m_Screen->themeSlider = 0.0f;
    Repaint();
    EXPECT_EQ(m_Progress->GetSettings()->ThemeIndex, 3);
}

// Follows the theme from the slider to the renderers' material slots, for one outfit of either
// layout.
TEST_F(ProfileSetupTest, TheThemeUnderTheSliderDressesEveryPreviewOutfitInItsLayout)
{
    for (int32_t i = 0; i < m_Catalog->entries->m_Size; ++i)
    {
        ThemeEntry* entry = ManagedListGet(m_Catalog->entries, i);
        // A new material for each field of each theme, so a match on the pointer proves both the
        // right theme and the right field. They are in place before the first frame, where the
        // saved theme is already applied.
        for (ZelkoEngine::Material** material : {&entry->Material1, &entry->Material2, &entry->Material3, &entry->VariantMaterial1})
            *material = NewMaterial();
    }
    ActorOutfit* first = NewOutfit("OutfitA", false);
    ActorOutfit* second = NewOutfit("OutfitB", true);
    m_Screen->previewOutfits = static_cast<ActorOutfitList*>(AllocateManagedObject(&ActorOutfitList::s_ManagedClass));
    ManagedListAdd(m_Screen->previewOutfits, first);
    ManagedListAdd(m_Screen->previewOutfits, second);

    // The layouts differ in where the fields go: body slot 4 holds Material1 in the first layout
    // but Material3 in the second. The trim's single slot takes VariantMaterial1 in both.
    auto expectDressedIn = [&](int32_t id)
    {
        ThemeEntry* theme = EntryWithId(id);
        EXPECT_EQ(SlotOf(first, "Body", 4), Native(theme->Material1)) << id;
        EXPECT_EQ(SlotOf(first, "Body", 1), Native(theme->Material3)) << id;
        EXPECT_EQ(SlotOf(first, "Body/Trim", 0), Native(theme->VariantMaterial1)) << id;
        EXPECT_EQ(SlotOf(second, "Body", 0), Native(theme->Material2)) << id << ": the second layout";
        EXPECT_EQ(SlotOf(second, "Body", 4), Native(theme->Material3)) << id;
        EXPECT_EQ(SlotOf(second, "Body/Trim", 0), Native(theme->VariantMaterial1)) << id;
    };
    m_OnceFlags->Set(0);
    Frame(2);
    expectDressedIn(5); // the saved theme, shown when the slider is placed on it
    m_Screen->themeSlider = 0.99f;
    Repaint();
    expectDressedIn(8);
    EXPECT_EQ(m_Screen->appliedThemeId, 8);
}

TEST_F(ProfileSetupTest, WithoutUnlockedThemesTheThemeSectionHasNoSwatchAndTheRestStillWorks)
{
    ManagedArrayOf<bool>* flags = m_Progress->GetNamedFlags()->Flags;
    // Cleared before the first frame, because the list of unlocked themes and its swatches are
    // built from the flags when the screen starts.
    for (int32_t i = 0; i < flags->length; ++i)
        flags->At<bool>(i) = false;
    m_OnceFlags->Set(0);
    // Opened before the first frame so that an exception raised while the screen starts would be
    // counted too.
    LogCapture log;
    Frame(2);
    const std::vector<Drawn> drawn = Repaint();
    EXPECT_EQ(m_Screen->swatchStyles->m_Size, 0);
    EXPECT_EQ(CountLines(log, "Exception"), 0u);
    EXPECT_EQ(m_Progress->GetSettings()->ThemeIndex, 5) << "the settings keep their theme";
    EXPECT_TRUE(DrewTextureAt(drawn, IdOf(m_Screen->okIcon), Rectf{944, 688, 40, 40})) << "OK drawn after the theme section";

    Click(kOk);
    m_Time.RunScriptFrames(4, 0.1);
    // The scene can't be loaded in the test, so the log line of the failed load shows which target
    // was asked for. With once-flag 0 set that is Entry0.
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry0)), 1u);
}

TEST_F(ProfileSetupTest, TheSoundButtonFlipsTheFlagAndTheListenerAndOkSavesAndLeavesForEntry11OnTheFirstRun)
{
    Frame(2);
    // 29 * 0.25 = 7.25 s, enough to get past the first run's delay, as once-flag 0 is left unset
    // here.
    m_Time.RunScriptFrames(29, 0.25);
    SettingsRecord* settings = m_Progress->GetSettings();
    // Remembered so that the test checks a change and doesn't depend on the setting's initial
    // value.
    const bool soundWas = settings->SoundOn;
    Click(Rectf(200, 330, 60, 60)); // the sound group lies at (0, 330)
    EXPECT_NE(settings->SoundOn, soundWas);
    EXPECT_EQ(OneShotsOf(m_Sound->clickClip), 1u);
    EXPECT_TRUE(DrewTextureAt(Repaint(), IdOf(settings->SoundOn ? m_Screen->soundOnIcon : m_Screen->soundOffIcon), Rectf{200, 330, 40, 40}));

    // A recognisable text put in the settings after the screen has started; finding it in the
    // stored record shows that OK wrote the current settings.
    settings->PopupText = Text("Ada");
    LogCapture log;
    Click(kOk);
    // Checked before any further frame runs, so the save belongs to the click itself and not to
    // the wait before the scene load.
    EXPECT_NE(Stored(GameNames::SaveKey::Settings).find("Ada"), std::string::npos) << "saved by OK";
    m_Time.RunScriptFrames(4, 0.1);
    // The same button leads to Entry11 here and to Entry0 once flag 0 is set.
    EXPECT_EQ(CountLines(log, LoadFailureOf(GameNames::SceneNames::Entry11)), 1u);
}

TEST_F(ProfileSetupTest, ChoosingTheSecondLanguageSwitchesTheTextsAndTheCaptionsChangeInTheNextEvent)
{
    // The second language's table is the first one with its texts changed, so both have the same
    // entries and a caption differs by its first word alone.
    std::string second = TableXml();
    // The search resumes at the place just replaced. That ends, because ">Zweit " doesn't contain
    // ">Text ".
    for (size_t at = second.find(">Text "); at != std::string::npos; at = second.find(">Text ", at))
        second.replace(at, 6, ">Zweit ");
    m_Texts->tableAsset1 = TextAssetOf(second);
    m_OnceFlags->Set(0);
    Frame(2);
    // Each call sends a new repaint, so calling it after the click shows the texts of the
    // following event.
    auto textsDrawn = [&] {
        std::vector<std::string> texts;
        for (const Drawn& d : Repaint())
            if (!d.text.empty())
                texts.push_back(d.text);
        return texts;
    };
    const std::vector<std::string> first = textsDrawn();
    EXPECT_NE(std::find(first.begin(), first.end(), "Text 7"), first.end()) << "the name caption";
    // The grid's second cell shows entry 16.
    Rectf cell{};
    // The cell is found by style and text, so the test doesn't depend on how the grid divides its
    // width. If nothing matches, the rectangle keeps width 0 and the assertion below stops the
    // test before the click.
    for (const Drawn& d : Repaint())
        if (d.kind == Drawn::kStyle && d.style == Custom(m_Skin, 15) && d.text == "Text 16")
            cell = d.rect;
    ASSERT_GT(cell.width, 0.0f) << "the second language's cell";
    Click(cell);
    EXPECT_EQ(m_Progress->GetSettings()->Language, 1);
    EXPECT_EQ(m_Screen->chosenLanguage, 1);
    const std::vector<std::string> after = textsDrawn();
    for (const char* caption : {"Zweit 7", "Zweit 10", "Zweit 11", "Zweit 14", "Zweit 15", "Zweit 16"})
        EXPECT_NE(std::find(after.begin(), after.end(), caption), after.end()) << caption;
    EXPECT_EQ(std::find(after.begin(), after.end(), "Text 7"), after.end());
    // The choice is in the live settings by now, while the stored record must not have it yet.
    EXPECT_EQ(Stored(GameNames::SaveKey::Settings).find("\"language\":1"), std::string::npos) << "saved only by OK";
}
