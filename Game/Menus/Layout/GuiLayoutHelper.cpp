/*
 * Computes where a GuiRectSpec lands inside a parent rectangle. ScreenRect supplies the screen as
 * the parent and LayoutRect does the work: size first, then margins, anchor, pivot and offset. The
 * order matters, because the pivot shift uses the size left after the margins. Nothing is cached,
 * so a changed descriptor or screen size shows in the next call.
 */
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiAlignment.h"
#include "Game/Menus/Layout/LayoutHelpers.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/Layout/GuiMargins.h"
#include "Game/Menus/Layout/GuiRectSpec.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace LayoutHelpers;

namespace
{
// Where an anchor code puts the origin along an axis of the parent; unknown codes leave it at 0.
float AnchorAt(int32_t code, float parentSize)
{
    switch (code)
    {
        case 2: return parentSize;
        case 1: return parentSize * 0.5f;
        default: return 0.0f;
    }
}

// How far a pivot code moves the rectangle back along an axis; unknown codes move nothing.
float PivotShift(int32_t code, float size)
{
    switch (code)
    {
        // The far edge lands on the anchor: a size of 90 moves the rectangle back by 90, while a
        // centre pivot moves it by 45.
        case 2: return -size;
        case 1: return size * -0.5f;
        default: return 0.0f;
    }
}
}

GuiLayoutHelper::Rect GuiLayoutHelper::ScreenRect(GuiRectSpec* spec)
{
    return LayoutRect(spec, Rect{0.0f, 0.0f, float(ZelkoEngine::Screen::get_width()), float(ZelkoEngine::Screen::get_height())});
}

// Example: parent 800 by 600, width 0.5 as a fraction, height 100 in pixels, margins 10 left and
// right, 5 top and bottom, anchor and pivot centred, offset (0, 20). The size is 400 - 20 = 380 by
// 100 - 10 = 90; x is 400 - 190 + 10 = 220 and y is 300 - 45 + 5 + 20 = 280.
GuiLayoutHelper::Rect GuiLayoutHelper::LayoutRect(GuiRectSpec* spec, Rect parent)
{
    Required(spec);
    Rect r{0.0f, 0.0f, 0.0f, 0.0f};
    r.m_Width = spec->widthMode != 0 ? spec->width * parent.m_Width : spec->width;
    r.m_Height = spec->heightMode != 0 ? spec->height * parent.m_Height : spec->height;
    const GuiMargins* margins = Required(spec->margins);
    // Margins are in pixels in either size mode. The result is not clamped, so margins larger than
    // the size make it negative.
    r.m_Width -= margins->left;
    r.m_Width -= margins->right;
    r.m_Height -= margins->top;
    r.m_Height -= margins->bottom;
    const GuiAlignment* anchor = Required(spec->anchor);
    // Only the parent's size counts; its own origin is not added, so a caller with a nested parent
    // has to add it.
    r.m_XMin = AnchorAt(anchor->horizontal, parent.m_Width);
    r.m_YMin = AnchorAt(anchor->vertical, parent.m_Height);
    const GuiAlignment* pivot = Required(spec->pivot);
    r.m_XMin += PivotShift(pivot->horizontal, r.m_Width);
    r.m_YMin += PivotShift(pivot->vertical, r.m_Height);
    // Left and top also push the origin inward, after the pivot shift; right and bottom affect the
    // size alone.
    r.m_XMin += margins->left;
    r.m_YMin += margins->top;
    r.m_XMin += spec->offsetX;
    r.m_YMin += spec->offsetY;
    return r;
}

ZELKO_BEGIN_MANAGED_CLASS(GuiLayoutHelper, GAME_ASSEMBLY, "", "GuiLayoutHelper", ManagedObject)
    ZELKO_METHOD(ScreenRect, kManagedMethodPublic)
    ZELKO_METHOD(LayoutRect, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
