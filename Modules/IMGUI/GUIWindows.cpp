#include "Modules/IMGUI/GUIWindows.h"
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/IMGUIControls.h"
#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Modules/IMGUI/ObjectGUIState.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/UTF16String.h"

// One declared window: what its owner's last call gave, and its own control-id list.
struct GUIWindow
{
    GUIWindow() : title("", kMemUTF16String) {}
    ~GUIWindow()
    {
        function.Release();
        style.Release();
        skin.Release();
    }

    int32_t id = 0;
    int32_t ownerInstanceID = 0;
    Rectf rect;
    bool forceRect = false;
    // Declared by its owner since the last Layout.
    bool declared = false;
    ScriptingGCHandle function;
    ScriptingGCHandle style;
    ScriptingGCHandle skin;
    UTF16String title;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf backgroundColor = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf contentColor = ColorRGBAf(1, 1, 1, 1);
    int32_t enabled = 1;
    ObjectGUIState objectState;
};

struct GUIWindowState
{
    GUIWindowState() : windows(kMemEditorGui) {}
    ~GUIWindowState()
    {
        for (GUIWindow* window : windows)
            ZELKO_DELETE(window, kMemEditorGui);
    }
    dynamic_array<GUIWindow*> windows;
};

namespace
{
GUIWindow* FindWindow(GUIState& state, int32_t id)
{
    if (state.m_Windows == nullptr)
        return nullptr;
    for (GUIWindow* window : state.m_Windows->windows)
        if (window->id == id)
            return window;
    return nullptr;
}

// The native style behind a managed GUIStyle, or null.
const GUIStyle* NativeStyle(ScriptingObjectPtr managedStyle)
{
    if (managedStyle == nullptr)
        return nullptr;
    return *reinterpret_cast<GUIStyle* const*>(reinterpret_cast<const char*>(managedStyle) + 16);
}

void RunWindow(GUIState& state, GUIWindow& window)
{
    InputEvent& event = state.GetCurrentEvent();
    GUIClip::Begin(state.m_ClipState, event);
    state.BeginOnGUI(window.objectState);
    state.m_Color = window.color;
    state.m_BackgroundColor = window.backgroundColor;
    state.m_ContentColor = window.contentColor;
    state.m_Enabled = window.enabled;
    if (event.type == InputEvent::kRepaint)
        if (const GUIStyle* style = NativeStyle(window.style.Resolve()))
        {
            GUIContent title;
            title.m_Text = window.title;
            style->Draw(state, window.rect, title, false, false, false, false);
        }
    GUIClip::Push(state.m_ClipState, event, window.rect, Vector2f(0, 0), Vector2f(0, 0), false);
    ScriptingExceptionPtr exception = nullptr;
    GUIProxy::CallWindowDelegate(window.function.Resolve(), window.id, window.ownerInstanceID, window.skin.Resolve(),
                                 window.forceRect ? 1 : 0, window.rect.width, window.rect.height,
                                 window.style.Resolve(), &exception);
    if (exception != nullptr)
    {
        const bool handled = IMGUIScriptingProxy::EndGUIFromException(exception);
        if (!handled)
            LogScriptingException(exception, window.ownerInstanceID, "");
    }
    GUIClip::Clear(state.m_ClipState);
    state.EndOnGUI();
    GUIClip::End(state.m_ClipState, state.GetCurrentEvent());
}
}

void DestroyGUIWindowState(GUIWindowState* windows)
{
    ZELKO_DELETE(windows, kMemEditorGui);
}

void BeginWindows(GUIState& state, bool, bool)
{
    // A Layout starts a new frame of declarations.
    if (state.m_Windows != nullptr && state.GetCurrentEvent().type == InputEvent::kLayout)
        for (GUIWindow* window : state.m_Windows->windows)
            window->declared = false;
}

void EndWindows(GUIState& state, bool)
{
    IMGUI::RunWindows(state);
}

void RepaintModalWindow(GUIState&) {}

bool HasModalWindow(const GUIState&)
{
    return false;
}

ObjectGUIState* GetFocusedWindowGUIState(GUIState&)
{
    return nullptr;
}

void ReleaseWindowHandles(GUIState&) {}

namespace IMGUI
{
    Rectf DoWindow(GUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& clientRect,
                   ScriptingObjectPtr function, const GUIContent& title, ScriptingObjectPtr style,
                   ScriptingObjectPtr skin, bool forceRect)
    {
        GUIWindow* window = FindWindow(state, id);
        if (window == nullptr)
        {
            if (state.m_Windows == nullptr)
                state.m_Windows = ZELKO_NEW(GUIWindowState, kMemEditorGui)();
            window = ZELKO_NEW(GUIWindow, kMemEditorGui)();
            window->id = id;
            window->rect = clientRect;
            state.m_Windows->windows.push_back(window);
        }
        else if (forceRect)
            window->rect = clientRect;
        window->ownerInstanceID = ownerInstanceID;
        window->forceRect = forceRect;
        window->declared = true;
        window->function.Release();
        window->function.AcquireStrong(function);
        window->style.Release();
        window->style.AcquireStrong(style);
        window->skin.Release();
        window->skin.AcquireStrong(skin);
        window->title = title.m_Text;
        window->color = state.m_Color;
        window->backgroundColor = state.m_BackgroundColor;
        window->contentColor = state.m_ContentColor;
        window->enabled = state.m_Enabled;
        return window->rect;
    }

    Rectf GetWindowRect(GUIState& state, int32_t id)
    {
        const GUIWindow* window = FindWindow(state, id);
        return window != nullptr ? window->rect : Rectf(0, 0, 0, 0);
    }

    void MoveWindow(GUIState& state, int32_t id, const Rectf& rect)
    {
        GUIWindow* window = FindWindow(state, id);
        if (window == nullptr)
        {
            ErrorString("GUI window to move was not found");
            return;
        }
        window->rect = rect;
    }

    void RunWindows(GUIState& state)
    {
        if (state.m_Windows == nullptr)
            return;
        // A window function may declare windows: walk by index over the windows there now.
        const size_t count = state.m_Windows->windows.size();
        for (size_t i = 0; i < count && state.m_Windows != nullptr && i < state.m_Windows->windows.size(); ++i)
        {
            GUIWindow* window = state.m_Windows->windows[i];
            if (window->declared && window->function.HasTarget())
                RunWindow(state, *window);
        }
    }
}
