// The shader tests run over the engine started without graphics, as the player does before its
// device exists: the registry's initializers (property names, keywords, tags) and the classes
// (player settings for the colour space). Tests that need graphics start and stop them.
#include <gtest/gtest.h>
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/PreloadManager/PreloadManager.h"

namespace
{
class ShadersTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RuntimeInitialize();
        InitializeEngineNoGraphics();
    }
    void TearDown() override
    {
        DestroyPreloadManager();
        CleanupEngine();
        RuntimeCleanup();
    }
};

const ::testing::Environment* const s_ShadersEnvironment = ::testing::AddGlobalTestEnvironment(new ShadersTestEnvironment);
}
