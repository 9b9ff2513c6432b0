/*
 * Runs the startup splash as a timed sequence of states and draws its current frame.
 * BeginSplashScreen reads the player settings, gets the engine sprite and sets up the first logo;
 * UpdateSplashScreen then moves on by at most one step per call, from logo to logo, to the
 * fade-out and to done. DrawSplashScreen updates first, then draws the background and, through
 * DrawLogos, the logos. All of them share s_Splash, which has no lock, so the calls belong on one
 * thread. DrawSplashScreenAfterRender either draws or, once the splash has finished, unloads the
 * engine's sprite and texture.
 */
#include "Runtime/Graphics/SplashScreen.h"
#include <algorithm>
#include <cmath>
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The sprite and its texture share this name; UnloadSplashResources unloads both by it.
const char* const kEngineLogoName = "ZelkoSplash-cube.png";
constexpr uint32_t kSplashMaterialHideFlags = 61;
// The floor for each logo's time, and the whole time when there is no logo to show.
constexpr double kMinimumLogoSeconds = 2.0;
constexpr double kFadeOutSeconds = 0.5;
// Spent once at each end of a logo's time, so a logo of 2.0 seconds is fully opaque for 2.0 - 2 *
// 0.8 = 0.4 seconds.
constexpr double kLogoFadeSeconds = 0.8;
constexpr float kStripHeight = 0.21f;

// The splash's whole state. Times are in seconds on SplashNow's clock.
struct SplashScreenStatics
{
    int state = kSplashNotStarted;
    // Begins anew with each logo and state, while splashStart stays at the beginning of the whole
    // splash.
    double stateStart = 0.0;
    double stateDuration = 0.0;
    double splashStart = 0.0;
    bool paused = false;
    // Has a meaning just while paused is set.
    double pauseStart = 0.0;
    float backgroundZoom = 0.0f;
    float logoZoom = 0.0f;
    // The sum of the logo times without the fade-out; it paces the background zoom and the engine
    // strip.
    float totalDuration = 0.0f;
    // Null before the sprite is found and again after UnloadSplashResources, which uses that to do
    // its work once.
    Sprite* engineSprite = nullptr;
    float engineAspect = 0.0f;
    // By instance ID: whatever destroys the material (the engine's shutdown) leaves nothing
    // dangling here.
    int32_t materialID = 0;
    int logoIndex = 0;
    // Whether the logos were set up at the start (not without the engine logo sprite).
    bool logosShown = false;
    // Not owned: it points at the texture of the current logo's sprite, or is null when there is
    // nothing to draw.
    Texture* logoTexture = nullptr;
    Rectf logoUV = Rectf(0, 0, 0, 0);
    ColorRGBAf logoColor = ColorRGBAf(1, 1, 1, 1);
    float logoAspect = 0.0f;
    bool logoIsEngine = false;
    // The engine logo is drawn in a strip of its own beside the current logo.
    bool withEngineStrip = false;
};
SplashScreenStatics s_Splash;

// Uses the time since startup while there is no time manager.
double SplashNow()
{
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtimeSinceStart();
    return GetTimeSinceStartup();
}

const PlayerSettingsSplashScreen* SplashSettings()
{
    const PlayerSettings* settings = FindPlayerSettings();
    return settings != nullptr ? &settings->GetSplashScreenSettings() : nullptr;
}

