#pragma once
// Automatic layout. In the Layout event every layout call records an entry (its size range,
// stretch weights, style and options) in a tree of groups; at the end of that event the tree is
// measured bottom-up (widths, then heights) and placed top-down, and every later event of the
// frame takes the placed rectangles back in the same order. Entries, groups, the scroll group and
// the grid and word-wrap sizers are managed classes whose size operations are virtual methods;
// GUILayoutUtility keeps one tree per owner and per window. Main thread only.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/SmallCoreClasses.h"

namespace ZelkoEngine
{
    struct GUIContent;
    struct GUIStyle;

    struct GUILayoutOption : ManagedObject
    {
        enum Type : int32_t
        {
            fixedWidth = 0, fixedHeight = 1, minWidth = 2, maxWidth = 3, minHeight = 4, maxHeight = 5,
            stretchWidth = 6, stretchHeight = 7, alignStart = 8, alignMiddle = 9, alignEnd = 10, alignJustify = 11,
            equalSize = 12, spacing = 13
        };
        int32_t type;
        ManagedObject* value;

        void Ctor(int32_t optionType, ManagedObject* optionValue) { type = optionType; value = optionValue; }
        static GUILayoutOption* New(int32_t optionType, float value);
        static GUILayoutOption* NewInt(int32_t optionType, int32_t value);
        ZELKO_MANAGED_CLASS();
    };

    struct GUILayoutEntry : ManagedObject
    {
        float minWidth;
        float maxWidth;
        float minHeight;
        float maxHeight;
        Rect rect;
        int32_t stretchWidth;
        int32_t stretchHeight;
        GUIStyle* m_Style;

        static Rect usedEventRect;
        static int32_t indent;

        void Ctor(float minW, float maxW, float minH, float maxH, GUIStyle* style);
        void Ctor(float minW, float maxW, float minH, float maxH, GUIStyle* style, ManagedArray* options);
        GUIStyle* get_style() { return m_Style; }
        void set_style(GUIStyle* value);

        // Virtual; called through the class record.
        RectOffset* get_margin();
        void CalcWidth() {}
        void CalcHeight() {}
        void SetHorizontal(float x, float width);
        void SetVertical(float y, float height);
        void ApplyStyleSettings(GUIStyle* style);
        void ApplyOptions(ManagedArray* options);
        ManagedString* ToString();

        // The overrides this entry's class uses.
        RectOffset* Margin();
        void DoCalcWidth();
        void DoCalcHeight();
        void DoSetHorizontal(float x, float width);
        void DoSetVertical(float y, float height);
        void DoApplyStyleSettings(GUIStyle* style);
        void DoApplyOptions(ManagedArray* options);
        ZELKO_MANAGED_CLASS();
    };

    struct GUILayoutEntryList : ManagedList<GUILayoutEntry*>
    {
        ZELKO_MANAGED_CLASS();
    };

    struct GUILayoutGroup : GUILayoutEntry
    {
        GUILayoutEntryList* entries;
        bool isVertical;
        bool resetCoords;
        float spacing;
        bool sameSize;
        bool isWindow;
        int32_t windowID;
        int32_t cursor;
        int32_t stretchCountX;
        int32_t stretchCountY;
        bool heightOptionGiven;
        bool widthOptionGiven;
        float childMinWidth;
        float childMaxWidth;
        float childMinHeight;
        float childMaxHeight;
        RectOffset* groupMargin;

        void Ctor();
        // Back to the state Ctor leaves (no entries, style none), keeping the entry list and the
        // margin record.
        void ResetToNew();
        void Add(GUILayoutEntry* entry);
        GUILayoutEntry* GetNext();
        void ResetCursor() { cursor = 0; }

        RectOffset* get_margin() { return groupMargin; }
        void ApplyStyleSettings(GUIStyle* style);
        void ApplyOptions(ManagedArray* options);
        void CalcWidth();
        void CalcHeight();
        void SetHorizontal(float x, float width);
        void SetVertical(float y, float height);
        ManagedString* ToString();
        ZELKO_MANAGED_CLASS();
    };

    struct GUIScrollGroup : GUILayoutGroup
    {
        float calcMinWidth;
        float calcMaxWidth;
        float calcMinHeight;
        float calcMaxHeight;
        float clientWidth;
        float clientHeight;
        bool allowHorizontalScroll;
        bool allowVerticalScroll;
        bool needsHorizontalScrollbar;
        bool needsVerticalScrollbar;
        GUIStyle* horizontalScrollbar;
        GUIStyle* verticalScrollbar;

        void Ctor();
        void CalcWidth();
        void SetHorizontal(float x, float width);
        void CalcHeight();
        void SetVertical(float y, float height);
        ZELKO_MANAGED_CLASS();
    };

    // The size of a grid of equal buttons: count contents in rows of xCount.
    struct GUIGridEntry : GUILayoutEntry
    {
        int32_t count;
        int32_t xCount;
        float minButtonWidth;
        float maxButtonWidth;
        float minButtonHeight;
        float maxButtonHeight;

        // A count per row below 1 sizes nothing (the selection grid refuses such rows too).
        void Ctor(ManagedArray* contents, int32_t buttonsPerRow, GUIStyle* buttonStyle, ManagedArray* options);
        int32_t get_rows() const;
        ZELKO_MANAGED_CLASS();
    };

    // An entry whose height follows its width (word-wrapped text).
    struct GUIWordWrapEntry : GUILayoutEntry
    {
        GUIContent* m_WrapContent;
        float m_ForcedMinHeight;
        float m_ForcedMaxHeight;

        void Ctor(GUIStyle* style, GUIContent* content, ManagedArray* options);
        void CalcWidth();
        void CalcHeight();
        ZELKO_MANAGED_CLASS();
    };

    struct GUILayoutCache : ManagedObject
    {
        GUILayoutGroup* topLevel;
        ZelkoEngineInternal::ObjectStack* layoutGroups;
        GUILayoutGroup* windows;

        void Ctor();
        ZELKO_MANAGED_CLASS();
    };

    struct GUILayoutCacheDictionary : ManagedDictionary<int32_t, GUILayoutCache*>
    {
        ZELKO_MANAGED_CLASS();
    };

    struct GUILayoutUtility : ManagedObject
    {
        static GUILayoutCacheDictionary* ownerCaches;
        static GUILayoutCacheDictionary* windowCaches;
        static GUILayoutCache* current;
        static Rect usedEventRect;
        static GUIStyle* spaceStyleInstance;
        static void StaticInitialize();

        static GUILayoutCache* SelectCache(int32_t id, bool isWindow);
        static void Begin(int32_t instanceID);
        static void BeginWindow(int32_t windowID, GUIStyle* style, ManagedArray* options);
        static void Layout();
        static void LayoutWholeScreen();
        static void LayoutFreeGroup(GUILayoutGroup* toplevel);
        static void LayoutSingleGroup(GUILayoutGroup* i);
        // groupClass: a System.Type of GUILayoutGroup or a class derived from it.
        static GUILayoutGroup* BeginLayoutGroup(GUIStyle* style, ManagedArray* options, System::Type* groupClass);
        static void EndLayoutGroup();
        static Rect GetRect(GUIContent* content, GUIStyle* style, ManagedArray* options);
        // The grid sizer's rectangle for a selection grid.
        static Rect GetGridRect(ManagedArray* contents, int32_t xCount, GUIStyle* style, ManagedArray* options);
        static GUIStyle* get_spaceStyle();
        static Rect Internal_GetWindowRect(int32_t windowID);
        static void Internal_MoveWindow(int32_t windowID, Rect r);
        ZELKO_MANAGED_CLASS();
    };
}
