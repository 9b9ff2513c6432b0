#pragma once
// The control-ID list of one GUI behaviour or window, and its keyboard-navigation bookkeeping
// for the current GUI call. The list persists from event to event so that controls asked for in
// the same order get the same IDs; the search fields are reset by every GUI call. Owned by its
// behaviour or window; main thread only.
#include <cstdint>
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/DynamicArray.h"

struct ObjectGUIState
{
    enum SearchState
    {
        kLookingForKeyboardControl = 1,
        kPassedKeyboardControl = 2,
        kFoundNextFocusable = 3
    };

    struct IDEntry
    {
        int32_t hint;
        int32_t id;
        int32_t focusable;
        Rectf rect;
    };

    int32_t searchState = kLookingForKeyboardControl;
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t previousFocusable = -1;
    int32_t nextFocusable = -1;
    int32_t reserved0 = -1;
    int32_t reserved1 = -1;
    uint8_t found = 0;
    dynamic_array<IDEntry> ids;
    int64_t cursor = 0;

    // The start of a GUI call: cursor and search fields reset, the list kept.
    void ResetForGUICall()
    {
        searchState = kLookingForKeyboardControl;
        firstFocusable = lastFocusable = previousFocusable = nextFocusable = -1;
        found = 0;
        cursor = 0;
    }
};