// Gives null both when no object is found and when it has another type, so callers need one test.
template<class T>
T* ResolveSplashObject(PPtr<T> reference)
{
    Object* object = Object::IDToPointer(reference.GetInstanceID());
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Looked up at each use; null once the material has been destroyed, and BeginSplashScreen then
// makes another.
Material* SplashMaterial()
{
    Object* object = Object::FindObjectInMemory(s_Splash.materialID);
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

Texture2D* SpriteTexture(const Sprite& sprite)
{
    return ResolveSplashObject(sprite.RenderDataBlock().texture);
}

bool InLinearSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// Alpha is a coverage and not a colour, so it passes through unconverted.
ColorRGBAf LinearIfNeeded(const ColorRGBAf& color)
{
    if (!InLinearSpace())
        return color;
    return ColorRGBAf(ShaderPropertySheet::GammaToLinear(color.r), ShaderPropertySheet::GammaToLinear(color.g),
                      ShaderPropertySheet::GammaToLinear(color.b), color.a);
}

// Without a screen manager the size is 0 by 0.
void ScreenSize(float& width, float& height)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}

const ColorRGBAf& EngineLogoColor(const PlayerSettingsSplashScreen& settings)
{
    return DrawingValues::EngineLogoTint(settings.m_SplashScreenLogoStyle);
}

// A null logo means that the engine logo is shown without an entry in the list; it then gets the
// shortest time.
void SetUpEngineSplashLogo(const PlayerSettingsSplashScreen& settings, const SplashScreenLogo* logo)
{
    s_Splash.stateDuration = std::max(logo != nullptr ? double(logo->duration) : 0.0, kMinimumLogoSeconds);
    s_Splash.logoAspect = s_Splash.engineAspect;
    s_Splash.logoTexture = s_Splash.engineSprite != nullptr ? SpriteTexture(*s_Splash.engineSprite) : nullptr;
    s_Splash.logoColor = EngineLogoColor(settings);
    s_Splash.logoUV = DrawingValues::SplashLogoTextureRect();
    s_Splash.logoIsEngine = true;
}

// The UV rectangle of a sprite's rectangle in its texture's data (zero without a texture).
Rectf SpriteUV(const Sprite& sprite, const Texture* texture)
{
    const int width = texture != nullptr ? texture->GetDataWidth() : 0;
    const int height = texture != nullptr ? texture->GetDataHeight() : 0;
    if (width <= 0 || height <= 0)
        return Rectf(0, 0, 0, 0);
    // Pixels divided by the texture's size: a sprite at (64, 0) of 128x64 in a 256x128 texture
    // gives (0.25, 0, 0.5, 0.5).
    const Rectf& r = sprite.GetRect();
    return Rectf(r.x / width, r.y / height, r.width / width, r.height / height);
}

// False means that the index lies outside the list, which UpdateSplashScreen takes as the end of
// the logos. An entry whose sprite is missing still returns true and takes up its time with no
// logo drawn.
bool SetUpSplashLogo(const PlayerSettingsSplashScreen& settings, int index)
{
    if (index < 0 || size_t(index) >= settings.m_SplashScreenLogos.size())
    {
        s_Splash.logoTexture = nullptr;
        return false;
    }
    const SplashScreenLogo& logo = settings.m_SplashScreenLogos[size_t(index)];
    Sprite* sprite = ResolveSplashObject(logo.logo);
    // The engine's own sprite in the list gets the engine tint and UV rectangle instead of plain
    // white and its own.
    if (sprite != nullptr && sprite == s_Splash.engineSprite)
    {
        SetUpEngineSplashLogo(settings, &logo);
        return true;
    }
    s_Splash.logoIsEngine = false;
    // Cleared before the sprite is looked at, so that an entry without one does not go on showing
    // the previous logo.
    s_Splash.logoTexture = nullptr;
    if (sprite != nullptr)
    {
        const Rectf& rect = sprite->GetRect();
        // A rectangle of no height gives no aspect: DrawSplashLogo draws nothing for it.
        s_Splash.logoAspect = rect.height != 0.0f ? rect.width / rect.height : 0.0f;
        Texture2D* texture = SpriteTexture(*sprite);
        s_Splash.logoTexture = texture;
        s_Splash.logoColor = DrawingValues::kOpaqueWhite;
        s_Splash.logoUV = SpriteUV(*sprite, texture);
    }
    // BeginSplashScreen applies the same floor when it adds up the total; the two must stay alike.
    s_Splash.stateDuration = std::max(double(logo.duration), kMinimumLogoSeconds);
    return true;
}

// Expects s from 0 to 1; 0, 0.5 and 1 map to themselves, with a level start and end.
float Smoothstep(float s)
{
    return s * s * (3.0f - 2.0f * s);
}

// The strip's rectangle: the area's width, a height of 0.21 of the screen's shorter side,
// centred on y.
Rectf StripRect(const Rectf& area, float shortSide, float centreY)
{
    const float height = kStripHeight * shortSide;
    return Rectf(area.x, centreY - height * 0.5f, area.width, height);
}

void DrawLogos(const PlayerSettingsSplashScreen& settings, float width, float height, double now)
{
    const float shortSide = std::min(width, height);
    // Centred on the screen, each side halfway between the shorter side and the full length. At
    // 1920x1080 this is x 210, y 0, 1500 wide and 1080 high.
    const Rectf area((width - shortSide) / 4.0f, (height - shortSide) / 4.0f, (width + shortSide) / 2.0f, (height + shortSide) / 2.0f);
    const double start = s_Splash.stateStart, end = s_Splash.stateStart + s_Splash.stateDuration;
    if (s_Splash.withEngineStrip)
    {
        // The current logo gets the half from height / 2 on. At 1920x1080 it starts at y 540,
        // while the engine strip, centred on 297 and 226.8 high, ends at 410.4, so the two do not
        // overlap.
        DrawSplashLogo(Rectf(area.x, height / 2.0f, area.width, height / 2.0f), s_Splash.logoTexture, s_Splash.logoUV, true, true,
                       s_Splash.logoColor, s_Splash.logoAspect, 0.8f, now, start, end);
        Texture* engine = s_Splash.engineSprite != nullptr ? SpriteTexture(*s_Splash.engineSprite) : nullptr;
        // Timed by the whole splash and not by the current logo, so the engine logo fades in once
        // and out once while the others change.
        DrawSplashLogo(StripRect(area, shortSide, area.y + 0.275f * area.height), engine, DrawingValues::SplashLogoTextureRect(), false, false,
                       EngineLogoColor(settings), s_Splash.engineAspect, 1.0f, now, s_Splash.splashStart,
                       s_Splash.splashStart + s_Splash.totalDuration);
        return;
    }
    if (s_Splash.logoIsEngine)
        DrawSplashLogo(StripRect(area, shortSide, area.y + area.height * 0.5f), s_Splash.logoTexture, s_Splash.logoUV, true, false,
                       s_Splash.logoColor, s_Splash.logoAspect, 1.0f, now, start, end);
    else
        DrawSplashLogo(area, s_Splash.logoTexture, s_Splash.logoUV, true, false, s_Splash.logoColor, s_Splash.logoAspect, 0.8f, now, start, end);
}
}

