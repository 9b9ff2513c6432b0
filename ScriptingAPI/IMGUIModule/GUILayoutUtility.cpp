/*
 * Lays out immediate-mode controls in two phases: in the Layout event each control adds an entry
 * to a tree of groups, and later events walk the same tree in the same order to fetch the
 * rectangles. GUILayoutUtility keeps one tree per owner and per window and points its current
 * record at the selected one, whose topLevel is the innermost open group. Entries measure
 * themselves bottom-up and are then placed top-down, the whole horizontal axis before the vertical
 * one, because wrapped text needs its width before its height. The entry steps go through the
 * runtime's virtual dispatch, so groups, scroll groups, grids and wrapped text each supply their
 * own. The GUI code must therefore make the same layout calls in every event as it did in the
 * Layout event.
 */
#include "ScriptingAPI/IMGUIModule/GUILayoutUtility.h"
#include <cmath>
#include <cstring>
#include <string>
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/IMGUIModule/GUIUtility.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

// The assembly named in the class records of the layout classes below; the generic list and
// dictionary records name mscorlib.dll instead.
#define IMGUI_MODULE "ZelkoEngine.IMGUIModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // The string names the engine call by its full managed signature, so it has to stay
        // exactly as registered. Rectangles travel by pointer in both directions, which the two
        // wrappers at the end of GUILayoutUtility hide.
        ManagedInternalCall<void(int32_t, Rect*)> s_GetWindowRect(
            "ZelkoEngine.GUILayoutUtility::Internal_GetWindowRect_Injected(System.Int32,ZelkoEngine.Rect&)");
        ManagedInternalCall<void(int32_t, Rect*)> s_MoveWindow(
            "ZelkoEngine.GUILayoutUtility::Internal_MoveWindow_Injected(System.Int32,ZelkoEngine.Rect&)");

        ManagedString* Text(const std::string& utf8) { return NewManagedString(utf8.data(), utf8.size()); }

        // The entry's overridable operations, as the class record dispatches them.
        struct EntryVirtuals
        {
            // Virtuals() fills these by position, so a field added or moved here has to be added
            // or moved in its initialiser too.
            const ManagedMethod* margin;
            const ManagedMethod* calcWidth;
            const ManagedMethod* calcHeight;
            const ManagedMethod* setHorizontal;
            const ManagedMethod* setVertical;
            const ManagedMethod* applyStyleSettings;
            const ManagedMethod* applyOptions;
        };

        // Searches only GUILayoutEntry's own method table, by name. The result is the base slot;
        // the override that fits an object is chosen later, when CallManagedVirtual is given that
        // object. A name that is not registered gives null.
        const ManagedMethod* EntryMethod(const char* name)
        {
            for (const ManagedMethod& method : GUILayoutEntry::s_ManagedClass.methods)
                if (std::strcmp(method.name, name) == 0)
                    return &method;
            return nullptr;
        }

        // Found on first use (main thread, as all layout), forgotten by the cleanup pass.
        EntryVirtuals s_Virtuals;
        bool s_VirtualsFound = false;

        const EntryVirtuals& Virtuals()
        {
            // The seven name searches run once, and later calls reuse the pointers, since
            // measuring and placing go through them several times for every entry.
            if (!s_VirtualsFound)
            {
                s_Virtuals = {EntryMethod("get_margin"),         EntryMethod("CalcWidth"),   EntryMethod("CalcHeight"),
                              EntryMethod("SetHorizontal"),      EntryMethod("SetVertical"), EntryMethod("ApplyStyleSettings"),
                              EntryMethod("ApplyOptions")};
                s_VirtualsFound = true;
            }
            return s_Virtuals;
        }

        float Max(float a, float b) { return a > b ? a : b; }
        float Min(float a, float b) { return a < b ? a : b; }
        int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
        int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
        // The low bound is tested first, so it wins for a value beneath it even when the bounds
        // are crossed: Clamp(5, 10, 8) is 10.
        float Clamp(float value, float low, float high)
        {
            if (value < low)
                return low;
            return value > high ? high : value;
        }
        // Clamp, with a maximum of 0 standing for no limit.
        float ClampToRange(float value, float low, float high)
        {
            // Without this case a limit that was not given would squash the size to nothing:
            // ClampToRange(120, 0, 0) is 120, while Clamp(120, 0, 0) is 0. The minimum still
            // holds, so ClampToRange(50, 80, 0) is 80.
            if (high == 0.0f)
                return value < low ? low : value;
            return Clamp(value, low, high);
        }
        // To the nearest integer, halves to the even one.
        float Round(float value) { return std::nearbyint(value); }

        GUILayoutEntry* EntryAt(GUILayoutGroup* group, int32_t index) { return ManagedListGet(group->entries, index); }

        // The boxed bytes are read as they are, with no conversion, so the option types read here
        // must be made with New and those read by OptionInt with NewInt.
        float OptionFloat(GUILayoutOption* option) { return *static_cast<const float*>(UnboxManagedObject(option->value)); }
        int32_t OptionInt(GUILayoutOption* option) { return *static_cast<const int32_t*>(UnboxManagedObject(option->value)); }

        // A null element in an option array raises the null-reference exception instead of being
        // skipped.
        GUILayoutOption* OptionAt(ManagedArray* options, int32_t i)
        {
            GUILayoutOption* option = options->At<GUILayoutOption*>(i);
            if (option == nullptr)
                RaiseManagedNullReference();
            return option;
        }

        // Raises a null-reference exception when there is no current event, so callers can branch
        // on the result without a check of their own.
        int32_t CurrentEventType()
        {
            if (Event::s_Current == nullptr)
                RaiseManagedNullReference();
            return Event::s_Current->get_type();
        }

        // Allocation does not run a constructor. Ctor has to follow before any use, because it
        // makes the entry list and the margin record that the other methods take for granted.
        GUILayoutGroup* NewGroup()
        {
            auto* group = static_cast<GUILayoutGroup*>(AllocateManagedObject(&GUILayoutGroup::s_ManagedClass));
            group->Ctor();
            return group;
        }

        // A space is known by the identity of the one shared style object, not by its settings. A
        // style that merely looks the same is measured as an ordinary control with margins.
        bool IsSpace(GUILayoutEntry* entry) { return entry->m_Style == GUILayoutUtility::get_spaceStyle(); }
        // Also a test of identity: a style with the same settings as none but another object
        // counts as a real style, and its group applies padding.
        bool IsNone(GUIStyle* style) { return style == GUIStyle::get_none(); }
    }

    // ---- GUILayoutOption ------------------------------------------------------------------------

    GUILayoutOption* GUILayoutOption::New(int32_t optionType, float value)
    {
        // The value is boxed so that one option class can carry either a float or an integer; the
        // option type tells the reader which of the two to unbox.
        auto* option = static_cast<GUILayoutOption*>(AllocateManagedObject(&GUILayoutOption::s_ManagedClass));
        option->Ctor(optionType, BoxManagedValue(&ManagedCore::g_Single, &value));
        return option;
    }

    GUILayoutOption* GUILayoutOption::NewInt(int32_t optionType, int32_t value)
    {
        // For the options whose readers expect an integer: the stretch weights and the group
        // spacing.
        auto* option = static_cast<GUILayoutOption*>(AllocateManagedObject(&GUILayoutOption::s_ManagedClass));
        option->Ctor(optionType, BoxManagedValue(&ManagedCore::g_Int32, &value));
        return option;
    }

    // ---- GUILayoutEntry -------------------------------------------------------------------------

    Rect GUILayoutEntry::usedEventRect = Rect{0, 0, 1, 1};
    // The nesting depth, in spaces, of the ToString() call in progress. It is shared by all
    // entries; a group raises it while it prints its children and lowers it afterwards.
    int32_t GUILayoutEntry::indent = 0;

    // The style goes last and is applied through a virtual call, so a derived class's override
    // already runs here. GUILayoutGroup's override writes to groupMargin, which must therefore
    // exist before this constructor is called.
    void GUILayoutEntry::Ctor(float minW, float maxW, float minH, float maxH, GUIStyle* style)
    {
        minWidth = minW;
        maxWidth = maxW;
        minHeight = minH;
        maxHeight = maxH;
        rect = Rect{0, 0, 0, 0};
        set_style(style);
    }

    // Options follow the style so that they win over it: a fixed width of 80 gives a minimum and
    // maximum of 80 and a stretch weight of 0, even when the style stretches.
    void GUILayoutEntry::Ctor(float minW, float maxW, float minH, float maxH, GUIStyle* style, ManagedArray* options)
    {
        Ctor(minW, maxW, minH, maxH, style);
        DoApplyOptions(options);
    }

    // A null style is replaced by none, so m_Style can be used without a check once an entry is
    // constructed.
    void GUILayoutEntry::set_style(GUIStyle* value)
    {
        if (value == nullptr)
            value = GUIStyle::get_none();
        m_Style = value;
        DoApplyStyleSettings(value);
    }

    // A plain entry has its style's margin. Groups register an override, which is why the layout
    // code asks through Margin() and does not call this directly.
    RectOffset* GUILayoutEntry::get_margin() { return m_Style->get_margin(); }
    // The extent is stored without a limit being applied: whoever places the entry has already
    // weighed its minimum, maximum and stretch.
    void GUILayoutEntry::SetHorizontal(float x, float width)
    {
        rect.m_XMin = x;
        rect.m_Width = width;
    }
    void GUILayoutEntry::SetVertical(float y, float height)
    {
        rect.m_YMin = y;
        rect.m_Height = height;
    }

    // A fixed size beats the stretch flag: a style with a fixed width of 100 gets weight 0 even if
    // it asks to stretch. A stretching style has weight 1, and an option can replace that with
    // another weight.
    void GUILayoutEntry::ApplyStyleSettings(GUIStyle* style)
    {
        stretchWidth = style->get_fixedWidth() == 0.0f && style->get_stretchWidth() ? 1 : 0;
        stretchHeight = style->get_fixedHeight() == 0.0f && style->get_stretchHeight() ? 1 : 0;
        m_Style = style;
    }

    // Options take effect in array order, and a later one can undo an earlier one. A minimum of 50
    // followed by a maximum of 30 ends as 30 to 30; in the other order the result is 50 to 50.
    void GUILayoutEntry::ApplyOptions(ManagedArray* options)
    {
        if (options == nullptr)
            return;
        for (int32_t i = 0; i < options->length; ++i)
        {
            GUILayoutOption* option = OptionAt(options, i);
            switch (option->type)
            {
                case GUILayoutOption::fixedWidth:
                    minWidth = maxWidth = OptionFloat(option);
                    stretchWidth = 0;
                    break;
                case GUILayoutOption::fixedHeight:
                    minHeight = maxHeight = OptionFloat(option);
                    stretchHeight = 0;
                    break;
                case GUILayoutOption::minWidth:
                    minWidth = OptionFloat(option);
                    // The maximum is pulled up with the minimum. In a group, whose maximum starts
                    // at 0 for not given, this also sets a maximum, which the group's CalcWidth()
                    // then treats as a given one.
                    if (maxWidth < minWidth)
                        maxWidth = minWidth;
                    break;
                case GUILayoutOption::maxWidth:
                    maxWidth = OptionFloat(option);
                    if (minWidth > maxWidth)
                        minWidth = maxWidth;
                    // A given maximum ends stretching, unless a stretch option later in the array
                    // sets a weight again.
                    stretchWidth = 0;
                    break;
                case GUILayoutOption::minHeight:
                    minHeight = OptionFloat(option);
                    if (maxHeight < minHeight)
                        maxHeight = minHeight;
                    break;
                case GUILayoutOption::maxHeight:
                    maxHeight = OptionFloat(option);
                    if (minHeight > maxHeight)
                        minHeight = maxHeight;
                    stretchHeight = 0;
                    break;
                case GUILayoutOption::stretchWidth:
                    // The integer is a weight, not just a flag: surplus space is shared out in
                    // proportion to it.
                    stretchWidth = OptionInt(option);
                    break;
                case GUILayoutOption::stretchHeight:
                    stretchHeight = OptionInt(option);
                    break;
                // Spacing arrives here too and is passed over; GUILayoutGroup reads it in its own
                // pass over the options.
                default:
                    break;
            }
        }
        // A maximum of 0 is left alone because groups read it as not given. Any other maximum is
        // brought up to the minimum, so the range is not crossed.
        if (maxWidth != 0.0f && maxWidth < minWidth)
            maxWidth = minWidth;
        if (maxHeight != 0.0f && maxHeight < minHeight)
            maxHeight = minHeight;
    }

    ManagedString* GUILayoutEntry::ToString()
    {
        std::string text;
        for (int32_t i = 0; i < indent; ++i)
            text += " ";
        char line[256];
        // The style may still be null for an entry printed before its constructor has run, hence
        // the substitute name.
        const std::string styleName = m_Style != nullptr ? ManagedStringToUtf8(m_Style->get_name()) : std::string("<null style>");
        // Prints the style and class names, the left, right, top and bottom edges, then the width
        // and height ranges, with a plus sign after a range that stretches. The buffer limits the
        // line to 255 characters, so a very long style name cuts off what follows it.
        std::snprintf(line, sizeof(line), "%s %s (%g, %g, %g, %g) [%g-%g]%s x [%g-%g]%s", styleName.c_str(), klass->name,
                      double(rect.m_XMin), double(rect.m_XMin + rect.m_Width), double(rect.m_YMin),
                      double(rect.m_YMin + rect.m_Height), double(minWidth), double(maxWidth),
                      stretchWidth != 0 ? "+" : "", double(minHeight), double(maxHeight), stretchHeight != 0 ? "+" : "");
        text += line;
        return Text(text);
    }

    // Margin() and the Do methods go through the runtime's dispatch, so each object runs its own
    // class's version. Code that holds a GUILayoutEntry pointer should use these; the qualified
    // calls inside overrides reach a base class's version on purpose.
    RectOffset* GUILayoutEntry::Margin() { return CallManagedVirtual<RectOffset*>(this, Virtuals().margin); }
    void GUILayoutEntry::DoCalcWidth() { CallManagedVirtual<void>(this, Virtuals().calcWidth); }
    void GUILayoutEntry::DoCalcHeight() { CallManagedVirtual<void>(this, Virtuals().calcHeight); }
    void GUILayoutEntry::DoSetHorizontal(float x, float width) { CallManagedVirtual<void>(this, Virtuals().setHorizontal, x, width); }
    void GUILayoutEntry::DoSetVertical(float y, float height) { CallManagedVirtual<void>(this, Virtuals().setVertical, y, height); }
    void GUILayoutEntry::DoApplyStyleSettings(GUIStyle* style) { CallManagedVirtual<void>(this, Virtuals().applyStyleSettings, style); }
    void GUILayoutEntry::DoApplyOptions(ManagedArray* options) { CallManagedVirtual<void>(this, Virtuals().applyOptions, options); }

    // ---- GUILayoutGroup -------------------------------------------------------------------------

    void GUILayoutGroup::Ctor()
    {
        // The list and the margin record are made first because ResetToNew() clears the one and
        // writes all sides of the other.
        auto* list = static_cast<GUILayoutEntryList*>(AllocateManagedObject(&GUILayoutEntryList::s_ManagedClass));
        list->Ctor();
        entries = list;
        groupMargin = static_cast<RectOffset*>(AllocateManagedObject(&RectOffset::s_ManagedClass));
        groupMargin->Ctor();
        ResetToNew();
    }

    // Brings the group to its newly constructed state without allocating, so that RenewedGroup()
    // can use it again for the next Layout event. A field added to the class needs its starting
    // value here, or a reused group would carry over the last frame's.
    void GUILayoutGroup::ResetToNew()
    {
        ManagedListClear(entries);
        isVertical = true;
        resetCoords = false;
        spacing = 0;
        sameSize = true;
        isWindow = false;
        // -1 stands for no window; Layout() tests it to choose between laying out over the screen
        // and laying out a single group.
        windowID = -1;
        cursor = 0;
        // Starting values that measuring replaces. An empty group keeps them, since CalcWidth()
        // and CalcHeight() return early for it, and with no child to place they have no effect.
        stretchCountX = stretchCountY = 100;
        heightOptionGiven = widthOptionGiven = false;
        childMinWidth = childMaxWidth = childMinHeight = childMaxHeight = 100;
        // Every side of groupMargin is written here: applying the style copies the margin of none.
        if (klass != &GUILayoutGroup::s_ManagedClass)
        {
            // A derived class may override the style settings, so it takes the general constructor
            // with its virtual call.
            GUILayoutEntry::Ctor(0, 0, 0, 0, GUIStyle::get_none());
            return;
        }
        // A plain group: the entry constructor's steps with the group's own style settings
        // called directly, which is where the virtual call would lead.
        minWidth = maxWidth = minHeight = maxHeight = 0;
        rect = Rect{0, 0, 0, 0};
        m_Style = GUIStyle::get_none();
        ApplyStyleSettings(m_Style);
    }

    void GUILayoutGroup::Add(GUILayoutEntry* entry) { ManagedListAdd(entries, entry); }

    // Hands out the entries in the order the Layout event added them: the third control asked for
    // in a group gets the third entry. Asking for more than were added means the calls differ
    // between events and raises an exception.
    GUILayoutEntry* GUILayoutGroup::GetNext()
    {
        if (cursor < entries->m_Size)
            return EntryAt(this, cursor++);
        // -1 in the message means that there was no current event.
        const int32_t rawType = Event::s_Current != nullptr ? Event::s_Current->get_rawType() : -1;
        const std::string message = "GUI layout: control " + std::to_string(cursor) + " was asked for in a group of " +
                                    std::to_string(entries->m_Size) + " controls during event " +
                                    std::to_string(rawType) +
                                    "; the GUI code made other layout calls than in the Layout event";
        RaiseManagedExceptionByName("System", "ArgumentException", message.c_str());
    }

    // The four sides are copied, not the margin object itself, because measuring a group without a
    // style overwrites groupMargin. With a shared object that would change the margin of the style
    // for every other user of it.
    void GUILayoutGroup::ApplyStyleSettings(GUIStyle* style)
    {
        GUILayoutEntry::ApplyStyleSettings(style);
        RectOffset* margin = style->get_margin();
        groupMargin->set_left(margin->get_left());
        groupMargin->set_right(margin->get_right());
        groupMargin->set_top(margin->get_top());
        groupMargin->set_bottom(margin->get_bottom());
    }

    // The entry's version sets the sizes first. The second pass only notes on which axis a size
    // option was given and reads the spacing. The notes are used crosswise: CalcWidth() looks at
    // heightOptionGiven and CalcHeight() at widthOptionGiven.
    void GUILayoutGroup::ApplyOptions(ManagedArray* options)
    {
        if (options == nullptr)
            return;
        GUILayoutEntry::ApplyOptions(options);
        for (int32_t i = 0; i < options->length; ++i)
        {
            GUILayoutOption* option = OptionAt(options, i);
            switch (option->type)
            {
                case GUILayoutOption::fixedWidth:
                case GUILayoutOption::minWidth:
                case GUILayoutOption::maxWidth:
                    widthOptionGiven = true;
                    break;
                case GUILayoutOption::fixedHeight:
                case GUILayoutOption::minHeight:
                case GUILayoutOption::maxHeight:
                    heightOptionGiven = true;
                    break;
                case GUILayoutOption::spacing:
                    spacing = float(OptionInt(option));
                    break;
                default:
                    break;
            }
        }
    }

    // Measures the children first and then derives the group's own range from them. A vertical
    // group is as wide as its widest child, a horizontal one as wide as the sum of its children
    // and gaps. The stretch weights of the children are summed for PlaceGroup().
    void GUILayoutGroup::CalcWidth()
    {
        RectOffset* padding = m_Style->get_padding();
        const int32_t count = entries->m_Size;
        // An empty group is as wide as its horizontal padding, whatever its options asked for.
        if (count == 0)
        {
            maxWidth = minWidth = float(padding->get_left() + padding->get_right());
            return;
        }
        childMinWidth = childMaxWidth = 0;
        stretchCountX = 0;
        int32_t outerLeft = 0, outerRight = 0;
        if (isVertical)
        {
            bool first = true;
            for (int32_t i = 0; i < count; ++i)
            {
                GUILayoutEntry* entry = EntryAt(this, i);
                // Measuring comes before the margin is read, because a nested group without a
                // style sets its margin while it measures.
                entry->DoCalcWidth();
                RectOffset* margin = entry->Margin();
                if (!IsSpace(entry))
                {
                    const int32_t left = margin->get_left(), right = margin->get_right();
                    if (first)
                    {
                        outerLeft = left;
                        outerRight = right;
                        first = false;
                    }
                    else
                    {
                        // The smallest margin on each side is kept as the outer one, since that is
                        // the part all children have in common. Widths 100 with margins 4 and 4,
                        // and 80 with margins 10 and 10, give extents of 108 and 100; 108 less the
                        // outer 4 + 4 leaves 100.
                        outerLeft = MinInt(outerLeft, left);
                        outerRight = MinInt(outerRight, right);
                    }
                    childMinWidth = Max(childMinWidth, entry->minWidth + float(left + right));
                    childMaxWidth = Max(childMaxWidth, entry->maxWidth + float(left + right));
                }
                // Spaces add their weight as well, though their width and margin play no part
                // across a vertical group.
                stretchCountX += entry->stretchWidth;
            }
            childMinWidth -= float(outerLeft + outerRight);
            childMaxWidth -= float(outerLeft + outerRight);
        }
        else
        {
            int32_t lastRight = 0;
            bool firstNonSpace = true;
            for (int32_t i = 0; i < count; ++i)
            {
                GUILayoutEntry* entry = EntryAt(this, i);
                entry->DoCalcWidth();
                RectOffset* margin = entry->Margin();
                // A space adds only its own extent. It has no margin and leaves lastRight as it
                // was, so the controls on its two sides still share one gap.
                if (IsSpace(entry))
                {
                    childMinWidth += entry->minWidth;
                    childMaxWidth += entry->maxWidth;
                    stretchCountX += entry->stretchWidth;
                    continue;
                }
                // Neighbouring margins overlap instead of adding up: the gap is the larger of the
                // two. The first control gets none here, as its left margin is counted as the
                // outer one. Widths 50 and 70 with facing margins 4 and 6 and a spacing of 2 come
                // to 52 + 78.
                const float gap = firstNonSpace ? 0.0f : float(MaxInt(lastRight, margin->get_left()));
                firstNonSpace = false;
                childMinWidth += entry->minWidth + spacing + gap;
                childMaxWidth += entry->maxWidth + spacing + gap;
                lastRight = margin->get_right();
                stretchCountX += entry->stretchWidth;
            }
            // Each control added one spacing but there is one gap fewer than controls, so the last
            // is taken back: 130 becomes 128 in the example above.
            childMinWidth -= spacing;
            childMaxWidth -= spacing;
            outerLeft = EntryAt(this, 0)->Margin()->get_left();
            outerRight = lastRight;
        }
        float leftPadding = 0, rightPadding = 0;
        // With a style, the children's outer margins merge into the padding, the larger of the two
        // counting on each side. Without one, the group adds no padding and records the outer
        // margins in groupMargin, from which PlaceGroup() works out the children's positions.
        if (!IsNone(m_Style) || heightOptionGiven)
        {
            leftPadding = float(MaxInt(padding->get_left(), outerLeft));
            rightPadding = float(MaxInt(padding->get_right(), outerRight));
        }
        else
        {
            groupMargin->set_left(outerLeft);
            groupMargin->set_right(outerRight);
        }
        // A minimum given by an option is a floor here: the content can raise it but not lower it.
        minWidth = Max(minWidth, childMinWidth + leftPadding + rightPadding);
        // A maximum of 0 means that none was given: the group then takes its children's maximum
        // and their stretch weights. The result overwrites that 0, which is why
        // LayoutSingleGroup() and GUIScrollGroup save the old limits before they measure.
        if (maxWidth == 0.0f)
        {
            stretchWidth += stretchCountX + (m_Style->get_stretchWidth() ? 1 : 0);
            maxWidth = childMaxWidth + leftPadding + rightPadding;
        }
        else
            stretchWidth = 0;
        maxWidth = Max(maxWidth, minWidth);
        const float fixedWidth = m_Style->get_fixedWidth();
        // A fixed width in the style is applied last and overrides both the content and the
        // options.
        if (fixedWidth != 0.0f)
        {
            maxWidth = minWidth = fixedWidth;
            stretchWidth = 0;
        }
    }

    // The same measurement on the other axis, with the roles swapped: a vertical group sums and a
    // horizontal one takes the highest. It has to run after the horizontal placement, because a
    // wrapped text works out its height from the width it was given.
    void GUILayoutGroup::CalcHeight()
    {
        RectOffset* padding = m_Style->get_padding();
        const int32_t count = entries->m_Size;
        if (count == 0)
        {
            maxHeight = minHeight = float(padding->get_top() + padding->get_bottom());
            return;
        }
        childMinHeight = childMaxHeight = 0;
        stretchCountY = 0;
        int32_t outerTop = 0, outerBottom = 0;
        if (isVertical)
        {
            int32_t lastBottom = 0;
            bool firstNonSpace = true;
            for (int32_t i = 0; i < count; ++i)
            {
                GUILayoutEntry* entry = EntryAt(this, i);
                entry->DoCalcHeight();
                RectOffset* margin = entry->Margin();
                if (IsSpace(entry))
                {
                    childMinHeight += entry->minHeight;
                    childMaxHeight += entry->maxHeight;
                    stretchCountY += entry->stretchHeight;
                    continue;
                }
                // The larger of the facing margins, as for widths: heights 20 and 30 with a bottom
                // margin of 4 above a top margin of 8 give 20 + 8 + 30 = 58 when the spacing is 0.
                const float gap = firstNonSpace ? 0.0f : float(MaxInt(lastBottom, margin->get_top()));
                firstNonSpace = false;
                childMinHeight += entry->minHeight + spacing + gap;
                childMaxHeight += entry->maxHeight + spacing + gap;
                lastBottom = margin->get_bottom();
                stretchCountY += entry->stretchHeight;
            }
            childMinHeight -= spacing;
            childMaxHeight -= spacing;
            outerTop = EntryAt(this, 0)->Margin()->get_top();
            outerBottom = lastBottom;
        }
        else
        {
            // In a row the group needs only the height of its highest child; children of 20 and 34
            // give 34. The smallest top and bottom margins are kept as the outer ones.
            bool first = true;
            for (int32_t i = 0; i < count; ++i)
            {
                GUILayoutEntry* entry = EntryAt(this, i);
                entry->DoCalcHeight();
                RectOffset* margin = entry->Margin();
                if (!IsSpace(entry))
                {
                    const int32_t top = margin->get_top(), bottom = margin->get_bottom();
                    if (first)
                    {
                        outerTop = top;
                        outerBottom = bottom;
                        first = false;
                    }
                    else
                    {
                        outerTop = MinInt(outerTop, top);
                        outerBottom = MinInt(outerBottom, bottom);
                    }
                    childMinHeight = Max(childMinHeight, entry->minHeight);
                    childMaxHeight = Max(childMaxHeight, entry->maxHeight);
                }
                stretchCountY += entry->stretchHeight;
            }
        }
        float topPadding = 0, bottomPadding = 0;
        // As for the width, the outer margins go either into the padding or into groupMargin.
        if (!IsNone(m_Style) || widthOptionGiven)
        {
            topPadding = float(MaxInt(padding->get_top(), outerTop));
            bottomPadding = float(MaxInt(padding->get_bottom(), outerBottom));
        }
        else
        {
            groupMargin->set_top(outerTop);
            groupMargin->set_bottom(outerBottom);
        }
        minHeight = Max(minHeight, childMinHeight + topPadding + bottomPadding);
        // As for the width, a maximum of 0 lets the group follow its children and stretch, and a
        // given one turns stretching off.
        if (maxHeight == 0.0f)
        {
            stretchHeight += stretchCountY + (m_Style->get_stretchHeight() ? 1 : 0);
            maxHeight = childMaxHeight + topPadding + bottomPadding;
        }
        else
            stretchHeight = 0;
        maxHeight = Max(maxHeight, minHeight);
        const float fixedHeight = m_Style->get_fixedHeight();
        // The style's fixed height has the last word, over content and options alike.
        if (fixedHeight != 0.0f)
        {
            maxHeight = minHeight = fixedHeight;
            stretchHeight = 0;
        }
    }

    namespace
    {
        // One axis of a group's placement: x/width or y/height with the matching margins, paddings,
        // measured child sizes and stretch weights.
        struct Axis
        {
            // Chooses the set of fields that the accessors below read; Low stands for left or top
            // and High for right or bottom, so that PlaceGroup() is written once for both axes.
            bool horizontal;
            // Returns a reference because PlaceGroup() writes the group's rectangle through it.
            float& Position(Rect& r) const { return horizontal ? r.m_XMin : r.m_YMin; }
            float& Size(Rect& r) const { return horizontal ? r.m_Width : r.m_Height; }
            int32_t Low(RectOffset* o) const { return horizontal ? o->get_left() : o->get_top(); }
            int32_t High(RectOffset* o) const { return horizontal ? o->get_right() : o->get_bottom(); }
            float Min(GUILayoutEntry* e) const { return horizontal ? e->minWidth : e->minHeight; }
            float Max(GUILayoutEntry* e) const { return horizontal ? e->maxWidth : e->maxHeight; }
            int32_t Stretch(GUILayoutEntry* e) const { return horizontal ? e->stretchWidth : e->stretchHeight; }
            // Goes through the virtual setters, so placing a child that is itself a group places
            // that group's children in turn.
            void Place(GUILayoutEntry* e, float at, float size) const
            {
                if (horizontal)
                    e->DoSetHorizontal(at, size);
                else
                    e->DoSetVertical(at, size);
            }
        };

        // Stores the group's extent on one axis and hands each child its part. Across the
        // direction of the group every child gets the full extent less its insets; along it the
        // children share the space one after another. The measured sizes for the axis must be up
        // to date.
        void PlaceGroup(GUILayoutGroup* group, const Axis& axis, float at, float size)
        {
            Rect& rect = group->rect;
            axis.Position(rect) = at;
            axis.Size(rect) = size;
            RectOffset* padding = group->m_Style->get_padding();
            // The group's own rectangle keeps the position it was given, while its children are
            // placed from 0, relative to the group.
            if (group->resetCoords)
                at = 0;
            const int32_t count = group->entries->m_Size;
            // A vertical group stacks on the vertical axis and a horizontal one on the horizontal
            // axis, so the two flags differ exactly when the children lie one after another on
            // this axis.
            const bool stacking = group->isVertical != axis.horizontal;
            if (!stacking)
            {
                if (!IsNone(group->m_Style))
                {
                    for (int32_t i = 0; i < count; ++i)
                    {
                        GUILayoutEntry* entry = EntryAt(group, i);
                        RectOffset* margin = entry->Margin();
                        // The larger of margin and padding applies on each side, not their sum.
                        // With the group at 10 and 200 wide, margins of 4 and padding of 6, the
                        // child starts at 16 and is offered 188.
                        const float lowInset = float(MaxInt(axis.Low(margin), axis.Low(padding)));
                        const float childAt = at + lowInset;
                        const float childSize = size - float(MaxInt(axis.High(margin), axis.High(padding))) - lowInset;
                        // A stretching child takes the whole offer, even beyond its maximum. Any
                        // other is held to its own range, so one with a maximum of 100 gets 100,
                        // and one whose minimum exceeds the offer reaches past the group.
                        axis.Place(entry, childAt, axis.Stretch(entry) != 0 ? childSize
                                                                           : Clamp(childSize, axis.Min(entry), axis.Max(entry)));
                    }
                }
                else
                {
                    // The group's extent excludes the outer margins recorded in groupMargin, so
                    // they are added back before each child takes off its own. With the group at
                    // 20 and an outer margin of 4, a child with margin 4 starts at 20 and one with
                    // margin 10 at 26.
                    const float clientAt = at - float(axis.Low(group->groupMargin));
                    const float clientSize = size + float(axis.Low(group->groupMargin) + axis.High(group->groupMargin));
                    for (int32_t i = 0; i < count; ++i)
                    {
                        GUILayoutEntry* entry = EntryAt(group, i);
                        RectOffset* margin = entry->Margin();
                        const float childAt = clientAt + float(axis.Low(margin));
                        const float childSize = clientSize - float(axis.Low(margin) + axis.High(margin));
                        axis.Place(entry, childAt, axis.Stretch(entry) != 0 ? childSize
                                                                           : Clamp(childSize, axis.Min(entry), axis.Max(entry)));
                    }
                }
                return;
            }

            if (!IsNone(group->m_Style))
            {
                float lowPadding = float(axis.Low(padding)), highPadding = float(axis.High(padding));
                if (count > 0)
                {
                    // The first and last child's outer margins merge with the padding here. The
                    // loop below therefore leaves no gap before the first control, or that margin
                    // would count twice.
                    lowPadding = Max(lowPadding, float(axis.Low(EntryAt(group, 0)->Margin())));
                    highPadding = Max(highPadding, float(axis.High(EntryAt(group, count - 1)->Margin())));
                }
                at += lowPadding;
                size -= lowPadding + highPadding;
            }
            // What remains is the space for the children and the margins between them; n children
            // have n - 1 spacings.
            size -= group->spacing * float(count - 1);
            const float childMin = axis.horizontal ? group->childMinWidth : group->childMinHeight;
            const float childMax = axis.horizontal ? group->childMaxWidth : group->childMaxHeight;
            const int32_t stretchCount = axis.horizontal ? group->stretchCountX : group->stretchCountY;
            // How far all children grow together from minimum to maximum. Children of 50 to 100
            // and 50 to 150 total 100 to 250; in 175 the share is 0.5 and they get 75 and 100.
            // With less room than the minimum it stays 0 and the children run past the end. Equal
            // totals are kept apart because they would divide by zero.
            const float t = childMin != childMax ? Clamp((size - childMin) / (childMax - childMin), 0.0f, 1.0f) : 0.0f;
            // Only space beyond the total maximum goes to the stretch weights. In the same example
            // with 310 available, 60 are left over; weights of 1 and 2 make that 20 each, and the
            // children get 120 and 190. Without a weight the surplus stays empty at the end.
            const float extra = size > childMax && stretchCount >= 1 ? (size - childMax) / float(stretchCount) : 0.0f;
            int32_t lastHigh = 0;
            bool firstNonSpace = true;
            for (int32_t i = 0; i < count; ++i)
            {
                GUILayoutEntry* entry = EntryAt(group, i);
                const float low = axis.Min(entry), high = axis.Max(entry);
                const float extent = low + (high - low) * t + extra * float(axis.Stretch(entry));
                if (!IsSpace(entry))
                {
                    RectOffset* margin = entry->Margin();
                    // The gap follows the rule used in measuring, the larger of the facing
                    // margins, so that the placed children fill the measured sum.
                    at += float(MaxInt(lastHigh, firstNonSpace ? 0 : axis.Low(margin)));
                    lastHigh = axis.High(margin);
                    firstNonSpace = false;
                }
                // Children get whole units, but the running position stays unrounded so that the
                // errors do not add up: three children of 33.4 start at 0, 33 and 67 and not at 0,
                // 33 and 66.
                axis.Place(entry, Round(at), Round(extent));
                at += extent + group->spacing;
            }
        }
    }

    void GUILayoutGroup::SetHorizontal(float x, float width) { PlaceGroup(this, Axis{true}, x, width); }

    void GUILayoutGroup::SetVertical(float y, float height)
    {
        if (entries->m_Size == 0)
        {
            rect.m_YMin = y;
            rect.m_Height = height;
            return;
        }
        PlaceGroup(this, Axis{false}, y, height);
    }

    // Prints the group's own line through the entry's version, then its children one level deeper.
    // The shared indent must be lowered again by the amount it was raised.
    ManagedString* GUILayoutGroup::ToString()
    {
        std::string text = ManagedStringToUtf8(GUILayoutEntry::ToString());
        char line[64];
        std::snprintf(line, sizeof(line), " {%g}\n", double(childMinHeight));
        text += line;
        indent += 4;
        for (int32_t i = 0; i < entries->m_Size; ++i)
        {
            GUILayoutEntry* entry = EntryAt(this, i);
            // The call goes through the virtual ToString of the root class, so a child group
            // prints its whole subtree.
            ManagedString* child = CallManagedVirtual<ManagedString*>(entry, FindManagedMethod(&ManagedCore::g_Object, "ToString", 0));
            text += ManagedStringToUtf8(child) + "\n";
        }
        indent -= 4;
        // A string cannot be made with a negative length, so an indent below zero counts as none.
        text += std::string(size_t(indent > 0 ? indent : 0), ' ') + "]";
        return Text(text);
    }

    // ---- GUIScrollGroup -------------------------------------------------------------------------

    void GUIScrollGroup::Ctor()
    {
        // The group's constructor runs first because it sets up everything the scroll group relies
        // on. Scrolling is allowed on both axes until a caller turns one off.
        GUILayoutGroup::Ctor();
        allowHorizontalScroll = allowVerticalScroll = true;
        needsHorizontalScrollbar = needsVerticalScrollbar = false;
    }

    // Keeps two measurements apart: calcMinWidth and calcMaxWidth hold what the content needs,
    // minWidth and maxWidth what the view asks of its parent. A scrolling view can be much
    // narrower than its content.
    void GUIScrollGroup::CalcWidth()
    {
        const float rememberedMin = minWidth, rememberedMax = maxWidth;
        // The limits are cleared so that the content is measured by itself; a minimum from an
        // option would otherwise be taken for content and could call up a scrollbar.
        if (allowHorizontalScroll)
            minWidth = maxWidth = 0;
        GUILayoutGroup::CalcWidth();
        calcMinWidth = minWidth;
        calcMaxWidth = maxWidth;
        if (allowHorizontalScroll)
        {
            // A given minimum is restored. Without one the view asks for 32 at most: content
            // needing 400 gives a minimum of 32, while content needing 20 keeps 20.
            if (rememberedMin != 0.0f)
                minWidth = rememberedMin;
            else if (minWidth > 32.0f)
                minWidth = 32.0f;
            if (rememberedMax != 0.0f)
            {
                // A given maximum is restored too and stops the stretching that measuring without
                // limits may have turned on.
                maxWidth = rememberedMax;
                stretchWidth = 0;
            }
        }
    }

    void GUIScrollGroup::SetHorizontal(float x, float width)
    {
        // Content that does not fit is laid out at its full minimum width and scrolled: in a view
        // 300 wide, content needing 400 is placed in 400, with a client width of 400.
        if (allowHorizontalScroll && width < calcMinWidth)
        {
            needsHorizontalScrollbar = true;
            minWidth = calcMinWidth;
            maxWidth = calcMaxWidth;
            GUILayoutGroup::SetHorizontal(x, calcMinWidth);
            // The base placement stored the content's width in the rectangle; the view itself is
            // only as wide as it was told to be.
            rect.m_Width = width;
            clientWidth = calcMinWidth;
            return;
        }
        // The flag is cleared here because a group can be placed more than once in a layout;
        // SetVertical() places it again when it needs room for a vertical bar.
        needsHorizontalScrollbar = false;
        if (allowHorizontalScroll)
        {
            minWidth = calcMinWidth;
            maxWidth = calcMaxWidth;
        }
        GUILayoutGroup::SetHorizontal(x, width);
        rect.m_Width = width;
        clientWidth = width;
    }

    namespace
    {
        // The room a bar takes is its fixed thickness plus the margin on the side facing the
        // content; a view without a bar style reserves nothing.
        float ScrollbarHeight(GUIStyle* bar)
        {
            return bar != nullptr ? bar->get_fixedHeight() + float(bar->get_margin()->get_top()) : 0.0f;
        }
        float ScrollbarWidth(GUIStyle* bar)
        {
            return bar != nullptr ? bar->get_fixedWidth() + float(bar->get_margin()->get_left()) : 0.0f;
        }
    }

    // Must follow SetHorizontal(), which decides whether a horizontal bar is needed and gives
    // wrapped content its width.
    void GUIScrollGroup::CalcHeight()
    {
        const float rememberedMin = minHeight, rememberedMax = maxHeight;
        if (allowVerticalScroll)
            minHeight = maxHeight = 0;
        GUILayoutGroup::CalcHeight();
        // Taken before the bar is added, so that these stay the height of the content alone, which
        // SetVertical() compares with the room left above the bar.
        calcMinHeight = minHeight;
        calcMaxHeight = maxHeight;
        if (needsHorizontalScrollbar)
        {
            const float bar = ScrollbarHeight(horizontalScrollbar);
            minHeight += bar;
            maxHeight += bar;
        }
        if (allowVerticalScroll)
        {
            // The limit of 32 includes the bar: content of 500 with a bar of 15 has a maximum of
            // 515 but still a minimum of 32.
            if (rememberedMin != 0.0f)
                minHeight = rememberedMin;
            else if (minHeight > 32.0f)
                minHeight = 32.0f;
            if (rememberedMax != 0.0f)
            {
                maxHeight = rememberedMax;
                stretchHeight = 0;
            }
        }
    }

    // Decides whether the content has to scroll vertically, after taking off the height of a
    // horizontal bar. A view of 200 with a bar of 15 offers 185, so content needing 500 is placed
    // at 500 and scrolls.
    void GUIScrollGroup::SetVertical(float y, float height)
    {
        float available = height;
        if (needsHorizontalScrollbar)
            available -= ScrollbarHeight(horizontalScrollbar);
        if (allowVerticalScroll && available < calcMinHeight)
        {
            // A vertical bar takes up width, so the children are placed again in what remains,
            // though not narrower than their minimum: 300 less a bar of 15 gives 285. With a
            // horizontal bar the content already has its minimum width, so there is nothing to
            // redo.
            if (!needsHorizontalScrollbar)
            {
                clientWidth = rect.m_Width - ScrollbarWidth(verticalScrollbar);
                if (clientWidth < calcMinWidth)
                    clientWidth = calcMinWidth;
                // Saved because the call below stores the narrower client width in the rectangle,
                // while the view itself keeps its full width.
                const float width = rect.m_Width;
                SetHorizontal(rect.m_XMin, clientWidth);
                // The heights are measured again since wrapped text may have grown taller in the
                // narrower width; the placement below uses the new calcMinHeight.
                CalcHeight();
                rect.m_Width = width;
            }
            const float previousMin = minHeight, previousMax = maxHeight;
            // The content's own limits hold only while its children are placed; afterwards the
            // view's limits come back.
            minHeight = calcMinHeight;
            maxHeight = calcMaxHeight;
            GUILayoutGroup::SetVertical(y, calcMinHeight);
            minHeight = previousMin;
            maxHeight = previousMax;
            // The visible height goes back into the rectangle, while clientHeight keeps the full
            // height of the content.
            rect.m_Height = height;
            clientHeight = calcMinHeight;
            return;
        }
        if (allowVerticalScroll)
        {
            minHeight = calcMinHeight;
            maxHeight = calcMaxHeight;
        }
        // The content fits: its children share the room above the bar, and the rectangle still
        // covers the bar.
        GUILayoutGroup::SetVertical(y, available);
        rect.m_Height = height;
        clientHeight = available;
    }

    // ---- the grid and word-wrap sizers ----------------------------------------------------------

    int32_t GUIGridEntry::get_rows() const
    {
        // Guards the division below. A partly filled last row counts as a row: 7 contents at 3 per
        // row make 3 rows.
        if (xCount < 1)
            return 0;
        return count / xCount + (count % xCount != 0 ? 1 : 0);
    }

    // The whole grid is one entry. The constructor settles a smallest and a largest button size,
    // from the style's fixed size first, then from the options, then from the contents, and
    // multiplies them out to the grid's range.
    void GUIGridEntry::Ctor(ManagedArray* contents, int32_t buttonsPerRow, GUIStyle* buttonStyle, ManagedArray* options)
    {
        GUILayoutEntry::Ctor(0, 0, 0, 0, GUIStyle::get_none());
        count = contents != nullptr ? contents->length : 0;
        xCount = buttonsPerRow;
        // Runs after the base constructor, which was given none, so that the stretch flags and
        // m_Style come from the button style; the options follow and may override them.
        DoApplyStyleSettings(buttonStyle);
        DoApplyOptions(options);
        // -1 marks a size that is still open; each step below fills only what the steps before it
        // left at -1.
        minButtonWidth = maxButtonWidth = minButtonHeight = maxButtonHeight = -1;
        // With no columns or no contents the limits stay as the options left them. This also keeps
        // the divisions by the column and row counts below from dividing by zero.
        if (xCount < 1 || count == 0)
            return;
        const int32_t rows = get_rows();
        RectOffset* margin = buttonStyle->get_margin();
        // Between two buttons lies the larger of the two margins: left 4 and right 6 in 3 columns
        // take up 12.
        const float horizontalSpacing = float(MaxInt(margin->get_left(), margin->get_right()) * (xCount - 1));
        const float verticalSpacing = float(MaxInt(margin->get_top(), margin->get_bottom()) * (rows - 1));
        if (buttonStyle->get_fixedWidth() != 0.0f)
            minButtonWidth = maxButtonWidth = buttonStyle->get_fixedWidth();
        if (buttonStyle->get_fixedHeight() != 0.0f)
            minButtonHeight = maxButtonHeight = buttonStyle->get_fixedHeight();
        if (minButtonWidth == -1.0f)
        {
            // An option speaks for the whole grid, so the gaps come off before dividing: a width
            // of 300 with gaps of 12 in 3 columns leaves 96 per button.
            if (minWidth != 0.0f)
                minButtonWidth = (minWidth - horizontalSpacing) / float(xCount);
            if (maxWidth != 0.0f)
                maxButtonWidth = (maxWidth - horizontalSpacing) / float(xCount);
        }
        if (minButtonHeight == -1.0f)
        {
            if (minHeight != 0.0f)
                minButtonHeight = (minHeight - verticalSpacing) / float(rows);
            if (maxHeight != 0.0f)
                maxButtonHeight = (maxHeight - verticalSpacing) / float(rows);
        }
        // The contents are measured only when a size is still open, as every button has to be
        // measured for it.
        if (minButtonWidth == -1.0f || maxButtonWidth == -1.0f || minButtonHeight == -1.0f || maxButtonHeight == -1.0f)
        {
            float widest = 0, highest = 0;
            for (int32_t i = 0; i < contents->length; ++i)
            {
                const Vector2 size = buttonStyle->CalcSize(contents->At<GUIContent*>(i));
                widest = Max(widest, size.x);
                highest = Max(highest, size.y);
            }
            if (minButtonWidth == -1.0f)
                minButtonWidth = maxButtonWidth != -1.0f ? Min(widest, maxButtonWidth) : widest;
            if (maxButtonWidth == -1.0f)
                maxButtonWidth = Max(widest, minButtonWidth);
            if (minButtonHeight == -1.0f)
                minButtonHeight = maxButtonHeight != -1.0f ? Min(highest, maxButtonHeight) : highest;
            if (maxButtonHeight == -1.0f)
                maxButtonHeight = Max(maxHeight, minButtonHeight);
        }
        // The reverse of the division above: 96 for each of 3 columns plus gaps of 12 makes 300
        // again.
        minWidth = minButtonWidth * float(xCount) + horizontalSpacing;
        maxWidth = maxButtonWidth * float(xCount) + horizontalSpacing;
        minHeight = minButtonHeight * float(rows) + verticalSpacing;
        maxHeight = maxButtonHeight * float(rows) + verticalSpacing;
    }

    void GUIWordWrapEntry::Ctor(GUIStyle* style, GUIContent* content, ManagedArray* options)
    {
        // The sizes start at 0, meaning not measured yet; CalcWidth() and CalcHeight() fill in
        // what the options do not.
        GUILayoutEntry::Ctor(0, 0, 0, 0, style);
        // The text is measured only when the tree is laid out, after the control's call has
        // returned, so the entry keeps a content object of its own in case the caller's is changed
        // in the meantime.
        auto* copy = static_cast<GUIContent*>(AllocateManagedObject(&GUIContent::s_ManagedClass));
        copy->Ctor(content);
        m_WrapContent = copy;
        DoApplyOptions(options);
        // Saved at this point, when the heights can only come from the options. Later measurements
        // overwrite minHeight and maxHeight, and a group may be measured twice, so the given
        // values need a place of their own.
        m_ForcedMinHeight = minHeight;
        m_ForcedMaxHeight = maxHeight;
    }

    void GUIWordWrapEntry::CalcWidth()
    {
        // Both limits are already known, from the options or from an earlier measurement, so the
        // text need not be measured.
        if (minWidth != 0.0f && maxWidth != 0.0f)
            return;
        float least = 0, widest = 0;
        m_Style->CalcMinMaxWidth(m_WrapContent, &least, &widest);
        // Rounded up so that the entry is not a fraction narrower than the text needs, which could
        // cause another line break.
        if (minWidth == 0.0f)
            minWidth = std::ceil(least);
        if (maxWidth == 0.0f)
            maxWidth = std::ceil(widest);
    }

    void GUIWordWrapEntry::CalcHeight()
    {
        if (m_ForcedMinHeight != 0.0f && m_ForcedMaxHeight != 0.0f)
            return;
        // Relies on the width set by SetHorizontal(); the height is measured afresh on each call,
        // because the width may have changed since.
        const float height = m_Style->CalcHeight(m_WrapContent, rect.m_Width);
        minHeight = m_ForcedMinHeight != 0.0f ? m_ForcedMinHeight : height;
        maxHeight = m_ForcedMaxHeight != 0.0f ? m_ForcedMaxHeight : height;
    }

    // ---- the caches -----------------------------------------------------------------------------

    void GUILayoutCache::Ctor()
    {
        // The top-level group is also the bottom of the stack, so that ending the outermost nested
        // group finds it again there.
        topLevel = NewGroup();
        auto* stack = static_cast<ZelkoEngineInternal::ObjectStack*>(AllocateManagedObject(&ZelkoEngineInternal::ObjectStack::s_ManagedClass));
        stack->Ctor();
        layoutGroups = stack;
        layoutGroups->Push(topLevel);
        windows = NewGroup();
    }

    // Owners and windows have separate dictionaries because their ids are independent: a window
    // and an owner may have the same number.
    GUILayoutCacheDictionary* GUILayoutUtility::ownerCaches = nullptr;
    GUILayoutCacheDictionary* GUILayoutUtility::windowCaches = nullptr;
    // A record of its own into which SelectCache() copies the chosen cache's references. Opening a
    // nested group changes topLevel here only, so the cache itself still refers to the root of its
    // tree.
    GUILayoutCache* GUILayoutUtility::current = nullptr;
    Rect GUILayoutUtility::usedEventRect = Rect{0, 0, 1, 1};
    GUIStyle* GUILayoutUtility::spaceStyleInstance = nullptr;

    namespace
    {
        GUILayoutCacheDictionary* NewCacheDictionary()
        {
            auto* caches = static_cast<GUILayoutCacheDictionary*>(AllocateManagedObject(&GUILayoutCacheDictionary::s_ManagedClass));
            caches->Ctor();
            return caches;
        }

        GUILayoutCache* NewCache()
        {
            auto* cache = static_cast<GUILayoutCache*>(AllocateManagedObject(&GUILayoutCache::s_ManagedClass));
            cache->Ctor();
            return cache;
        }

        GUILayoutCache& Current()
        {
            // The statics are made by the class initialiser, so it has to have run before current
            // is used.
            EnsureManagedClassInitialized(&GUILayoutUtility::s_ManagedClass);
            return *GUILayoutUtility::current;
        }

        // The previous frame's top-level (or windows) group of a cache, emptied and set back to
        // what a new group holds: nothing but the cache and current refer to it (child groups
        // are made anew in every Layout event), so reusing it cannot be told from a new one, and
        // a Layout event allocates nothing, not even the native margin record a new group owns.
        GUILayoutGroup* RenewedGroup(GUILayoutGroup* previous)
        {
            // Only a plain group is taken over; a missing one, or one of a derived class, is
            // replaced by a new plain group.
            if (previous == nullptr || previous->klass != &GUILayoutGroup::s_ManagedClass)
                return NewGroup();
            previous->ResetToNew();
            return previous;
        }

        // A new top level (with style and options for a window) for the cache and current.
        void StartTree(GUILayoutCache* cache, GUIStyle* style, int32_t windowID, ManagedArray* options)
        {
            // The style is applied before the options because it resets the stretch weights that
            // the options may set.
            GUILayoutGroup* top = RenewedGroup(cache->topLevel);
            if (style != nullptr)
                top->set_style(style);
            top->windowID = windowID;
            if (options != nullptr)
                top->DoApplyOptions(options);
            cache->topLevel = top;
            // Emptying the stack also drops groups that an earlier pass opened and did not end, so
            // an imbalance does not carry over into the new tree.
            cache->layoutGroups->Clear();
            cache->layoutGroups->Push(top);
            cache->windows = RenewedGroup(cache->windows);
            GUILayoutCache& current = Current();
            // SelectCache() copied the references before this ran, so they are copied again in
            // case a group was replaced.
            current.topLevel = cache->topLevel;
            current.layoutGroups = cache->layoutGroups;
            current.windows = cache->windows;
        }
    }

    namespace
    {
        // The caches SelectCache found last, one slot per id modulo the slot count: every owner
        // and window of a screen selects its cache several times an event. Caches are never
        // removed from their dictionary, so an entry stays right while the dictionary is the same;
        // the slots are forgotten whenever the dictionaries are made, so a later dictionary at a
        // reused address cannot match them.
        struct SelectedCache
        {
            // The dictionary is part of the key because owners and windows share the slots, and
            // their ids may be equal.
            const GUILayoutCacheDictionary* caches = nullptr;
            int32_t id = 0;
            GUILayoutCache* cache = nullptr;
        };
        struct SelectedCaches
        {
            static constexpr uint32_t kSlots = 64;
            SelectedCache slots[kSlots];
            // The cast to unsigned keeps negative ids in range: -5 lands in slot 59. Ids that are
            // a multiple of 64 apart share a slot and push each other out, which costs a
            // dictionary lookup but gives no wrong result, as the full id is compared.
            SelectedCache& For(int32_t id) { return slots[uint32_t(id) % kSlots]; }
        };
        SelectedCaches s_LastSelected;

        // The layout's native statics go with the runtime, as every static does.
        void CleanupLayoutStatics(void*)
        {
            // These hold pointers into the managed heap and the class records, so none may be kept
            // for a later runtime; they are found again on first use.
            s_LastSelected = SelectedCaches();
            s_Virtuals = EntryVirtuals();
            s_VirtualsFound = false;
        }
        InitCleanupRegistry::Node s_LayoutStaticsNode;
        // Only a cleanup function is registered; there is no start-up step, since everything here
        // is filled on demand.
        RegisterInitCleanup s_LayoutStaticsRegistration(s_LayoutStaticsNode, nullptr, &CleanupLayoutStatics, 0);
    }

    void GUILayoutUtility::StaticInitialize()
    {
        // Cleared before the new dictionaries exist, so no slot can refer to an older one.
        s_LastSelected = SelectedCaches();
        ownerCaches = NewCacheDictionary();
        windowCaches = NewCacheDictionary();
        current = NewCache();
        usedEventRect = Rect{0, 0, 1, 1};
    }

    // Finds or creates the tree for an id and makes it the current one. Only references are
    // copied, so entries added through current go into the cache's own groups.
    GUILayoutCache* GUILayoutUtility::SelectCache(int32_t id, bool isWindow)
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        GUILayoutCacheDictionary* caches = isWindow ? windowCaches : ownerCaches;
        GUILayoutCache* cache = nullptr;
        // A pass selects its owner's cache at its start and again at its end.
        SelectedCache& last = s_LastSelected.For(id);
        // The null test matters for id 0: an unused slot also holds id 0 and no dictionary, and
        // must not pass for a match.
        if (last.caches == caches && last.id == id && caches != nullptr)
            cache = last.cache;
        else
        {
            if (!caches->TryGetValue(id, &cache) || cache == nullptr)
            {
                // The first pass of an owner or window creates its cache, and a null entry in the
                // dictionary is replaced in the same way.
                cache = NewCache();
                caches->set_Item(id, cache);
            }
            last = SelectedCache{caches, id, cache};
        }
        current->topLevel = cache->topLevel;
        current->layoutGroups = cache->layoutGroups;
        current->windows = cache->windows;
        return cache;
    }

    // The Layout event starts an empty tree. Any other event keeps the tree of the last Layout
    // event, so that GetNext() can return the rectangles worked out there.
    void GUILayoutUtility::Begin(int32_t instanceID)
    {
        GUILayoutCache* cache = SelectCache(instanceID, false);
        if (CurrentEventType() == int32_t(EventType::Layout))
            StartTree(cache, nullptr, -1, nullptr);
    }

    void GUILayoutUtility::BeginWindow(int32_t windowID, GUIStyle* style, ManagedArray* options)
    {
        GUILayoutCache* cache = SelectCache(windowID, true);
        // A missing style becomes none because StartTree() leaves the style alone when it is given
        // null.
        if (CurrentEventType() == int32_t(EventType::Layout))
            StartTree(cache, style != nullptr ? style : GUIStyle::get_none(), windowID, options);
    }

    // Lays out the groups that stand on their own and not inside a parent's flow, each by its own
    // limits. Every entry must be a group; any other raises an invalid-cast exception.
    void GUILayoutUtility::LayoutFreeGroup(GUILayoutGroup* toplevel)
    {
        for (int32_t i = 0; i < toplevel->entries->m_Size; ++i)
        {
            GUILayoutEntry* entry = EntryAt(toplevel, i);
            if (!ManagedClassHasParent(entry->klass, &GUILayoutGroup::s_ManagedClass) && entry->klass != &GUILayoutGroup::s_ManagedClass)
                RaiseManagedExceptionByName("System", "InvalidCastException", "A free layout group holds an entry that is not a group");
            LayoutSingleGroup(static_cast<GUILayoutGroup*>(entry));
        }
        // The cursor goes back to the start so that the following event finds the first group
        // first.
        toplevel->ResetCursor();
    }

    void GUILayoutUtility::LayoutSingleGroup(GUILayoutGroup* i)
    {
        // A group that is not a window keeps the position already in its rectangle and takes its
        // measured maximum, held to the limits it had before measuring.
        if (!i->isWindow)
        {
            // A remembered maximum of 0 is no limit: the group keeps its measured size.
            const float rememberedMinWidth = i->minWidth, rememberedMaxWidth = i->maxWidth;
            i->DoCalcWidth();
            i->DoSetHorizontal(i->rect.m_XMin, ClampToRange(i->maxWidth, rememberedMinWidth, rememberedMaxWidth));
            const float rememberedMinHeight = i->minHeight, rememberedMaxHeight = i->maxHeight;
            i->DoCalcHeight();
            i->DoSetVertical(i->rect.m_YMin, ClampToRange(i->maxHeight, rememberedMinHeight, rememberedMaxHeight));
            return;
        }
        // A window takes its position and size from the engine, held to the range its contents
        // allow: a window 100 wide whose contents need 150 becomes 150 wide.
        i->DoCalcWidth();
        const Rect window = Internal_GetWindowRect(i->windowID);
        i->DoSetHorizontal(window.m_XMin, Clamp(window.m_Width, i->minWidth, i->maxWidth));
        i->DoCalcHeight();
        i->DoSetVertical(window.m_YMin, Clamp(window.m_Height, i->minHeight, i->maxHeight));
        // The adjusted rectangle is reported back, so that the engine's window has the size its
        // contents were laid out for.
        Internal_MoveWindow(i->windowID, i->rect);
    }

    // Lays out the current tree at the end of a Layout event and then the free groups. Width is
    // settled before height on every path.
    void GUILayoutUtility::Layout()
    {
        GUILayoutCache& cache = Current();
        GUILayoutGroup* top = cache.topLevel;
        if (top->windowID == -1)
        {
            const float pixelsPerPoint = GUIUtility::get_pixelsPerPoint();
            top->DoCalcWidth();
            // The screen size is in pixels and the layout in points, hence the division: 1920
            // pixels at 2 per point are 960. The tree gets no more than its own maximum, so one
            // that does not stretch stays at its natural size.
            top->DoSetHorizontal(0, Min(float(Screen::get_width()) / pixelsPerPoint, top->maxWidth));
            top->DoCalcHeight();
            top->DoSetVertical(0, Min(float(Screen::get_height()) / pixelsPerPoint, top->maxHeight));
        }
        else
            LayoutSingleGroup(top);
        LayoutFreeGroup(cache.windows);
    }

    // Differs from Layout() in that the top level gets the full screen size even beyond its
    // maximum, and its windowID is not looked at.
    void GUILayoutUtility::LayoutWholeScreen()
    {
        GUILayoutCache& cache = Current();
        GUILayoutGroup* top = cache.topLevel;
        if (top == nullptr)
        {
            Debug::LogError(Text("GUI layout: there is no layout to lay out over the whole screen"));
            return;
        }
        const float pixelsPerPoint = GUIUtility::get_pixelsPerPoint();
        top->DoCalcWidth();
        top->DoSetHorizontal(0, float(Screen::get_width()) / pixelsPerPoint);
        top->DoCalcHeight();
        top->DoSetVertical(0, float(Screen::get_height()) / pixelsPerPoint);
        LayoutFreeGroup(cache.windows);
    }

    // Opens a group and makes it the one that later controls are added to or read from, until
    // EndLayoutGroup(). In a Layout or Used event the group is created; in others the one from the
    // Layout event is returned, with its rectangle.
    GUILayoutGroup* GUILayoutUtility::BeginLayoutGroup(GUIStyle* style, ManagedArray* options, System::Type* groupClass)
    {
        GUILayoutCache& cache = Current();
        GUILayoutGroup* group = nullptr;
        const int32_t type = CurrentEventType();
        // The Used event is included because GetRect() then does not advance the cursor either; a
        // group taken from the tree would no longer match the call.
        if (type == int32_t(EventType::Layout) || type == int32_t(EventType::Used))
        {
            ManagedClass* klass = groupClass != nullptr ? groupClass->m_Class : nullptr;
            // The class comes from the caller and the object is used as a group from here on, so
            // anything not derived from GUILayoutGroup is refused before it is allocated.
            if (klass == nullptr ||
                (klass != &GUILayoutGroup::s_ManagedClass && !ManagedClassHasParent(klass, &GUILayoutGroup::s_ManagedClass)))
                RaiseManagedExceptionByName("System", "ArgumentException", "GUI layout: the group class is not a layout group");
            group = static_cast<GUILayoutGroup*>(AllocateManagedObject(klass));
            // A scroll group needs its own constructor to allow scrolling; any other derived class
            // gets the plain group's.
            if (klass == &GUIScrollGroup::s_ManagedClass)
                static_cast<GUIScrollGroup*>(group)->Ctor();
            else
                group->Ctor();
            GUIStyle* applied = style != nullptr ? style : GUIStyle::get_none();
            group->m_Style = applied;
            group->DoApplyStyleSettings(applied);
            if (options != nullptr)
                group->DoApplyOptions(options);
            // Added to the enclosing group, which topLevel still refers to at this point; it is
            // switched over only below.
            cache.topLevel->Add(group);
        }
        else
        {
            GUILayoutEntry* entry = cache.topLevel->GetNext();
            // The order of calls must match the Layout event: finding a plain control where a
            // group is begun shows that it does not, and the cast below would not hold.
            if (entry->klass != &GUILayoutGroup::s_ManagedClass && !ManagedClassHasParent(entry->klass, &GUILayoutGroup::s_ManagedClass))
            {
                const std::string message = "GUI layout: a group was begun where the Layout event had another control (event " +
                                            std::to_string(type) + ")";
                RaiseManagedExceptionByName("System", "ArgumentException", message.c_str());
            }
            group = static_cast<GUILayoutGroup*>(entry);
            // The children are handed out from the first again, as the cursor may still stand
            // where the last event left it.
            group->ResetCursor();
        }
        // The top of the stack and topLevel must stay the same group; EndLayoutGroup() restores
        // topLevel from the stack.
        cache.layoutGroups->Push(group);
        cache.topLevel = group;
        return group;
    }

    void GUILayoutUtility::EndLayoutGroup()
    {
        GUILayoutCache& cache = Current();
        // One End too many is logged and otherwise ignored, with topLevel unchanged.
        if (cache.layoutGroups->get_Count() == 0)
        {
            Debug::LogError(Text("GUI layout: a group was ended without a group begun before it"));
            return;
        }
        cache.layoutGroups->Pop();
        // If the root itself was popped, a detached group takes its place so that topLevel is not
        // null and further controls still have a group to go to.
        if (cache.layoutGroups->get_Count() == 0)
            cache.topLevel = NewGroup();
        else
            cache.topLevel = static_cast<GUILayoutGroup*>(cache.layoutGroups->Peek());
    }

    // In the Layout event this only records what the control needs, and the position is not yet
    // known. In later events it returns the rectangle that the layout worked out.
    Rect GUILayoutUtility::GetRect(GUIContent* content, GUIStyle* style, ManagedArray* options)
    {
        GUIUtility::RequireGuiPass();
        GUILayoutCache& cache = Current();
        const int32_t type = CurrentEventType();
        if (type == int32_t(EventType::Layout))
        {
            // With such a style the height is not known until the width is, so nothing is measured
            // here and the entry does it during layout.
            if (style->get_heightDependsOnWidth())
            {
                auto* entry = static_cast<GUIWordWrapEntry*>(AllocateManagedObject(&GUIWordWrapEntry::s_ManagedClass));
                entry->Ctor(style, content, options);
                cache.topLevel->Add(entry);
            }
            else
            {
                // Only the two maximum options limit the measurement; 0 is passed where none is
                // given. The full set of options is applied to the entry afterwards.
                Vector2 constraints{0, 0};
                if (options != nullptr)
                    for (int32_t i = 0; i < options->length; ++i)
                    {
                        GUILayoutOption* option = OptionAt(options, i);
                        if (option->type == GUILayoutOption::maxWidth)
                            constraints.x = OptionFloat(option);
                        else if (option->type == GUILayoutOption::maxHeight)
                            constraints.y = OptionFloat(option);
                    }
                const Vector2 size = style->CalcSizeWithConstraints(content, constraints);
                auto* entry = static_cast<GUILayoutEntry*>(AllocateManagedObject(&GUILayoutEntry::s_ManagedClass));
                // Minimum and maximum both start at the measured size, so the control keeps that
                // size unless an option or a stretch weight says otherwise.
                entry->Ctor(size.x, size.x, size.y, size.y, style, options);
                cache.topLevel->Add(entry);
            }
            return usedEventRect;
        }
        // No entry is taken in a Used event, so the cursor stays where it was.
        if (type == int32_t(EventType::Used))
            return usedEventRect;
        return cache.topLevel->GetNext()->rect;
    }

    // The grid takes up a single entry however many buttons it has, so one call returns the
    // rectangle for all of them; dividing it among the buttons is left to the caller.
    Rect GUILayoutUtility::GetGridRect(ManagedArray* contents, int32_t xCount, GUIStyle* style, ManagedArray* options)
    {
        GUILayoutCache& cache = Current();
        const int32_t type = CurrentEventType();
        if (type == int32_t(EventType::Layout))
        {
            auto* grid = static_cast<GUIGridEntry*>(AllocateManagedObject(&GUIGridEntry::s_ManagedClass));
            grid->Ctor(contents, xCount, style, options);
            cache.topLevel->Add(grid);
            return Rect{0, 0, 0, 0};
        }
        if (type == int32_t(EventType::Used))
            return usedEventRect;
        return cache.topLevel->GetNext()->rect;
    }

    // Made on first use and kept, because IsSpace() recognises a space by this very object; a
    // second instance would be taken for an ordinary style.
    GUIStyle* GUILayoutUtility::get_spaceStyle()
    {
        if (spaceStyleInstance == nullptr)
        {
            auto* style = static_cast<GUIStyle*>(AllocateManagedObject(&GUIStyle::s_ManagedClass));
            style->Ctor();
            spaceStyleInstance = style;
        }
        // The instance is shared, so every call turns stretching off again in case a user of it
        // turned it on. Entries already made are not affected, as they copied their weight when
        // the style was applied.
        spaceStyleInstance->set_stretchWidth(false);
        return spaceStyleInstance;
    }

    Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
    {
        // Starts at zero so that the result is defined even if the call writes nothing.
        Rect result{};
        s_GetWindowRect(windowID, &result);
        return result;
    }

    void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect r) { s_MoveWindow(windowID, &r); }
}

