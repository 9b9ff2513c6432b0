#pragma once
// The player run inside the calling process, frame by frame, through the application controller's
// own start-up and frames: the engine starts on a built bundle (the folder that holds "Data") with
// the graphics device the caller chose, plays a scripted event file through the same input path
// as the player's -input-events, and stops before a requested display-link frame (the frame
// numbers of the event file and of -capture-frames), so that a caller can look at the scene and
// at what the device was handed in one frame. Headless at the player's default screen (1334 x 750
// at scale 2) unless the settings say otherwise. What the run prints on standard output while it
// starts, plays and finishes is kept off the console and at hand, with the program's banner on
// standard error (the rest of standard error, where the sanitizers report, stays the caller's). The run's user folders are a temporary folder of its own.
//
// The engine starts once per process (its managed runtime is never taken down): a second Start in
// the same process, after a first one, is refused. Main thread only; the engine's objects may be
// read between frames.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#include "Classes/ZelkoAppController.h"

class RecordingGfxDevice;

class InProcessLevelRun
{
public:
    enum Device
    {
        // The recording device of the graphics tests: nothing is rasterised, every DrawBuffers is
        // kept with its streams, ranges, bound pass and property values. The records of one frame
        // are what the device holds after RunFrame (each frame starts with the records cleared).
        kRecordingDevice,
        // The player's own OpenGL ES device, headless on Mesa (without Mesa's shader cache, which
        // would write into the user's cache folder).
        kOpenGLESDevice
    };
    struct Settings
    {
        // The folder holding the built "Data" (the player's bundle).
        std::string bundle;
        // The scripted events, as -input-events takes them; empty for none.
        std::string inputEvents;
        Device device = kRecordingDevice;
        // The player's -play-trace: the play's lines (scene loads, goals, a level's end) on the
        // console.
        bool playTrace = false;
        int screenWidth = 1334;
        int screenHeight = 750;
        float screenScale = 2.0f;
        // The player's -random-seed (scripts and particles); negative: from the clock.
        long long randomSeed = -1;
        // The player's -capture-frames and -capture-frame-list: the listed frames, as presented,
        // written as PNGs into the folder ("frame-00195.png"). With drawCapturedOnly
        // (-draw-captured-only) the frames the list leaves out are not drawn. Empty: no capture.
        std::string captureFolder;
        std::vector<long long> captureFrames;
        bool drawCapturedOnly = false;
    };

    explicit InProcessLevelRun(const Settings& settings);
    // Finishes the run when it is still up.
    ~InProcessLevelRun();
    InProcessLevelRun(const InProcessLevelRun&) = delete;
    InProcessLevelRun& operator=(const InProcessLevelRun&) = delete;

    // Starts the engine and the application up to its first display-link frame (0). False, with
    // the reason in GetFailure, when the bundle has no data, the run was refused or the engine
    // started in this process before.
    bool Start();
    // Runs the frames before that one: afterwards the next frame to run is `frame`. False when
    // the application ended before (the reason in GetFailure).
    bool RunUntilFrame(long long frame);
    // Runs the next frame alone.
    bool RunFrame();
    // The number of the next frame to run.
    long long GetNextFrame() const;
    // Loads a scene of the build by name in place of the scenes in, as a script's load does: it
    // is in after the next frame. False when the build has no scene of that name.
    bool LoadScene(const std::string& name);
    // The recording device while the run is up on it, else null.
    RecordingGfxDevice* GetRecordingDevice() const;
    // Terminates the application and takes the engine down; its exit code (the player's).
    int Finish();
    bool IsUp() const { return m_Up; }

    // What the run printed on standard output so far.
    std::string GetConsoleText() const { return std::string(m_Console.data(), m_Console.size()); }
    std::string GetFailure() const { return std::string(m_Failure.data(), m_Failure.size()); }

private:
    // Texts written while the engine runs and kept past its end live outside the engine's memory,
    // which goes down with it (as does the controller, kept in place for the same reason).
    template<class T>
    struct SystemAllocator
    {
        typedef T value_type;
        SystemAllocator() = default;
        template<class U>
        SystemAllocator(const SystemAllocator<U>&)
        {
        }
        T* allocate(size_t count) { return static_cast<T*>(std::malloc(count * sizeof(T))); }
        void deallocate(T* p, size_t) { std::free(p); }
        bool operator==(const SystemAllocator&) const { return true; }
    };
    typedef std::basic_string<char, std::char_traits<char>, SystemAllocator<char>> SystemString;

    bool Fail(const std::string& reason);
    void RestoreUserFolders();
    // Standard output goes to the run's file while the engine runs, and comes back after.
    void CaptureOutput();
    void ReleaseOutput();

    Settings m_Settings;
    std::optional<ZelkoAppController> m_Controller;
    std::string m_Home;
    // The user-folder variables as they were before the run (name, value, whether set).
    struct SavedVariable
    {
        std::string name;
        std::string value;
        bool set = false;
    };
    std::vector<SavedVariable> m_SavedVariables;
    SystemString m_Failure;
    SystemString m_Console;
    std::string m_OutputFile;
    int m_SavedOutput = -1;
    bool m_Up = false;
};