bool IsSplashScreenEnabled()
{
    const PlayerSettingsSplashScreen* settings = SplashSettings();
    return settings != nullptr && IsSplashScreenShown(*settings);
}

int GetSplashState()
{
    return s_Splash.state;
}

void SetSplashState(int state)
{
    // Listeners hear of changes only; setting the same state again is silent.
    if (state == s_Splash.state)
        return;
    // Stored before the callbacks run, so a listener that asks for the state gets the new one.
    s_Splash.state = state;
    GetGlobalCallbacks().splashScreenStateChanged.Invoke(state);
}

void BeginSplashScreen()
{
    SetSplashState(kSplashShowingLogos);
    s_Splash.stateStart = s_Splash.splashStart = SplashNow();
    s_Splash.paused = false;
    s_Splash.logoIndex = 0;
    s_Splash.logoTexture = nullptr;
    s_Splash.logoIsEngine = false;
    s_Splash.withEngineStrip = false;
    s_Splash.logosShown = false;
    // What shows when no logo is set up below: the background for the shortest logo time.
    s_Splash.stateDuration = kMinimumLogoSeconds;
    s_Splash.totalDuration = float(kMinimumLogoSeconds);
    const PlayerSettingsSplashScreen* settings = SplashSettings();
    if (settings == nullptr)
        return;
    // Setting 2 takes the zooms from the settings, 1 uses fixed ones and any other value keeps the
    // picture still.
    if (settings->m_SplashScreenAnimation == 2)
    {
        s_Splash.backgroundZoom = settings->m_SplashScreenBackgroundAnimationZoom;
        s_Splash.logoZoom = settings->m_SplashScreenLogoAnimationZoom;
    }
    else if (settings->m_SplashScreenAnimation == 1)
        s_Splash.backgroundZoom = 0.2f, s_Splash.logoZoom = 0.6f;
    else
        s_Splash.backgroundZoom = 0.0f, s_Splash.logoZoom = 0.0f;

    s_Splash.engineSprite = GetBuiltinResourceManager().GetResource<Sprite>(kEngineLogoName);
    // Leaves logosShown false, so UpdateSplashScreen goes to the fade-out after the shortest time
    // without trying the list.
    if (s_Splash.engineSprite == nullptr)
        return;
    // A material left from an earlier start is used again.
    if (SplashMaterial() == nullptr)
    {
        Material* material = Material::CreateFromShader(ScriptMapper::LookupShader("Hidden/Internal-GUITexture"), kSplashMaterialHideFlags);
        s_Splash.materialID = material != nullptr ? material->GetInstanceID() : 0;
    }
    const Rectf& engineRect = s_Splash.engineSprite->GetRect();
    s_Splash.engineAspect = engineRect.height != 0.0f ? engineRect.width / engineRect.height : 0.0f;
    DrawingValues::SplashLogoTextureRect() = SpriteUV(*s_Splash.engineSprite, SpriteTexture(*s_Splash.engineSprite));

    double total = 0.0;
    bool engineAmongLogos = false;
    for (const SplashScreenLogo& logo : settings->m_SplashScreenLogos)
    {
        // Uses the time each logo will really take: entries of 1 and 3 seconds add up to 2 + 3 =
        // 5.
        total += std::max(double(logo.duration), kMinimumLogoSeconds);
        engineAmongLogos |= logo.logo.GetInstanceID() != 0 && logo.logo.GetInstanceID() == s_Splash.engineSprite->GetInstanceID();
    }
    // An empty list adds up to 0 and is raised to the shortest time.
    s_Splash.totalDuration = float(std::max(total, kMinimumLogoSeconds));
    // An engine logo already in the list is not shown a second time in the strip.
    s_Splash.withEngineStrip = settings->m_ShowZelkoSplashLogo && !engineAmongLogos;
    s_Splash.logosShown = true;
    SetUpSplashLogo(*settings, 0);
    // With an empty list the engine logo takes the main place and not the strip. This has to
    // follow SetUpSplashLogo, which has just cleared the texture for the missing entry 0.
    if (settings->m_SplashScreenLogos.empty() && settings->m_ShowZelkoSplashLogo)
    {
        s_Splash.withEngineStrip = false;
        SetUpEngineSplashLogo(*settings, nullptr);
    }
}

