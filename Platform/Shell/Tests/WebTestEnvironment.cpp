// Engine start for the web tests, as the player runs it without graphics: the module start-up
// callbacks run, so the TLS table is in the managed runtime's hands. Names resolve through the
// test resolver and connections stay on the loopback for the whole program.
#include "Platform/Shell/WebConnectionSockets.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include <gtest/gtest.h>

namespace
{
class WebTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeInitialize();
        // Engine workers look the managed runtime up; it starts on the main thread first.
        GetScriptingDomain();
        InitializeEngineNoGraphics();
        SetWebResolver(&ResolveLoopbackOnly);
        SetWebLoopbackOnly(true);
    }

    void TearDown() override
    {
        DestroyPreloadManager();
        CleanupEngine();
    }
};

const ::testing::Environment* const s_WebEnvironment = ::testing::AddGlobalTestEnvironment(new WebTestEnvironment);
}
