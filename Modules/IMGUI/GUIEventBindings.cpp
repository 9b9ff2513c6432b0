// Internal calls of the managed Event over its native event record, and of GUISettings. The
// type as scripts see it is filtered by the GUI state of the event's own display. Main thread,
// except that a record's release may be queued from the finalizer thread (the managed side does
// that); the release makes every display forget the record before freeing it.
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"

namespace
{
using ZelkoEngine::Vector2;

InputEvent& EventSelf(ScriptingObjectPtr self) { return GetNativeRecordSelf<InputEvent>(self); }

// The event's own display filters it; outside 0-7 (or before the GUI exists) the current one does.
// The second case is kept out of line, so the usual one needs no frame of its own (every control
// reads the type in every event).
// Hint measured by bench/GUIStyleBench.cpp (GUIEventType).
__attribute__((noinline)) int32_t TypeByCurrentState(const InputEvent& event)
{
    const GUIState* state = GetCurrentGUIState();
    return state != nullptr ? state->GetEventType(event) : event.type;
}

// Hint measured by bench/GUIStyleBench.cpp (GUIEventType).
__attribute__((noinline)) int32_t TypeForControlByCurrentState(const InputEvent& event, int32_t controlID)
{
    const GUIState* state = GetCurrentGUIState();
    return state != nullptr ? state->GetEventTypeForControl(event, controlID) : event.type;
}

int32_t Event_get_rawType(ScriptingObjectPtr self) { return EventSelf(self).type; }

int32_t Event_get_type(ScriptingObjectPtr self)
{
    const InputEvent& event = EventSelf(self);
    // Hint measured by bench/GUIStyleBench.cpp (GUIEventType).
    if (const GUIState* state = GetGUIStateForDisplay(event.displayIndex)) [[likely]]
        return state->FilterEventType(event.type);
    return TypeByCurrentState(event);
}

void Event_set_type(ScriptingObjectPtr self, int32_t value) { EventSelf(self).type = value; }

int32_t Event_GetTypeForControl(ScriptingObjectPtr self, int32_t controlID)
{
    const InputEvent& event = EventSelf(self);
    // Hint measured by bench/GUIStyleBench.cpp (GUIEventType).
    if (const GUIState* state = GetGUIStateForDisplay(event.displayIndex)) [[likely]]
        return state->GetEventTypeForControl(event, controlID);
    return TypeForControlByCurrentState(event, controlID);
}

void Event_Internal_Use(ScriptingObjectPtr self) { EventSelf(self).type = InputEvent::kUsed; }

void Event_get_mousePosition_Injected(ScriptingObjectPtr self, Vector2* ret)
{
    const InputEvent& event = EventSelf(self);
    WriteBindingResult(ret, Vector2{event.mousePosition[0], event.mousePosition[1]});
}

void Event_get_delta_Injected(ScriptingObjectPtr self, Vector2* ret)
{
    const InputEvent& event = EventSelf(self);
    WriteBindingResult(ret, Vector2{event.delta[0], event.delta[1]});
}

int32_t Event_get_modifiers(ScriptingObjectPtr self) { return EventSelf(self).modifiers; }
void Event_set_modifiers(ScriptingObjectPtr self, int32_t value) { EventSelf(self).modifiers = value; }
int32_t Event_get_clickCount(ScriptingObjectPtr self) { return EventSelf(self).clickCount; }
char16_t Event_get_character(ScriptingObjectPtr self) { return static_cast<char16_t>(EventSelf(self).character); }
void Event_set_character(ScriptingObjectPtr self, char16_t value) { EventSelf(self).character = static_cast<int16_t>(value); }
int32_t Event_get_keyCode(ScriptingObjectPtr self) { return EventSelf(self).keyCode; }
void Event_set_keyCode(ScriptingObjectPtr self, int32_t value) { EventSelf(self).keyCode = static_cast<uint16_t>(value); }
void Event_set_displayIndex(ScriptingObjectPtr self, int32_t value) { EventSelf(self).displayIndex = value; }

ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    const char* name = EventSelf(self).commandName;
    return CreateScriptingString(name != nullptr ? name : "");
}

void* Event_Internal_Create(int32_t displayIndex)
{
    return ZELKO_NEW(InputEvent, kMemEditorGui)(displayIndex);
}

void Event_Internal_Destroy(void* record)
{
    InputEvent* event = static_cast<InputEvent*>(record);
    if (event == nullptr)
        return;
    for (int display = 0; display < kGUIDisplayCount; ++display)
        if (GUIState* state = GetGUIStateForDisplay(display))
            state->ForgetEvent(event);
    ZelkoDeleteObject(event, kMemEditorGui);
}

void Event_Internal_SetNativeEvent(void* record)
{
    InputEvent* event = static_cast<InputEvent*>(record);
    CheckBindingPointer(event, "ptr");
    if (GUIState* state = GetGUIStateForDisplay(event->displayIndex))
        state->SetCurrentEvent(event);
}

float GUISettings_Internal_GetCursorFlashSpeed() { return 2.0f; }
}

#define REGISTER_EVENT(METHOD)                                                                                        \
    void Register_Event_##METHOD() { RegisterInternalCall("ZelkoEngine.Event::" #METHOD, &Event_##METHOD); }
REGISTER_EVENT(get_rawType)
REGISTER_EVENT(get_type)
REGISTER_EVENT(set_type)
REGISTER_EVENT(GetTypeForControl)
REGISTER_EVENT(Internal_Use)
REGISTER_EVENT(get_mousePosition_Injected)
REGISTER_EVENT(get_delta_Injected)
REGISTER_EVENT(get_modifiers)
REGISTER_EVENT(set_modifiers)
REGISTER_EVENT(get_clickCount)
REGISTER_EVENT(get_character)
REGISTER_EVENT(set_character)
REGISTER_EVENT(get_keyCode)
REGISTER_EVENT(set_keyCode)
REGISTER_EVENT(set_displayIndex)
REGISTER_EVENT(get_commandName)
REGISTER_EVENT(Internal_Create)
REGISTER_EVENT(Internal_Destroy)
REGISTER_EVENT(Internal_SetNativeEvent)
#undef REGISTER_EVENT

void Register_GUISettings_Internal_GetCursorFlashSpeed()
{
    RegisterInternalCall("ZelkoEngine.GUISettings::Internal_GetCursorFlashSpeed", &GUISettings_Internal_GetCursorFlashSpeed);
}