void UpdateSplashScreen()
{
    // While paused nothing runs out; PauseSplashScreen moves the start forward on resuming.
    if (s_Splash.paused || s_Splash.state == kSplashDone)
        return;
    // The first call just starts the splash; its time is looked at from the next call on.
    if (s_Splash.state == kSplashNotStarted)
    {
        BeginSplashScreen();
        return;
    }
    const double now = SplashNow();
    if (now - s_Splash.stateStart < s_Splash.stateDuration)
        return;
    if (s_Splash.state == kSplashShowingLogos)
    {
        ++s_Splash.logoIndex;
        const PlayerSettingsSplashScreen* settings = SplashSettings();
        // Three ways to the fade-out: no logos were set up, the settings are gone, or the list has
        // ended. An engine logo shown without a list ends here too, since index 1 lies outside an
        // empty list.
        if (!s_Splash.logosShown || settings == nullptr || !SetUpSplashLogo(*settings, s_Splash.logoIndex))
        {
            s_Splash.logoTexture = nullptr;
            SetSplashState(kSplashFadingOut);
            s_Splash.stateDuration = kFadeOutSeconds;
        }
    }
    else if (s_Splash.state == kSplashFadingOut)
        SetSplashState(kSplashDone);
    // Counted from now and not from the planned end, so a late frame does not shorten the next
    // logo or the fade.
    s_Splash.stateStart = now;
}

// Asking also moves a running splash on. One that has not started is left alone and counts as
// finished only when it is not enabled.
bool IsSplashScreenFinished()
{
    if (s_Splash.state != kSplashNotStarted)
        UpdateSplashScreen();
    return s_Splash.state == kSplashDone || (s_Splash.state == kSplashNotStarted && !IsSplashScreenEnabled());
}

bool IsSplashFadingOrDone()
{
    // Depends on the order of the state values: fading out and done must be greater than showing
    // logos.
    return s_Splash.state > kSplashShowingLogos;
}

