// The texture and image tests run over the engine started without graphics, as the player does
// before its device exists: the registry's initializers and the engine's classes. Tests that need
// a device install their own.
#include <gtest/gtest.h>
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/PreloadManager/PreloadManager.h"

namespace
{
class TexturesTestEnvironment : public ::testing::Environment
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

const ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new TexturesTestEnvironment);
}
