/*
 * Turns touches on a GUI texture into a two-axis value and a tap count that other controls read. A
 * stick works in one of two ways: its graphic follows the finger within limits and the value comes
 * from where the graphic sits, or, with padMode, the graphic stays put and the value comes from
 * the drag since the finger went down. Start must run first, as it measures the resting place that
 * Update and Release use. All sticks share one static list, through which a stick that takes a
 * finger makes the others let go of it.
 */
#include "Game/Services/TouchStick.h"
#include <cmath>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/StickBounds.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;

namespace
{
constexpr float kPadIdleAlpha = 0.025f;

constexpr float kPadHeldAlpha = 0.15f;

// A ratio whose divisor is zero reads 0: a pad or stick without extent along an axis has no value.
float RatioOrZero(float numerator, float denominator)
{
    // Keeps a division by zero from putting an infinity or NaN into the value.
    return denominator != 0.0f ? numerator / denominator : 0.0f;
}

void SetAlpha(GUITexture* texture, float alpha)
{
    // The whole colour is read first so that only the alpha changes and the tint stays.
    Color color = Needed(texture)->get_color();
    color.a = alpha;
    texture->set_color(color);
}
}

ManagedArray* TouchStick::allSticks = nullptr;

// Shared by all sticks: the first one to update while this is false collects the list for
// everyone.
bool TouchStick::sticksCollected = false;

float TouchStick::tapWindow = 0.3f;

void TouchStick::StaticInitialize()
{
    allSticks = nullptr;
    sticksCollected = false;
    tapWindow = 0.3f;
}

void TouchStick::Ctor()
{
    // -1 means no finger, the mark IsHeld tests for.
    activeFinger = -1;
    reservedSetting = 0.5f;
    bounds = static_cast<StickBounds*>(AllocateManagedObject(&StickBounds::s_ManagedClass));
}

void TouchStick::Start()
{
    graphic = get_gameObject()->GetComponent<GUITexture>();
    restRect = Needed(graphic)->get_pixelInset();
    Transform* own = get_transform();
    const Vector3 position = own->get_position();
    // The position is a fraction of the screen: x 0.5 on a screen 800 wide adds 400 pixels. The
    // offset moves into restRect and the transform's x and y are then zeroed, otherwise it would
    // count twice once restRect is written back as the inset.
    restRect.m_XMin += position.x * float(Screen::get_width());
    restRect.m_YMin += position.y * float(Screen::get_height());
    own->set_position(Vector3{0.0f, 0.0f, position.z});
    if (padMode)
    {
        // Without a texture the pad keeps the padZone it already has.
        if (Object::op_Implicit(graphic->get_texture()))
            padZone = restRect;
        return;
    }
    // For a graphic 100 wide resting at x 200, halfSize.x is 50, center.x is 250 and the left edge
    // may travel from 150 to 250.
    halfSize = Vector2{restRect.m_Width * 0.5f, restRect.m_Height * 0.5f};
    center = Vector2{restRect.m_XMin + halfSize.x, restRect.m_YMin + halfSize.y};
    Needed(bounds)->min = Vector2{restRect.m_XMin - halfSize.x, restRect.m_YMin - halfSize.y};
    bounds->max = Vector2{restRect.m_XMin + halfSize.x, restRect.m_YMin + halfSize.y};
}

void TouchStick::Disable()
{
    get_gameObject()->set_active(false);
    // Makes the next stick that updates collect the list again.
    sticksCollected = false;
}

void TouchStick::Release()
{
    Needed(graphic)->set_pixelInset(restRect);
    activeFinger = -1;
    value = Vector2{0.0f, 0.0f};
    padDownPoint = Vector2{0.0f, 0.0f};
    if (padMode)
        SetAlpha(graphic, kPadIdleAlpha);
}

void TouchStick::OnFingerTaken(int32_t fingerId)
{
    // A stick holding a different finger, or none, is left alone.
    if (activeFinger == fingerId)
        Release();
}

float TouchStick::ApplyDeadBand(float raw, float band, bool rescale)
{
    if (std::fabs(raw) < band)
        return 0.0f;
    if (!rescale)
        return raw;
    // Keeps the divisor below above zero. With band 0.2, a raw value of 0.6 becomes 0.4 / 0.8 =
    // 0.5.
    if (band >= 1.0f)
        return 0.0f;
    const float sign = raw >= 0.0f ? 1.0f : -1.0f;
    return sign * (std::fabs(raw) - band) / (1.0f - band);
}