// Cuts the logos short from whatever state the splash is in and gives the fade its full time from
// now.
void BeginSplashFadeOut()
{
    SetSplashState(kSplashFadingOut);
    s_Splash.stateDuration = kFadeOutSeconds;
    s_Splash.stateStart = SplashNow();
}

void PauseSplashScreen(bool pause)
{
    if (pause)
    {
        // A hold asked for again keeps the time it began.
        if (!s_Splash.paused)
            s_Splash.pauseStart = SplashNow();
        s_Splash.paused = true;
        return;
    }
    // Resuming what was never held moves nothing.
    if (!s_Splash.paused)
        return;
    // Leaves out the time spent paused: a state begun at 10, paused at 11 and resumed at 15 now
    // begins at 14, so 1 second of it has still passed.
    s_Splash.stateStart += SplashNow() - s_Splash.pauseStart;
    s_Splash.paused = false;
}

void UnloadSplashResources()
{
    // Makes repeated calls harmless, as DrawSplashScreenAfterRender comes here on each call once
    // the splash has finished.
    if (s_Splash.engineSprite == nullptr)
        return;
    // The material outlives the texture, so it must let go of it before the texture is unloaded.
    if (Material* material = SplashMaterial())
        material->SetTexture(FastPropertyName(FastPropertyName::Make("_MainTex")), nullptr);
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.UnloadResource(Sprite::GetTypeStatic(), kEngineLogoName);
    resources.UnloadResource(Texture2D::GetTypeStatic(), kEngineLogoName);
    s_Splash.engineSprite = nullptr;
    s_Splash.logoTexture = nullptr;
}

ColorRGBAf GetSplashOverlayColor(const PlayerSettingsSplashScreen& settings, float width, float height)
{
    // White leaves the image's own colours unchanged.
    if (GetSplashBackgroundTexture(settings, width, height) != nullptr)
        return DrawingValues::kOpaqueWhite;
    const ColorRGBAf& c = settings.m_SplashScreenBackgroundColor;
    const float opacity = GetSplashOverlayOpacity(settings);
    if (opacity > 0.0f && settings.m_SplashScreenLogoStyle == 1)
    {
        const float brightest = std::max(c.r, std::max(c.g, c.b));
        if (brightest > 0.5f)
        {
            // Scales all three channels alike so that, at full opacity, the brightest lands on
            // 0.5. White at opacity 1 gives k = 0.5 and a grey of 0.5; at opacity 0.5, k = 0.25
            // gives 0.75.
            const float k = (1.0f - 0.5f / brightest) * opacity;
            return ColorRGBAf(c.r * (1.0f - k), c.g * (1.0f - k), c.b * (1.0f - k), 1.0f);
        }
    }
    else if (opacity > 0.0f && settings.m_SplashScreenLogoStyle == 0)
    {
        const float darkest = std::min(c.r, std::min(c.g, c.b));
        if (darkest < 0.5f)
        {
            // The mirror case: blends towards white until, at full opacity, the darkest channel
            // reaches 0.5. Black at opacity 1 gives k = 0.5 and so 0.5 in each channel.
            const float k = (1.0f - 0.5f / (1.0f - darkest)) * opacity;
            return ColorRGBAf(k + c.r * (1.0f - k), k + c.g * (1.0f - k), k + c.b * (1.0f - k), 1.0f);
        }
    }
    return ColorRGBAf(c.r, c.g, c.b, 1.0f);
}

Texture2D* GetSplashBackgroundTexture(const PlayerSettingsSplashScreen& settings, float width, float height)
{
    Texture2D* landscape = ResolveSplashObject(GetSplashBackgroundLandscape(settings));
    if (landscape == nullptr)
        return nullptr;
    Texture2D* portrait = ResolveSplashObject(GetSplashBackgroundPortrait(settings));
    // The portrait image is used just on a screen taller than wide, and not at all without a
    // landscape one.
    return portrait != nullptr && width < height ? portrait : landscape;
}

