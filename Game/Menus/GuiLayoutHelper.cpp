/*
 * Turns layout descriptors into rectangles and gives checked access to skin styles and descriptor
 * slots. ScreenRect supplies the display as the parent and LayoutRect does the arithmetic, so a
 * screen asks for its own rectangle first and passes that on as the parent of its children.
 * Nothing is cached; each call works from the descriptor's current values.
 */
#include "Game/Menus/GuiLayoutHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

namespace
{
// Passes the reference through, or raises the managed null reference error, so a missing part is
// reported before it is read.
template<class T>
T* Required(T* reference)
{
    if (reference == nullptr)
        RaiseManagedNullReference();
    return reference;
}

// Where an anchor code puts the origin along an axis of the parent; unknown codes leave it at 0.
float AnchorAt(int32_t code, float parentSize)
{
    // In a parent 800 wide, codes 0, 1 and 2 give 0, 400 and 800.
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
    // For a rectangle 380 wide, codes 0, 1 and 2 give 0, -190 and -380, which puts its left edge,
    // centre or right edge on the anchor.
    switch (code)
    {
        case 2: return -size;
        case 1: return size * -0.5f;
        default: return 0.0f;
    }
}
}

ZelkoEngine::GUIStyle* CustomStyleOf(int32_t index)
{
    // Reads the skin set at the moment of the call, so a screen must set its skin before asking
    // for a style.
    ManagedArrayOf<ZelkoEngine::GUIStyle*>* styles = Required(ZelkoEngine::GUI::get_skin())->get_customStyles();
    // With nineteen styles, 18 is the last index accepted; 19 and -1 both raise.
    if (Required(styles)->length <= index || index < 0)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return styles->At<ZelkoEngine::GUIStyle*>(index);
}

GuiRectSpec* LayoutSlotOf(ManagedArrayOf<GuiRectSpec*>* layout, int32_t slot)
{
    if (Required(layout)->length <= slot || slot < 0)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return layout->At<GuiRectSpec*>(slot);
}

GuiLayoutHelper::Rect GuiLayoutHelper::ScreenRect(GuiRectSpec* spec)
{
    // The display size is read at each call, so a resize or rotation shows with the next GUI
    // event.
    return LayoutRect(spec, Rect{0.0f, 0.0f, float(ZelkoEngine::Screen::get_width()), float(ZelkoEngine::Screen::get_height())});
}

// Example: parent 800 by 600, width 0.5 as a fraction, height 100 in pixels, margins 10 left and
// right, 5 top and bottom, anchor and pivot codes 1, offset (0, 20). The size is 400 - 20 = 380 by
// 100 - 10 = 90; x is 400 - 190 + 10 = 220 and y is 300 - 45 + 5 + 20 = 280.
GuiLayoutHelper::Rect GuiLayoutHelper::LayoutRect(GuiRectSpec* spec, Rect parent)
{
    Required(spec);
    Rect r{0.0f, 0.0f, 0.0f, 0.0f};
    r.m_Width = spec->widthMode != 0 ? spec->width * parent.m_Width : spec->width;
    r.m_Height = spec->heightMode != 0 ? spec->height * parent.m_Height : spec->height;
    const GuiMargins* margins = Required(spec->margins);
    r.m_Width -= margins->left;
    r.m_Width -= margins->right;
    r.m_Height -= margins->top;
    r.m_Height -= margins->bottom;
    const GuiAlignment* anchor = Required(spec->anchor);
    r.m_XMin = AnchorAt(anchor->horizontal, parent.m_Width);
    r.m_YMin = AnchorAt(anchor->vertical, parent.m_Height);
    const GuiAlignment* pivot = Required(spec->pivot);
    // The pivot works on the size left after the margins, so the margins have to be subtracted
    // before this step.
    r.m_XMin += PivotShift(pivot->horizontal, r.m_Width);
    r.m_YMin += PivotShift(pivot->vertical, r.m_Height);
    r.m_XMin += margins->left;
    r.m_YMin += margins->top;
    r.m_XMin += spec->offsetX;
    r.m_YMin += spec->offsetY;
    return r;
}

// The descriptor classes are marked serializable so that the engine can store them inside a
// screen's public layout fields.
ZELKO_BEGIN_MANAGED_CLASS(GuiMargins, GAME_ASSEMBLY, "", "GuiMargins", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(left, kManagedFieldPublic)
    ZELKO_FIELD(right, kManagedFieldPublic)
    ZELKO_FIELD(top, kManagedFieldPublic)
    ZELKO_FIELD(bottom, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GuiAlignment, GAME_ASSEMBLY, "", "GuiAlignment", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(horizontal, kManagedFieldPublic)
    ZELKO_FIELD(vertical, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GuiRectSpec, GAME_ASSEMBLY, "", "GuiRectSpec", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(width, kManagedFieldPublic)
    ZELKO_FIELD(height, kManagedFieldPublic)
    ZELKO_FIELD(widthMode, kManagedFieldPublic)
    ZELKO_FIELD(heightMode, kManagedFieldPublic)
    ZELKO_FIELD(margins, kManagedFieldPublic)
    ZELKO_FIELD(pivot, kManagedFieldPublic)
    ZELKO_FIELD(anchor, kManagedFieldPublic)
    ZELKO_FIELD(offsetX, kManagedFieldPublic)
    ZELKO_FIELD(offsetY, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GuiLayoutHelper, GAME_ASSEMBLY, "", "GuiLayoutHelper", ManagedObject)
    ZELKO_METHOD(ScreenRect, kManagedMethodPublic)
    ZELKO_METHOD(LayoutRect, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
