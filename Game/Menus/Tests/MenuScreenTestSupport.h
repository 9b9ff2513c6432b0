#pragma once
// The menu screens' fixture over the screen fixture: tweens stopped and their driver gone after
// each test, clicks counted on a screen's own audio source, custom styles by index, and the log
// lines of a scene load or the quit.
#include <string>
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace MenuScreenTestSupport
{
using namespace ScreenTestSupport;

inline size_t CountLines(const LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// The line a load of a scene outside the build logs.
inline std::string LoadFailureOf(const char* scene)
{
    std::string line = "Scene '";
    line.append(scene);
    line.append("' couldn't be loaded");
    return line;
}

class MenuScreenTest : public ScreenTest
{
protected:
    void TearDown() override
    {
        Tween::Stop();
        if (ZelkoEngine::Object::op_Implicit(Tween::s_Driver))
            Destroy(Tween::s_Driver->get_gameObject());
        ScreenTest::TearDown();
    }

    // Start, and the clock's first measured frame: from here each step is the frame time.
    void Begin() { Frame(2); }
    void Wait(int frames, double seconds) { m_Time.RunScriptFrames(frames, seconds); }

    static const void* Custom(ZelkoEngine::GUISkin* skin, int32_t index)
    {
        return NativeStyle(skin->get_customStyles()->At<ZelkoEngine::GUIStyle*>(index));
    }

    // The one-shots of the clip played on that source.
    static size_t OneShotsOn(ZelkoEngine::AudioSource* source, ZelkoEngine::AudioClip* clip)
    {
        size_t count = 0;
        for (int32_t played : LiveOneShotClips(source))
            count += played == IdOf(clip) ? 1 : 0;
        return count;
    }
};
}
