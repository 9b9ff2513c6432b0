#include "Game/Tests/InProcessLevelRun.h"
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include "Classes/ZelkoShellStartup.h"
#include "PlatformDependent/dEviruVuzido/ZelkoBootConfig.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Utilities/BootConfigData.h"

namespace
{
namespace fs = std::filesystem;

// The engine keeps its managed runtime to the process's end, so it starts once per process.
bool s_EngineStartedInProcess = false;

const char* const kUserFolderVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};

GfxDevice* MakeRecordingDevice(int)
{
    return ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
}

// Copies text into a fixed option buffer; false when it does not fit.
template<size_t N>
bool CopyOption(char (&out)[N], const std::string& text)
{
    if (text.size() >= N)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}
}

InProcessLevelRun::InProcessLevelRun(const Settings& settings)
    : m_Settings(settings)
{
}

InProcessLevelRun::~InProcessLevelRun()
{
    Finish();
}

bool InProcessLevelRun::Fail(const std::string& reason)
{
    m_Failure.assign(reason.data(), reason.size());
    return false;
}

bool InProcessLevelRun::Start()
{
    std::error_code error;
    if (!fs::is_regular_file(fs::path(m_Settings.bundle) / "Data" / "data.zelko3d", error))
        return Fail("no built data in " + m_Settings.bundle + "/Data");
    if (s_EngineStartedInProcess)
        return Fail("the engine started in this process before: it starts once per process");
    ZelkoShellOptions options;
    if (!CopyOption(options.inputEvents, m_Settings.inputEvents))
        return Fail("the event file's path is too long");
    // The engine keeps the program's arguments, as a program's own are, to the process's end: they
    // live in storage of that length (the engine starts once per process).
    static char s_Program[4096];
    static const char* s_Arguments[] = {s_Program};
    if (!CopyOption(s_Program, (fs::path(m_Settings.bundle) / "ZelkoPlayer").string()))
        return Fail("the bundle's path is too long");
    const char* const* arguments = s_Arguments;
    options.framePacing = false;
    options.playTrace = m_Settings.playTrace;
    options.screenWidth = m_Settings.screenWidth;
    options.screenHeight = m_Settings.screenHeight;
    options.screenScale = m_Settings.screenScale;
    options.randomSeed = m_Settings.randomSeed;
    if (!m_Settings.captureFolder.empty())
    {
        if (!CopyOption(options.capture.folder, m_Settings.captureFolder))
            return Fail("the capture folder's path is too long");
        if (m_Settings.captureFrames.empty() || m_Settings.captureFrames.size() > size_t(FrameCapture::kMaxListedFrames))
            return Fail("the capture needs a list of 1 to " + std::to_string(FrameCapture::kMaxListedFrames) + " frames");
        std::copy(m_Settings.captureFrames.begin(), m_Settings.captureFrames.end(), options.capture.frames);
        options.capture.frameCount = int(m_Settings.captureFrames.size());
        options.capture.listed = true;
        options.drawCapturedOnly = m_Settings.drawCapturedOnly;
        if (m_Settings.device != kOpenGLESDevice)
            return Fail("only the OpenGL ES device draws frames to capture");
    }
    // The recording device stands in for the API's device, so no OpenGL ES context is made.
    options.noGraphics = m_Settings.device == kRecordingDevice;

    // The player's saves and settings go to a folder of this run.
    std::string pattern = (fs::temp_directory_path(error) / "zelko-levelrun-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return Fail("no temporary folder for the run's user folders");
    m_Home = pattern;
    m_SavedVariables.clear();
    for (const char* name : kUserFolderVariables)
    {
        const char* value = getenv(name);
        m_SavedVariables.push_back(SavedVariable{name, value != nullptr ? value : "", value != nullptr});
        setenv(name, (fs::path(m_Home) / name).c_str(), 1);
    }

    // Mesa keeps a shader cache in the user's cache folder and writes it up to the process's end,
    // after the run's folder is gone: the run's device keeps none.
    if (m_Settings.device == kOpenGLESDevice)
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    s_EngineStartedInProcess = true;
    m_OutputFile = (fs::path(m_Home) / "output.txt").string();
    CaptureOutput();
    // The program entry's steps, without its console and crash handlers: the test program keeps
    // its own handlers.
    ZelkoInitStartupTime();
    {
        // The program's banner goes to standard error, with the rest of the run's output.
        fflush(stderr);
        const int savedError = dup(STDERR_FILENO);
        dup2(STDOUT_FILENO, STDERR_FILENO);
        ZelkoInitBootConfig(1, arguments);
        fflush(stderr);
        dup2(savedError, STDERR_FILENO);
        close(savedError);
    }
    // The tests read the recording device as the device the engine calls: it runs direct, without
    // the client that a run without graphics otherwise puts in front of it.
    if (m_Settings.device == kRecordingDevice)
        GetBootConfigData().Set("force-gfx-direct", "1");
    ZelkoRegisterManagedModules();
    ZelkoConfigureFeatures();
    SetGfxDeviceFactoryForTests(m_Settings.device == kRecordingDevice ? &MakeRecordingDevice : nullptr);

    m_Controller.emplace(options);
    // A script's quit ends the run instead of the process.
    m_Controller->SetQuitHandler([] {});
    if (const int refused = m_Controller->Launch(); refused != 0)
    {
        m_Controller.reset();
        SetGfxDeviceFactoryForTests(nullptr);
        ReleaseOutput();
        RestoreUserFolders();
        return Fail("the player refused the run (exit code " + std::to_string(refused) + ")");
    }
    ReleaseOutput();
    m_Up = true;
    return true;
}

bool InProcessLevelRun::RunUntilFrame(long long frame)
{
    if (!m_Up)
        return Fail("the run is not up");
    CaptureOutput();
    bool running = true;
    while (running && m_Controller->GetTickCount() < frame)
    {
        if (RecordingGfxDevice* device = GetRecordingDevice())
            device->ClearRecords();
        running = m_Controller->RunUntilTick(m_Controller->GetTickCount() + 1);
    }
    ReleaseOutput();
    if (!running)
        return Fail("the application ended before frame " + std::to_string(frame) + " (at frame " +
                    std::to_string(m_Controller->GetTickCount()) + ")");
    return true;
}

bool InProcessLevelRun::RunFrame()
{
    return RunUntilFrame(GetNextFrame() + 1);
}

long long InProcessLevelRun::GetNextFrame() const
{
    return m_Controller ? m_Controller->GetTickCount() : 0;
}

bool InProcessLevelRun::LoadScene(const std::string& name)
{
    if (!m_Up)
        return Fail("the run is not up");
    CaptureOutput();
    LoadSceneOperation* operation = GetSceneManager().LoadSceneByNameOrIndex(name.c_str(), -1, kSceneLoadSingle, true);
    if (operation != nullptr)
        operation->Release();
    ReleaseOutput();
    if (operation == nullptr)
        return Fail("the build has no scene " + name);
    return true;
}

RecordingGfxDevice* InProcessLevelRun::GetRecordingDevice() const
{
    if (!m_Up || m_Settings.device != kRecordingDevice || !IsRealGfxDevicePresent())
        return nullptr;
    return dynamic_cast<RecordingGfxDevice*>(&GetRealGfxDevice());
}

int InProcessLevelRun::Finish()
{
    if (!m_Controller)
        return 0;
    CaptureOutput();
    const int code = m_Controller->Finish();
    m_Up = false;
    m_Controller.reset();
    SetGfxDeviceFactoryForTests(nullptr);
    ReleaseOutput();
    RestoreUserFolders();
    return code;
}

void InProcessLevelRun::CaptureOutput()
{
    fflush(stdout);
    const int file = open(m_OutputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    m_SavedOutput = dup(STDOUT_FILENO);
    dup2(file, STDOUT_FILENO);
    close(file);
}

void InProcessLevelRun::ReleaseOutput()
{
    if (m_SavedOutput < 0)
        return;
    fflush(stdout);
    dup2(m_SavedOutput, STDOUT_FILENO);
    close(m_SavedOutput);
    m_SavedOutput = -1;
    FILE* in = fopen(m_OutputFile.c_str(), "rb");
    if (in == nullptr)
        return;
    m_Console.clear();
    char buffer[4096];
    for (size_t read; (read = fread(buffer, 1, sizeof(buffer), in)) > 0;)
        m_Console.append(buffer, read);
    fclose(in);
}

void InProcessLevelRun::RestoreUserFolders()
{
    for (const SavedVariable& saved : m_SavedVariables)
    {
        if (saved.set)
            setenv(saved.name.c_str(), saved.value.c_str(), 1);
        else
            unsetenv(saved.name.c_str());
    }
    m_SavedVariables.clear();
    std::error_code error;
    if (!m_Home.empty())
        fs::remove_all(m_Home, error);
    m_Home.clear();
}
