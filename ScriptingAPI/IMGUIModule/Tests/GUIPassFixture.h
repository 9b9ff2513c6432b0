#pragma once
// GUI behaviours on one game object whose OnGUI runs a test's code inside the engine's real GUI
// passes, the test skin with plain, measurable styles (the drawing scope's font; every state of
// the label, button and box with a background, so each of their draws shows its rect), the
// recording device those passes draw into, and one-frame event helpers. Main thread.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/GUIWindows.h"
#include "Modules/IMGUI/Tests/GUIDrawingScope.h"
#include "Modules/IMGUI/Tests/GUIScriptedEvents.h"
#include "Modules/IMGUI/Tests/IMGUITestDoubles.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Modules/TextRendering/Public/Font.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/GUILayoutUtility.h"
#include "ScriptingAPI/IMGUIModule/GUIUtility.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"
#include "Runtime/Misc/Tests/Support/BuiltinTexturesForTests.h"

inline ManagedString* GUIText(const char* utf8) { return NewManagedString(utf8, std::strlen(utf8)); }

inline ::GUIStyle& NativeStyleOf(ZelkoEngine::GUIStyle* style) { return *static_cast<::GUIStyle*>(style->m_NativeStyle); }

inline void SetMargins(ZelkoEngine::GUIStyle* style, int left, int right, int top, int bottom)
{
    ::GUIStyle& native = NativeStyleOf(style);
    native.m_Margin.m_Left = left;
    native.m_Margin.m_Right = right;
    native.m_Margin.m_Top = top;
    native.m_Margin.m_Bottom = bottom;
}

class GUIPassTest : public ::testing::Test
{
public:
    typedef std::function<void(GUIState& state, InputEvent& event)> Script;

    void SetUp() override
    {
        // Bars and cursors draw with the white texture.
        EnsureBuiltinTexturesForTests();
        ResetGUITestDoubles();
        GetGUIEventManager().Clear();
        m_GameObject = &CreateActiveGameObject("GUI pass host");
        // Plain measurable styles: no stretching, no padding, font size 10, the scope's font.
        ZelkoEngine::GUISkin* skin = GetGUITestSkin();
        skin->m_Font = reinterpret_cast<ZelkoEngine::Font*>(GetOrCreateScriptingWrapper(&m_Drawing.Font()));
        for (ZelkoEngine::GUIStyle* style : {skin->get_label(), skin->get_button(), skin->get_box()})
        {
            ::GUIStyle& native = NativeStyleOf(style);
            native.m_StretchWidth = 0;
            native.m_StretchHeight = 0;
            native.m_FontSize = 10;
            native.m_Padding = ::RectOffset();
            native.m_Margin = ::RectOffset();
            m_Drawing.GiveEveryStateABackground(native);
        }
    }

    void TearDown() override
    {
        if (m_GameObject != nullptr)
            DestroyObjectImmediately(m_GameObject);
        m_GameObject = nullptr;
        GetGUIEventManager().Clear();
        GetGUITestSkin()->m_Font = nullptr;
        for (int d = 0; d < kGUIDisplayCount; ++d)
        {
            // Windows live with the display from event to event: a test's windows end with it.
            GUIKeyboardState& keyboard = GetGUIManager()->GetKeyboardState(d);
            keyboard.m_KeyboardControl = 0;
            DestroyGUIWindowState(keyboard.m_Windows);
            keyboard.m_Windows = nullptr;
        }
        if (GUIState* state = GetGUIStateForDisplay(0))
            state->m_GlobalState->m_HotControl = 0;
        ResetGUITestDoubles();
    }

    MonoBehaviour& AddGUI(Script script, bool layout = true)
    {
        MonoBehaviour& behaviour = AddScriptBehaviour(*m_GameObject, &GUITests::Scripted::s_ManagedClass, false);
        behaviour.SetUseGUILayout(layout);
        behaviour.SetEnabled(true);
        SetGUIScript(behaviour, std::move(script));
        return behaviour;
    }

    // One queued mouse event at the centre of rect, sent as the frame's step sends it.
    static void SendMouse(int type, const Rectf& rect)
    {
        QueueGUIMouseEventAt(type, rect);
        GetGUIManager()->SendQueuedEvents();
        GetGUIEventManager().Clear();
    }

    static void Repaint() { GetGUIManager()->RepaintDisplay(0); }

    // The style draws recorded since the last clear, in draw order.
    std::vector<GUIStyleDrawRecord> StyleDraws() const { return m_Drawing.StyleDraws(); }
    void ClearDraws() { m_Drawing.ClearRecords(); }

    GUIDrawingScope m_Drawing;
    GameObject* m_GameObject = nullptr;
};
