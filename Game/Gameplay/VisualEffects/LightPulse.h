#pragma once
// The tie-break's alarm light: red ping-pong for `delay` seconds, then back to white; a second
// alarm restarts the wait, the earlier one still restores at its time. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct LightPulse : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Color dimColour;
    ZelkoEngine::Color alarmColour;
    ZelkoEngine::Color alarmLightColour;
    float delay;

    void Ctor() { delay = 3.0f; }
    void Start();
    void Alarm();
    void PulseDim(float seconds);
    void Restore();
    System::Collections::IEnumerator* RestoreLater();
    ZELKO_MANAGED_CLASS();
};