Rectf GetSplashBackgroundUVRect(const PlayerSettingsSplashScreen& settings, float width, float height)
{
    // The same choice as in GetSplashBackgroundTexture; if the two differ, one image is drawn with
    // the other's rectangle.
    const bool portrait = ResolveSplashObject(GetSplashBackgroundLandscape(settings)) != nullptr &&
                          ResolveSplashObject(GetSplashBackgroundPortrait(settings)) != nullptr && width < height;
    const float aspect = portrait ? GetSplashBackgroundPortraitAspect(settings) : GetSplashBackgroundLandscapeAspect(settings);
    const Rectf& uv = portrait ? GetSplashBackgroundPortraitUvs(settings) : GetSplashBackgroundLandscapeUvs(settings);
    float scaleX = 1.0f, scaleY = 1.0f;
    // Crops the longer direction evenly at both ends so that the image fills the screen
    // undistorted. An image of aspect 2 on a 1000x1000 screen gets scaleX = 1000 / 2000, its
    // middle half. The inner tests keep a screen of size 0 from dividing by 0.
    if (width > aspect * height)
        scaleY = width > 0.0f ? aspect * height / width : 1.0f;
    else
        scaleX = aspect * height > 0.0f ? width / (aspect * height) : 1.0f;
    return Rectf(uv.x + (uv.width - scaleX * uv.width) / 2.0f, uv.y + (uv.height - scaleY * uv.height) / 2.0f, scaleX * uv.width,
                 scaleY * uv.height);
}

void DrawSplashQuad(const Rectf& rect, Texture* texture, const ColorRGBAf& color, const Rectf& uv)
{
    Material* material = SplashMaterial();
    if (material == nullptr || !IsGfxDevice())
        return;
    // Set before the pass is applied, so that the pass is set up with this quad's texture.
    material->SetTexture(FastPropertyName(FastPropertyName::Make("_MainTex")), texture);
    const int channels = material->SetPassWithShader(0, GetGlobalShaderContext(), 0);
    GfxDevice& device = GetGfxDevice();
    // A channel count below 0 is passed on as no channels.
    device.ImmediateBegin(kDynamicVBOQuads, channels > 0 ? uint32_t(channels) : 0u);
    // The GUI texture shader multiplies the texture by the vertex colour as it is.
    device.ImmediateColor(color.r, color.g, color.b, color.a);
    // Each texture coordinate comes before the vertex it belongs to; the four corners go round the
    // rectangle in order.
    device.ImmediateTexCoordAll(uv.x, uv.y, 0.0f);
    device.ImmediateVertex(rect.x, rect.y, 0.0f);
    device.ImmediateTexCoordAll(uv.x, uv.y + uv.height, 0.0f);
    device.ImmediateVertex(rect.x, rect.y + rect.height, 0.0f);
    device.ImmediateTexCoordAll(uv.x + uv.width, uv.y + uv.height, 0.0f);
    device.ImmediateVertex(rect.x + rect.width, rect.y + rect.height, 0.0f);
    device.ImmediateTexCoordAll(uv.x + uv.width, uv.y, 0.0f);
    device.ImmediateVertex(rect.x + rect.width, rect.y, 0.0f);
    device.ImmediateEnd();
}

void DrawSplashLogo(const Rectf& rect, Texture* texture, const Rectf& uv, bool zoomed, bool alignTop, const ColorRGBAf& color, float aspect,
                    float scale, double now, double start, double end)
{
    // Written as a negated comparison so that an aspect that is not a number is turned away with 0
    // and negative ones.
    if (texture == nullptr || !(aspect > 0.0f) || !std::isfinite(aspect))
        return;
    // The nearer end of the time span decides, so one expression fades in and out: 0.4 seconds
    // from either end gives 0.5. Outside the span the value is negative and clamps to 0.
    const float alpha = std::clamp(float(std::min(end - now, now - start) / kLogoFadeSeconds), 0.0f, 1.0f);
    if (alpha <= 0.0f)
        return;
    // The logo grows to its full size as the time runs out: with logoZoom 0.6 and 2 seconds left
    // it is 1 / 1.06, about 0.94, and at the end 1.
    const float zoom = zoomed ? 1.0f / (float(end - now) * s_Splash.logoZoom * 0.05f + 1.0f) : 1.0f;
    const float boxWidth = zoom * scale * rect.width, boxHeight = zoom * scale * rect.height;
    const float boxX = rect.x + (rect.width - boxWidth) / 2.0f;
    const float boxY = alignTop ? rect.y : rect.y + (rect.height - boxHeight) / 2.0f;
    // Fits the logo inside the box at its own aspect: in a 400x100 box an aspect of 2 gives
    // 200x100, centred.
    float fitWidth = boxWidth, fitHeight = boxWidth / aspect;
    if (boxHeight * aspect < boxWidth)
        fitWidth = boxHeight * aspect, fitHeight = boxHeight;
    const Rectf fitted(boxX + (boxWidth - fitWidth) / 2.0f, boxY + (boxHeight - fitHeight) / 2.0f, fitWidth, fitHeight);
    ColorRGBAf drawn = LinearIfNeeded(color);
    // The fade replaces the tint's own alpha.
    drawn.a = alpha;
    DrawSplashQuad(fitted, texture, drawn, uv);
}

