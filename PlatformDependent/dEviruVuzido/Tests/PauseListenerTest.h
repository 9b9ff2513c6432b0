#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"

// A script that hears the pause messages, with build and player settings loaded so the player's
// pause and focus can change; afterwards the player runs again, focused, and the script is gone.
class PauseListenerTest : public ::testing::Test
{
protected:
    typedef std::vector<std::string> Events;

    void SetUp() override
    {
        m_Build = CreateObject<BuildSettings>();
        m_Build->Reset();
        SetManagerInTable(kBuildSettingsSlot, m_Build);
        m_Settings = CreateObject<PlayerSettings>();
        m_Settings->Reset();
        SetManagerInTable(kPlayerSettingsSlot, m_Settings);
        m_Target = &CreateActiveGameObject("Listener");
        AddScriptBehaviour(*m_Target, &BehaviourTests::Receiver::s_ManagedClass);
        ScriptEvents().clear();
    }
    void TearDown() override
    {
        SetPlayerPause(kPlayerRunning, false);
        SetPlayerFocus(true);
        DestroyObjectImmediately(m_Target);
        SetManagerInTable(kPlayerSettingsSlot, nullptr);
        SetManagerInTable(kBuildSettingsSlot, nullptr);
        DeleteObject(m_Settings);
        DeleteObject(m_Build);
        ScriptEvents().clear();
    }
    Events Take()
    {
        Events events = ScriptEvents();
        ScriptEvents().clear();
        return events;
    }

    BuildSettings* m_Build = nullptr;
    PlayerSettings* m_Settings = nullptr;
    GameObject* m_Target = nullptr;
};
