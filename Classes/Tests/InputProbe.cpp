/*
 * Writes the input state that scripts see to the log, as text lines stamped with the frame count.
 * One probe logs touches and acceleration on each update, one opens an on-screen keyboard and logs
 * its status and text, and one logs mouse messages as they arrive. The managed class blocks
 * register the methods under their names so that the scripting side can find them.
 */
#include "Classes/Tests/InputProbe.h"
#include <cmath>
#include <cstdio>
#include <string>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

// "InputProbe <frame>: <touches> a(<x>,<y>,<z>)", each touch as " id:phase@x,y+dx,dy"; values to
// two decimals, so float rounding does not show.
namespace
{
double Rounded(float value)
{
    // Adding 0.0 turns a negative zero into a plain one: -0.004 rounds to -0.0, which %g would
    // print as "-0".
    return std::round(double(value) * 100.0) / 100.0 + 0.0;
}
}

void InputProbe::Update()
{
    using namespace ZelkoEngine;
    char text[160];
    std::string line;
    snprintf(text, sizeof(text), "InputProbe %d:", Time::get_frameCount());
    line += text;
    const int32_t count = Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const Touch touch = Input::GetTouch(i);
        // The phase picks a letter, 0 giving B and 4 giving C, and the remainder keeps the index
        // inside the five letters for larger values.
        snprintf(text, sizeof(text), " %d:%c@%g,%g+%g,%g", touch.get_id(), "BMSEC"[touch.get_phase() % 5], Rounded(touch.get_position().x),
                 Rounded(touch.get_position().y), Rounded(touch.get_positionDelta().x), Rounded(touch.get_positionDelta().y));
        line += text;
    }
    const Vector3 a = Input::get_acceleration();
    snprintf(text, sizeof(text), " a(%g,%g,%g)", Rounded(a.x), Rounded(a.y), Rounded(a.z));
    line += text;
    LogString(line.c_str());
}

ZELKO_BEGIN_MANAGED_CLASS(InputProbe, "Assembly-CSharp.dll", "", "InputProbe", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

void KeyboardProbe::Update()
{
    using namespace ZelkoEngine;
    // The keyboard is opened on the first update only; the field keeps it for the later ones.
    if (m_Keyboard == nullptr)
        m_Keyboard = TouchScreenKeyboard::Open(static_cast<ManagedString*>(CreateScriptingString("")), TouchScreenKeyboardType::Default,
                                              false, false, false, false, static_cast<ManagedString*>(CreateScriptingString("")), 5);
    // Copied into a string of its own, because the converted temporary is gone at the end of this
    // statement.
    const std::string text = ScriptingStringToUtf8(m_Keyboard->get_text()).c_str();
    char line[160];
    // A text too long for the 160 bytes is cut off, not written past the end.
    snprintf(line, sizeof(line), "KeyboardProbe %d: %d %s", Time::get_frameCount(), m_Keyboard->get_status(), text.c_str());
    LogString(line);
}

ZELKO_BEGIN_MANAGED_CLASS(KeyboardProbe, "Assembly-CSharp.dll", "", "KeyboardProbe", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(m_Keyboard, kManagedFieldPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
void LogMouseMessage(const char* message)
{
    char line[96];
    snprintf(line, sizeof(line), "MouseDownProbe %d: %s", ZelkoEngine::Time::get_frameCount(), message);
    LogString(line);
}
}

void MouseDownProbe::OnMouseDown()
{
    LogMouseMessage("OnMouseDown");
}

void MouseDownProbe::OnMouseUpAsButton()
{
    LogMouseMessage("OnMouseUpAsButton");
}

ZELKO_BEGIN_MANAGED_CLASS(MouseDownProbe, "Assembly-CSharp.dll", "", "MouseDownProbe", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnMouseDown, kManagedMethodPrivate)
    ZELKO_METHOD(OnMouseUpAsButton, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