void TouchStick::Update()
{
    if (!sticksCollected)
    {
        allSticks = Object::FindObjectsOfType(TypedLookup::TypeOf(&TouchStick::s_ManagedClass));
        sticksCollected = true;
    }
    // The count is cleared one update after the window has run out, so readers still see it until
    // then.
    if (tapWindowLeft <= 0.0f)
        taps = 0;
    else
        tapWindowLeft -= Time::get_deltaTime();

    const int32_t count = Input::get_touchCount();
    if (count == 0)
        Release();
    for (int32_t i = 0; i < count; ++i)
    {
        const Touch touch = Input::GetTouch(i);
        const Vector2 at = touch.get_position();
        const bool inside = padMode ? padZone.Contains(at) : Needed(graphic)->HitTest(at);
        // True only in the update in which the finger is taken, not while it stays down. A new
        // finger on the graphic replaces the one held before.
        if (inside && activeFinger != touch.get_id())
        {
            if (padMode)
            {
                SetAlpha(graphic, kPadHeldAlpha);
                padDownPoint = at;
                padDownTime = Time::get_time();
            }
            activeFinger = touch.get_id();
            // A press after the window has closed starts again at 1 and opens a new window; a
            // press within it adds one and does not extend it.
            if (tapWindowLeft <= 0.0f)
            {
                taps = 1;
                tapWindowLeft = tapWindow;
            }
            else
                ++taps;
            ManagedArray* sticks = Needed(allSticks);
            for (int32_t s = 0; s < sticks->length; ++s)
            {
                TouchStick* other = sticks->At<TouchStick*>(s);
                if (other != nullptr && other != this)
                    other->OnFingerTaken(touch.get_id());
            }
        }
        // The held finger passes this test even after sliding off the graphic, so a drag goes on
        // outside it.
        if (touch.get_id() != activeFinger)
            continue;
        // The system's own tap count may be ahead of this one; the higher is kept.
        if (touch.get_tapCount() > taps)
            taps = touch.get_tapCount();
        if (padMode)
        {
            // On a pad 200 wide, a drag of 50 pixels to the right gives 50 / 100 = 0.5.
            value.x = Mathf::Clamp(RatioOrZero(at.x - padDownPoint.x, padZone.m_Width * 0.5f), -1.0f, 1.0f);
            value.y = Mathf::Clamp(RatioOrZero(at.y - padDownPoint.y, padZone.m_Height * 0.5f), -1.0f, 1.0f);
        }
        else
        {
            Rect inset = Needed(graphic)->get_pixelInset();
            // Centres the graphic on the finger within the limits from Start, which keeps the
            // value between -1 and 1.
            inset.m_XMin = Mathf::Clamp(at.x - halfSize.x, Needed(bounds)->min.x, bounds->max.x);
            inset.m_YMin = Mathf::Clamp(at.y - halfSize.y, bounds->min.y, bounds->max.y);
            graphic->set_pixelInset(inset);
        }
        // Comes after the value and inset were set, so that the release has the last word.
        if (touch.get_phase() == TouchPhases::kEnded || touch.get_phase() == TouchPhases::kCanceled)
            Release();
    }

    if (!padMode)
    {
        const Rect inset = Needed(graphic)->get_pixelInset();
        // Continuing the 100 wide example, a finger at x 280 puts the edge at 230 and gives (230 +
        // 50 - 250) / 50 = 0.6. After a release the graphic is back at rest and this gives 0.
        value.x = RatioOrZero(inset.m_XMin + halfSize.x - center.x, halfSize.x);
        value.y = RatioOrZero(inset.m_YMin + halfSize.y - center.y, halfSize.y);
    }
    value.x = ApplyDeadBand(value.x, deadBand.x, rescaleOutsideDeadBand);
    value.y = ApplyDeadBand(value.y, deadBand.y, rescaleOutsideDeadBand);
}

ZELKO_BEGIN_MANAGED_CLASS(TouchStick, GAME_ASSEMBLY, "", "TouchStick", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(padMode, kManagedFieldPublic)
    ZELKO_FIELD(padZone, kManagedFieldPublic)
    ZELKO_FIELD(deadBand, kManagedFieldPublic)
    ZELKO_FIELD(rescaleOutsideDeadBand, kManagedFieldPublic)
    ZELKO_FIELD(value, kManagedFieldPublic)
    ZELKO_FIELD(taps, kManagedFieldPublic)
    ZELKO_FIELD(activeFinger, kManagedFieldPrivate)
    ZELKO_FIELD(tapWindowLeft, kManagedFieldPrivate)
    ZELKO_FIELD(padDownPoint, kManagedFieldPrivate)
    ZELKO_FIELD(padDownTime, kManagedFieldPrivate)
    ZELKO_FIELD(reservedSetting, kManagedFieldPublic)
    ZELKO_FIELD(graphic, kManagedFieldPrivate)
    ZELKO_FIELD(restRect, kManagedFieldPrivate)
    ZELKO_FIELD(bounds, kManagedFieldPrivate)
    ZELKO_FIELD(halfSize, kManagedFieldPrivate)
    ZELKO_FIELD(center, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::allSticks, "allSticks", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::sticksCollected, "sticksCollected", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::tapWindow, "tapWindow", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&Self::StaticInitialize)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_VIRTUAL_METHOD(Disable, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Release, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(IsHeld, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(OnFingerTaken, kManagedMethodPublic)
    ZELKO_METHOD(Placeholder, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
