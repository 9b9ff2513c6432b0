/*
 * Runs a coroutine written out by hand as a state machine: SceneFlowProbe::Start does the
 * immediate work and passes a SceneFlowSteps object to StartCoroutine, and each MoveNext call
 * performs one step and reports whether another follows. m_Step remembers where to continue and
 * m_Current holds what the coroutine waits on. The tables at the end describe the classes to the
 * managed runtime.
 */
#include "Classes/Tests/SceneFlowProbe.h"
#include <cstdio>
#include <cstring>
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Logging/LogAssert.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/PlayerPrefsApi.h"
#include "ScriptingAPI/CoreModule/SceneManagementApi.h"

namespace
{
ManagedString* ProbeText(const char* text) { return NewManagedString(text, std::strlen(text)); }
}

void SceneFlowProbe::Start()
{
    using ZelkoEngine::GameObject;
    using ZelkoEngine::Vector3;
    GameObject* target = GameObject::FindWithTag(ProbeText("Player"));
    // Without a tagged object the coroutine is not started either, so the second scene is never
    // loaded from here.
    if (target == nullptr)
    {
        LogString("SceneFlowProbe: no object is tagged Player");
        return;
    }
    target->get_transform()->set_position(Vector3{1.5f, 2.0f, -3.0f});
    // Read back from the transform, so the log line shows the position it really holds.
    const Vector3 at = target->get_transform()->get_position();
    char line[160];
    snprintf(line, sizeof(line), "SceneFlowProbe: moved %s to (%g, %g, %g)", ManagedStringToUtf8(target->get_name()).c_str(), at.x, at.y, at.z);
    LogString(line);
    // No constructor call follows and m_Step is not set here: the first MoveNext relies on the
    // allocation leaving it zero.
    auto* steps = static_cast<SceneFlowSteps*>(AllocateManagedObject(&SceneFlowSteps::s_ManagedClass));
    // SceneFlowSteps has no C++ relation to IEnumerator, hence the reinterpret_cast; its class
    // table below declares the interface.
    StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(steps));
}

bool SceneFlowSteps::MoveNext()
{
    using ZelkoEngine::Application;
    using ZelkoEngine::PlayerPrefs;
    using ZelkoEngine::Time;
    using ZelkoEngine::WaitForSeconds;
    if (m_Step == 0)
    {
        auto* wait = static_cast<WaitForSeconds*>(AllocateManagedObject(&WaitForSeconds::s_ManagedClass));
        wait->Ctor(0.35f);
        m_Current = wait;
        // Set before returning true, so the next call continues after the wait and does not start
        // another.
        m_Step = 1;
        return true;
    }
    if (m_Step == 1)
    {
        // Moved past the last step before the load is requested, so a further call would only
        // return false, with no second load.
        m_Step = 2;
        m_Current = nullptr;
        PlayerPrefs::SetString(ProbeText("SceneFlow"), ProbeText("waited"));
        char line[96];
        snprintf(line, sizeof(line), "SceneFlowProbe: waited until %.2f, loading Second", Time::get_time());
        LogString(line);
        Application::LoadSceneByName(ProbeText("Second"));
    }
    // Reached after step 1 and for any later step: false ends the coroutine.
    return false;
}

void SceneNameProbe::Start()
{
    namespace SceneManagement = ZelkoEngine::SceneManagement;
    const SceneManagement::Scene scene = SceneManagement::SceneManager::GetActiveScene();
    LogString(("SceneNameProbe: the active scene is " + ManagedStringToUtf8(scene.get_name())).c_str());
}

ZELKO_BEGIN_MANAGED_CLASS(SceneFlowProbe, "Assembly-CSharp.dll", "", "SceneFlowProbe", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SceneFlowSteps, "Assembly-CSharp.dll", "", "SceneFlowSteps", ManagedObject)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_FIELD(m_Step, kManagedFieldPrivate)
    ZELKO_FIELD(m_Current, kManagedFieldPrivate)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SceneNameProbe, "Assembly-CSharp.dll", "", "SceneNameProbe", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
