// The options the SendMessage overloads hand the engine: recorders registered under the engine
// calls' names note them and pass the call on to the engine. A managed call binds its engine
// function once per process, on its first use, so the check runs in a fresh process of this
// program, where no other test can have bound the engine's own functions first.
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Runtime/Misc/Tests/Support/DeathTestChild.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Z = ZelkoEngine;

namespace
{
typedef void (*SendFunction)(ManagedObject*, ManagedObject*, ManagedObject*, int32_t);

const char kGameObjectSend[] = "ZelkoEngine.GameObject::SendMessage(System.String,System.Object,ZelkoEngine.SendMessageOptions)";
const char kComponentSend[] = "ZelkoEngine.Component::SendMessage(System.String,System.Object,ZelkoEngine.SendMessageOptions)";

struct Sent
{
    std::string from;
    int32_t options;
    bool operator==(const Sent& other) const { return from == other.from && options == other.options; }
};
std::vector<Sent> s_Sent;
SendFunction s_EngineGameObjectSend = nullptr;
SendFunction s_EngineComponentSend = nullptr;

void RecordGameObjectSend(ManagedObject* self, ManagedObject* name, ManagedObject* value, int32_t options)
{
    s_Sent.push_back({"GameObject", options});
    if (s_EngineGameObjectSend != nullptr)
        s_EngineGameObjectSend(self, name, value, options);
}

void RecordComponentSend(ManagedObject* self, ManagedObject* name, ManagedObject* value, int32_t options)
{
    s_Sent.push_back({"Component", options});
    if (s_EngineComponentSend != nullptr)
        s_EngineComponentSend(self, name, value, options);
}

SendFunction Resolve(const char* name)
{
    const void* function = ResolveManagedInternalCall(name, 0);
    return reinterpret_cast<SendFunction>(reinterpret_cast<uintptr_t>(function));
}

[[noreturn]] void SendThroughEveryOverloadAndExit()
{
    RegisterAllInternalCalls();
    s_EngineGameObjectSend = Resolve(kGameObjectSend);
    s_EngineComponentSend = Resolve(kComponentSend);
    AddManagedInternalCall("ZelkoEngine.GameObject::SendMessage", reinterpret_cast<const void*>(&RecordGameObjectSend), 0);
    AddManagedInternalCall("ZelkoEngine.Component::SendMessage", reinterpret_cast<const void*>(&RecordComponentSend), 0);
    s_Sent.clear();

    Z::GameObject* target = Z::GameObject::New(NewManagedString("Target", 6));
    if (target == nullptr)
    {
        std::fprintf(stderr, "no game object\n");
        EndDeathTestChild(2);
    }
    ManagedString* ping = NewManagedString("Ping", 4);
    {
        // Nothing receives the messages: whatever the engine says of that is not the point here.
        LogCapture quiet;
        target->SendMessage(ping);
        target->SendMessage(ping, nullptr);
        target->SendMessage(ping, nullptr, Z::SendMessageOptions::DontRequireReceiver);
        target->get_transform()->SendMessage(ping);
        target->get_transform()->SendMessage(ping, nullptr, Z::SendMessageOptions::DontRequireReceiver);
    }
    const std::vector<Sent> expected{{"GameObject", 0}, {"GameObject", 0}, {"GameObject", 1}, {"Component", 0}, {"Component", 1}};
    const bool same = s_Sent == expected;
    for (const Sent& sent : s_Sent)
        std::fprintf(stderr, "sent from %s with options %d\n", sent.from.c_str(), sent.options);
    DestroyObjectImmediately(static_cast<GameObject*>(target->m_CachedPtr));
    s_Sent.clear();
    EndDeathTestChild(same ? 0 : 1);
}

TEST(SendMessageOptions, TheShortOverloadsRequireAReceiverAndTheFullOnesPassTheirs)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SendThroughEveryOverloadAndExit(), testing::ExitedWithCode(0), "");
}
}
