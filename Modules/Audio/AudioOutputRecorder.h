#pragma once
// The output recorder "ZelkoAudioRenderer": an output description registered with the kit and
// created as a tap on the running output (version 0x10000, one driver of its own name, not
// polling). Its init keeps the kit's output state, the output rate and the channel count in three
// static variables and asks for 32-bit float samples. With a file named, every final block of the
// running output is appended to it as a 32-bit float WAV file whose header sizes are rewritten at
// every Update and at Close, so that an interrupted run leaves a readable file; a file that cannot
// be opened or written is reported once, with its path, and the recording stops (the run goes on).
// Blocks arrive on the kit's mixer (or device) thread; the other calls come from the main thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Utilities/CoreString.h"

class FileAccessor;

class AudioOutputRecorder
{
public:
    static constexpr const char* kName = "ZelkoAudioRenderer";

    AudioOutputRecorder() = default;
    ~AudioOutputRecorder(); // Close
    AudioOutputRecorder(const AudioOutputRecorder&) = delete;
    AudioOutputRecorder& operator=(const AudioOutputRecorder&) = delete;

    // Registers the description with the system and creates the recorder from its handle; path
    // empty records the output's state only. False (with the kit's result) when the kit refuses.
    audiokit::FMOD_RESULT Attach(audiokit::System* system, const core::string& path, int* id = nullptr);
    // The two halves of Attach: the description registered (its handle out), then the recorder
    // created from the handle. A recorder that already writes a file keeps writing it.
    audiokit::FMOD_RESULT Register(audiokit::System* system, const core::string& path, unsigned int* handle);
    audiokit::FMOD_RESULT Create(audiokit::System* system, unsigned int handle, int* id);
    // Before the system closes: the tap released, the header's sizes written; the file stays open
    // for the next start of the system (a reset).
    void Detach();
    void Update();
    // The final sizes, the file closed, the recorder released from the system (before it closes).
    void Close();

    uint64_t FramesWritten() const { return m_Frames.load(); }
    bool IsWriting() const { return m_File != nullptr; }

    // What the last init of a recorder told it.
    static audiokit::FMOD_OUTPUT_STATE* s_OutputState;
    static int s_OutputRate;
    static int s_OutputChannels;

private:
    static audiokit::FMOD_RESULT NumDrivers(audiokit::FMOD_OUTPUT_STATE* state, int* count);
    static audiokit::FMOD_RESULT DriverName(audiokit::FMOD_OUTPUT_STATE* state, int id, char* name, int length);
    static audiokit::FMOD_RESULT Init(audiokit::FMOD_OUTPUT_STATE* state, int driver, audiokit::FMOD_INITFLAGS flags, int* rate,
                                      int channels, audiokit::FMOD_SOUND_FORMAT* format, int bufferLength, int bufferCount, void* extra);
    static audiokit::FMOD_RESULT Block(audiokit::FMOD_OUTPUT_STATE* state, const float* samples, unsigned int frames, int channels,
                                       unsigned long long clock);
    void Append(const float* samples, unsigned int frames, int channels);
    void WriteHeader();     // under the lock
    void Fail(const char* what); // under the lock: reported once, the file dropped

    audiokit::OutputTap* m_Tap = nullptr;
    core::string m_Path;
    std::mutex m_Lock;
    FileAccessor* m_File = nullptr;
    bool m_Reported = false;
    int m_Channels = 0, m_Rate = 0;
    std::atomic<uint64_t> m_Frames{0};
};