// ---- registration -----------------------------------------------------------------------------

using namespace ZelkoEngine;

#define PUBLIC kManagedMethodPublic
#define ACCESSOR (kManagedMethodPublic | kManagedMethodSpecialName)
// The classes overload Ctor, so the cast to the given signature selects the one to register.
#define CTOR(SIGNATURE) ZELKO_METHOD_NAMED(static_cast<SIGNATURE>(&Self::Ctor), ".ctor", ACCESSOR)

// The class records the runtime works from, base classes before derived ones. EntryMethod() finds
// GUILayoutEntry's virtual methods by the names registered here, so a rename must be made in both
// places. A derived class registers again each method it overrides, and a new override needs its
// own line for the dispatched calls to reach it.
ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUILayoutOption, IMGUI_MODULE, "ZelkoEngine", "GUILayoutOption", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(type, kManagedFieldPrivate)
    ZELKO_FIELD(value, kManagedFieldPrivate)
    CTOR(void (GUILayoutOption::*)(int32_t, ManagedObject*))
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUILayoutEntry, IMGUI_MODULE, "ZelkoEngine", "GUILayoutEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(minWidth, kManagedFieldPublic) ZELKO_FIELD(maxWidth, kManagedFieldPublic)
    ZELKO_FIELD(minHeight, kManagedFieldPublic) ZELKO_FIELD(maxHeight, kManagedFieldPublic)
    ZELKO_FIELD(rect, kManagedFieldPublic)
    ZELKO_FIELD(stretchWidth, kManagedFieldPublic) ZELKO_FIELD(stretchHeight, kManagedFieldPublic)
    ZELKO_FIELD(m_Style, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::usedEventRect, "usedEventRect", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::indent, "indent", kManagedFieldFamily)
    CTOR(void (GUILayoutEntry::*)(float, float, float, float, GUIStyle*))
    CTOR(void (GUILayoutEntry::*)(float, float, float, float, GUIStyle*, ManagedArray*))
    ZELKO_METHOD(get_style, ACCESSOR) ZELKO_METHOD(set_style, ACCESSOR)
    ZELKO_VIRTUAL_METHOD(get_margin, ACCESSOR)
    ZELKO_VIRTUAL_METHOD(CalcWidth, PUBLIC) ZELKO_VIRTUAL_METHOD(CalcHeight, PUBLIC)
    ZELKO_VIRTUAL_METHOD(SetHorizontal, PUBLIC) ZELKO_VIRTUAL_METHOD(SetVertical, PUBLIC)
    ZELKO_VIRTUAL_METHOD(ApplyStyleSettings, kManagedMethodFamily) ZELKO_VIRTUAL_METHOD(ApplyOptions, PUBLIC)
    ZELKO_VIRTUAL_METHOD(ToString, PUBLIC)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUILayoutEntryList, "mscorlib.dll", "System.Collections.Generic", "List`1", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_LIST_MEMBERS(&ZelkoEngine::GUILayoutEntry::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUILayoutGroup, IMGUI_MODULE, "ZelkoEngine", "GUILayoutGroup", ZelkoEngine::GUILayoutEntry)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(entries, kManagedFieldPublic) ZELKO_FIELD(isVertical, kManagedFieldPublic)
    ZELKO_FIELD(resetCoords, kManagedFieldPublic) ZELKO_FIELD(spacing, kManagedFieldPublic)
    ZELKO_FIELD(sameSize, kManagedFieldPublic) ZELKO_FIELD(isWindow, kManagedFieldPublic)
    ZELKO_FIELD(windowID, kManagedFieldPublic) ZELKO_FIELD(cursor, kManagedFieldPrivate)
    ZELKO_FIELD(stretchCountX, kManagedFieldFamily) ZELKO_FIELD(stretchCountY, kManagedFieldFamily)
    ZELKO_FIELD(heightOptionGiven, kManagedFieldFamily) ZELKO_FIELD(widthOptionGiven, kManagedFieldFamily)
    ZELKO_FIELD(childMinWidth, kManagedFieldFamily) ZELKO_FIELD(childMaxWidth, kManagedFieldFamily)
    ZELKO_FIELD(childMinHeight, kManagedFieldFamily) ZELKO_FIELD(childMaxHeight, kManagedFieldFamily)
    ZELKO_FIELD(groupMargin, kManagedFieldPrivate)
    CTOR(void (GUILayoutGroup::*)())
    ZELKO_METHOD(Add, PUBLIC) ZELKO_METHOD(GetNext, PUBLIC) ZELKO_METHOD(ResetCursor, PUBLIC)
    ZELKO_VIRTUAL_METHOD(get_margin, ACCESSOR)
    ZELKO_VIRTUAL_METHOD(ApplyStyleSettings, kManagedMethodFamily) ZELKO_VIRTUAL_METHOD(ApplyOptions, PUBLIC)
    ZELKO_VIRTUAL_METHOD(CalcWidth, PUBLIC) ZELKO_VIRTUAL_METHOD(CalcHeight, PUBLIC)
    ZELKO_VIRTUAL_METHOD(SetHorizontal, PUBLIC) ZELKO_VIRTUAL_METHOD(SetVertical, PUBLIC)
    ZELKO_VIRTUAL_METHOD(ToString, PUBLIC)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUIScrollGroup, IMGUI_MODULE, "ZelkoEngine", "GUIScrollGroup", ZelkoEngine::GUILayoutGroup)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(calcMinWidth, kManagedFieldPublic) ZELKO_FIELD(calcMaxWidth, kManagedFieldPublic)
    ZELKO_FIELD(calcMinHeight, kManagedFieldPublic) ZELKO_FIELD(calcMaxHeight, kManagedFieldPublic)
    ZELKO_FIELD(clientWidth, kManagedFieldPublic) ZELKO_FIELD(clientHeight, kManagedFieldPublic)
    ZELKO_FIELD(allowHorizontalScroll, kManagedFieldPublic) ZELKO_FIELD(allowVerticalScroll, kManagedFieldPublic)
    ZELKO_FIELD(needsHorizontalScrollbar, kManagedFieldPublic) ZELKO_FIELD(needsVerticalScrollbar, kManagedFieldPublic)
    ZELKO_FIELD(horizontalScrollbar, kManagedFieldPublic) ZELKO_FIELD(verticalScrollbar, kManagedFieldPublic)
    CTOR(void (GUIScrollGroup::*)())
    ZELKO_VIRTUAL_METHOD(CalcWidth, PUBLIC) ZELKO_VIRTUAL_METHOD(SetHorizontal, PUBLIC)
    ZELKO_VIRTUAL_METHOD(CalcHeight, PUBLIC) ZELKO_VIRTUAL_METHOD(SetVertical, PUBLIC)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUIGridEntry, IMGUI_MODULE, "ZelkoEngine", "GUIGridEntry", ZelkoEngine::GUILayoutEntry)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_FIELD(count, kManagedFieldPrivate) ZELKO_FIELD(xCount, kManagedFieldPrivate)
    ZELKO_FIELD(minButtonWidth, kManagedFieldPrivate) ZELKO_FIELD(maxButtonWidth, kManagedFieldPrivate)
    ZELKO_FIELD(minButtonHeight, kManagedFieldPrivate) ZELKO_FIELD(maxButtonHeight, kManagedFieldPrivate)
    CTOR(void (GUIGridEntry::*)(ManagedArray*, int32_t, GUIStyle*, ManagedArray*))
    ZELKO_METHOD(get_rows, kManagedMethodPrivate | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUIWordWrapEntry, IMGUI_MODULE, "ZelkoEngine", "GUIWordWrapEntry", ZelkoEngine::GUILayoutEntry)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_FIELD(m_WrapContent, kManagedFieldPrivate)
    ZELKO_FIELD(m_ForcedMinHeight, kManagedFieldPrivate) ZELKO_FIELD(m_ForcedMaxHeight, kManagedFieldPrivate)
    CTOR(void (GUIWordWrapEntry::*)(GUIStyle*, GUIContent*, ManagedArray*))
    ZELKO_VIRTUAL_METHOD(CalcWidth, PUBLIC) ZELKO_VIRTUAL_METHOD(CalcHeight, PUBLIC)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUILayoutCache, IMGUI_MODULE, "ZelkoEngine", "GUILayoutCache", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_FIELD(topLevel, kManagedFieldPrivate)
    ZELKO_FIELD(layoutGroups, kManagedFieldPrivate)
    ZELKO_FIELD(windows, kManagedFieldPrivate)
    CTOR(void (GUILayoutCache::*)())
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUILayoutCacheDictionary, "mscorlib.dll", "System.Collections.Generic", "Dictionary`2",
                          ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_MANAGED_DICTIONARY_MEMBERS(&ManagedCore::g_Int32, &ZelkoEngine::GUILayoutCache::s_ManagedClass)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ZelkoEngine::GUILayoutUtility, IMGUI_MODULE, "ZelkoEngine", "GUILayoutUtility", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_STATIC_FIELD(Self::ownerCaches, "ownerCaches", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::windowCaches, "windowCaches", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::current, "current", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::usedEventRect, "usedEventRect", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Self::spaceStyleInstance, "spaceStyleInstance", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&Self::StaticInitialize)
    ZELKO_METHOD(SelectCache, kManagedMethodPublic) ZELKO_METHOD(Begin, kManagedMethodPublic)
    ZELKO_METHOD(BeginWindow, kManagedMethodPublic) ZELKO_METHOD(Layout, kManagedMethodPublic)
    ZELKO_METHOD(LayoutWholeScreen, kManagedMethodPublic) ZELKO_METHOD(LayoutFreeGroup, kManagedMethodPublic)
    ZELKO_METHOD(LayoutSingleGroup, kManagedMethodPrivate)
    ZELKO_METHOD(BeginLayoutGroup, kManagedMethodPublic) ZELKO_METHOD(EndLayoutGroup, kManagedMethodPublic)
    ZELKO_METHOD(GetRect, kManagedMethodPublic) ZELKO_METHOD(GetGridRect, kManagedMethodPublic)
    ZELKO_METHOD(get_spaceStyle, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Internal_GetWindowRect, kManagedMethodPrivate) ZELKO_METHOD(Internal_MoveWindow, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

#undef CTOR
#undef PUBLIC
#undef ACCESSOR