void DrawSplashScreen(bool clearBackground)
{
    // Comes before the device check, so the splash goes on in time even when nothing can be drawn.
    UpdateSplashScreen();
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsValidState())
    {
        device.HandleInvalidState();
        return;
    }
    const PlayerSettingsSplashScreen* settings = SplashSettings();
    if (settings == nullptr)
        return;
    // Opens a frame only when the caller has none open, and then closes it itself.
    const bool ownFrame = !device.IsInsideFrame();
    if (ownFrame)
        device.BeginFrame();
    if (clearBackground)
        GraphicsHelper::ClearTarget(kGfxClearColor | kGfxClearDepthStencil, LinearIfNeeded(settings->m_SplashScreenBackgroundColor), 1.0f, 0,
                    GetGlobalShaderContext());
    float width = 0.0f, height = 0.0f;
    ScreenSize(width, height);
    SavedDeviceMatrices saved;
    // The pixel matrix below replaces the device's matrices, so they are saved here and restored
    // before the frame ends.
    saved.Save(device);
    LoadPixelMatrix(Rectf(0.0f, 0.0f, width, height), true);
    // The update above may just have ended the splash; then nothing is drawn over the target.
    if (s_Splash.state != kSplashDone)
    {
        const double now = SplashNow();
        ColorRGBAf color = LinearIfNeeded(GetSplashOverlayColor(*settings, width, height));
        if (s_Splash.state == kSplashFadingOut && !s_Splash.paused)
        {
            // Twice the elapsed time, since the fade lasts half a second: 0.25 seconds in, s is
            // 0.5 and half the alpha is left.
            const float s = std::clamp(2.0f * float(std::min(now - s_Splash.stateStart, kFadeOutSeconds)), 0.0f, 1.0f);
            color.a *= 1.0f - Smoothstep(s);
        }
        const Rectf screen(0.0f, 0.0f, width, height);
        if (Texture2D* background = GetSplashBackgroundTexture(*settings, width, height))
        {
            const Rectf crop = GetSplashBackgroundUVRect(*settings, width, height);
            const float k = s_Splash.backgroundZoom * 0.05f;
            // Starts at 1 and shrinks the visible part of the image, so the background seems to
            // come closer. With backgroundZoom 0.2 and 10 seconds in total, k is 0.01 and the zoom
            // ends at 1 / 1.1, about 0.91.
            const float zoom = (k * (s_Splash.totalDuration - float(now - s_Splash.splashStart)) + 1.0f) / (k * s_Splash.totalDuration + 1.0f);
            const Rectf uv(crop.x + crop.width * (1.0f - zoom) / 2.0f, crop.y + crop.height * (1.0f - zoom) / 2.0f, crop.width * zoom,
                           crop.height * zoom);
            DrawSplashQuad(screen, background, color, uv);
        }
        else
            DrawSplashQuad(screen, BuiltinTextures::White(), color, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
        // The fade-out shows just the background or colour, without logos.
        if (s_Splash.state == kSplashShowingLogos)
            DrawLogos(*settings, width, height, now);
    }
    saved.Restore();
    if (ownFrame)
        device.EndFrame();
}

void DrawSplashScreenAfterRender()
{
    if (IsSplashScreenFinished())
    {
        UnloadSplashResources();
        return;
    }
    // Clears only before the fade-out; during it the target keeps what was rendered, which shows
    // through as the splash's alpha falls.
    DrawSplashScreen(s_Splash.state < kSplashFadingOut);
}
