/*
 * Makes the wait values that coroutines yield, reaches the text table through the registry, and
 * carries out a scene change or a quit.
 */
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/LocalizedTexts.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/SceneManagementApi.h"

namespace ScriptSupport
{
ZelkoEngine::WaitForSeconds* WaitSeconds(float seconds)
{
    auto* wait = static_cast<ZelkoEngine::WaitForSeconds*>(AllocateManagedObject(&ZelkoEngine::WaitForSeconds::s_ManagedClass));
    wait->Ctor(seconds);
    return wait;
}

// The conversion to ManagedObject is done here because the header only forward-declares
// WaitForSeconds, and WaitThenFinish needs the base type.
ManagedObject* WaitSecondsValue(float seconds)
{
    return WaitSeconds(seconds);
}

TextTable* TextTableOf(SceneRegistry* registry)
{
    return Needed(ComponentOf<LocalizedTexts>(Needed(registry)->GetTextsObject()))->GetTable();
}

void LoadSceneOrQuit(ManagedString* target)
{
    // The comparison is by content, since NameText makes a new string on each call.
    if (!System::StringOperations::Equals(target, NameText(GameNames::QuitMarker)))
    {
        ZelkoEngine::SceneManagement::SceneManager::LoadScene(target);
        return;
    }
    ZelkoEngine::Application::Quit();
    ZelkoEngine::Debug::Log(NameText(GameNames::QuitLogLine));
}
}
