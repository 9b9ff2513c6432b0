/*
 * Taps the running audio output and appends its blocks to a WAV file. Attach registers the
 * callbacks and creates the tap; Init then opens the file and Block passes samples on to Append.
 * One mutex guards the file between these callbacks and Update, Detach and Close. The header is
 * rewritten from the running frame count, and a failure drops the file through Fail, after which
 * Append ignores further blocks.
 */
#include "Modules/Audio/AudioOutputRecorder.h"
#include <cstring>
#include <vector>
#include "Platform/AudioKit/WavFile.h"
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace audiokit;

FMOD_OUTPUT_STATE* AudioOutputRecorder::s_OutputState = nullptr;
int AudioOutputRecorder::s_OutputRate = 0;
int AudioOutputRecorder::s_OutputChannels = 0;

AudioOutputRecorder::~AudioOutputRecorder()
{
    Close();
}

FMOD_RESULT AudioOutputRecorder::Attach(System* system, const core::string& path, int* id)
{
    unsigned int handle = 0;
    FMOD_RESULT result = Register(system, path, &handle);
    if (result == FMOD_OK)
        result = Create(system, handle, id);
    return result;
}

FMOD_RESULT AudioOutputRecorder::Register(System* system, const core::string& path, unsigned int* handle)
{
    FMOD_OUTPUT_DESCRIPTION description{};
    description.name = kName;
    description.version = 0x10000;
    description.polling = 0;
    description.getnumdrivers = NumDrivers;
    description.getdrivername = DriverName;
    description.init = Init;
    description.block = Block;
    // The callbacks are static and get the recorder back from state->plugindata, so this object
    // has to outlive its tap.
    description.userdata = this;
    m_Path = path;
    return system->registerOutput(&description, handle);
}

FMOD_RESULT AudioOutputRecorder::Create(System* system, unsigned int handle, int* id)
{
    return system->createOutputTap(handle, &m_Tap, id);
}

void AudioOutputRecorder::Detach()
{
    // The tap goes first, so that the header written by Update counts the last block as well.
    if (m_Tap != nullptr)
    {
        m_Tap->release();
        m_Tap = nullptr;
    }
    Update();
}

FMOD_RESULT AudioOutputRecorder::NumDrivers(FMOD_OUTPUT_STATE*, int* count)
{
    *count = 1;
    return FMOD_OK;
}

FMOD_RESULT AudioOutputRecorder::DriverName(FMOD_OUTPUT_STATE*, int, char* name, int length)
{
    if (name != nullptr && length > 0)
    {
        // strncpy adds no terminator when the name is cut, so the last byte is set by hand: a
        // length of 6 gives "Zelko", a length of 1 an empty string.
        strncpy(name, kName, size_t(length) - 1);
        name[length - 1] = 0;
    }
    return FMOD_OK;
}

FMOD_RESULT AudioOutputRecorder::Init(FMOD_OUTPUT_STATE* state, int, FMOD_INITFLAGS, int* rate, int channels, FMOD_SOUND_FORMAT* format, int,
                                      int, void*)
{
    s_OutputState = state;
    s_OutputRate = *rate;
    s_OutputChannels = channels;
    *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    AudioOutputRecorder* self = static_cast<AudioOutputRecorder*>(state->plugindata);
    std::lock_guard<std::mutex> held(self->m_Lock);
    // WriteHeader encodes these two values, so they are set before it runs below.
    self->m_Rate = *rate;
    self->m_Channels = channels;
    // A file kept open across Detach is continued rather than opened again, and after a reported
    // failure no new attempt is made.
    if (self->m_Path.empty() || self->m_File != nullptr || self->m_Reported)
        return FMOD_OK;
    FileAccessor* file = ZELKO_NEW(FileAccessor, kMemAudio)();
    self->m_File = file;
    if (!file->OpenPath(self->m_Path.c_str(), kFileAccessWrite))
        self->Fail("opened");
    else
        self->WriteHeader();
    return FMOD_OK;
}

FMOD_RESULT AudioOutputRecorder::Block(FMOD_OUTPUT_STATE* state, const float* samples, unsigned int frames, int channels, unsigned long long)
{
    static_cast<AudioOutputRecorder*>(state->plugindata)->Append(samples, frames, channels);
    return FMOD_OK;
}

void AudioOutputRecorder::Append(const float* samples, unsigned int frames, int channels)
{
    std::lock_guard<std::mutex> held(m_Lock);
    if (m_File == nullptr)
        return;
    // 512 frames of 2 channels make 4096 bytes; the 64-bit factors keep large blocks from
    // wrapping.
    const uint64_t bytes = uint64_t(frames) * uint64_t(channels) * sizeof(float);
    uint64_t written = 0;
    // The file's bytes are little-endian floats, as this machine's.
    if (!m_File->Write(bytes, samples, &written) || written != bytes)
    {
        Fail("written");
        return;
    }
    // Counted after the whole block is written, so a later header does not claim samples that are
    // missing.
    m_Frames.fetch_add(frames);
}

void AudioOutputRecorder::WriteHeader()
{
    const std::vector<uint8_t> header =
        WavFile::EncodeHeader(FMOD_SOUND_FORMAT_PCMFLOAT, uint32_t(m_Channels), uint32_t(m_Rate), m_Frames.load());
    uint64_t written = 0;
    // The seek puts the position back behind the last block, where the next Write of Append
    // belongs.
    if (!m_File->WriteAt(0, header.size(), header.data(), &written) || written != header.size() ||
        !m_File->Seek(0, kFileOriginEnd))
        Fail("written");
}

void AudioOutputRecorder::Fail(const char* what)
{
    if (!m_Reported)
        ErrorString(Format("The audio recording file \"%s\" could not be %s; the recording stops.", m_Path.c_str(), what).c_str());
    // Nothing resets this flag, so one failure ends recording for the life of the object.
    m_Reported = true;
    if (m_File != nullptr)
    {
        m_File->Close();
        ZELKO_DELETE(m_File, kMemAudio);
    }
}

void AudioOutputRecorder::Update()
{
    std::lock_guard<std::mutex> held(m_Lock);
    if (m_File != nullptr)
        WriteHeader();
}

void AudioOutputRecorder::Close()
{
    // Released before the lock is taken: Append needs the same lock, so a release that waited for
    // a running block while holding it could not finish.
    if (m_Tap != nullptr)
    {
        m_Tap->release(); // no block arrives afterwards
        m_Tap = nullptr;
    }
    std::lock_guard<std::mutex> held(m_Lock);
    if (m_File == nullptr)
        return;
    WriteHeader();
    // WriteHeader may have dropped the file through Fail, hence the second test of m_File.
    if (m_File != nullptr && !m_File->Close())
        Fail("written");
    if (m_File != nullptr)
        ZELKO_DELETE(m_File, kMemAudio);
}
