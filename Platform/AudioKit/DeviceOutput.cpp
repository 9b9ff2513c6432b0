#include "Platform/AudioKit/DeviceOutput.h"
#include <SDL.h>
#include <algorithm>
#include <cstring>
#include "Platform/AudioKit/KitInternal.h"

namespace audiokit
{
namespace
{
// 64-bit FNV-1a of the name from a given basis: two of them make the 16-byte id.
uint64_t NameHash(const char* name, uint64_t basis)
{
    uint64_t hash = basis;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c)
        hash = (hash ^ *c) * 0x100000001B3ull;
    return hash;
}

FMOD_SPEAKERMODE ModeOfChannels(int channels)
{
    switch (channels)
    {
        case 1: return FMOD_SPEAKERMODE_MONO;
        case 4: return FMOD_SPEAKERMODE_QUAD;
        case 5: return FMOD_SPEAKERMODE_SURROUND;
        case 6: return FMOD_SPEAKERMODE_5POINT1;
        case 8: return FMOD_SPEAKERMODE_7POINT1;
        default: return FMOD_SPEAKERMODE_STEREO;
    }
}

// A device that states no format (SDL's default-only drivers) takes the mixer's.
bool ReadFormat(int id, SDL_AudioSpec& format)
{
    SDL_zero(format);
    return SDL_GetAudioDeviceSpec(id, 0, &format) == 0;
}

void SDLCALL PullDevice(void* output, Uint8* stream, int length)
{
    static_cast<DeviceOutput*>(output)->Pull(reinterpret_cast<float*>(stream), unsigned(length) / sizeof(float));
}

int SDLCALL WatchDevices(void* output, SDL_Event* event)
{
    if ((event->type == SDL_AUDIODEVICEADDED || event->type == SDL_AUDIODEVICEREMOVED) && event->adevice.iscapture == 0)
        static_cast<DeviceOutput*>(output)->DeviceListChanged();
    return 1;
}
} // namespace

DeviceOutput::DeviceOutput(SystemImpl* system) : m_System(system) {}

DeviceOutput::~DeviceOutput()
{
    Close();
    if (m_Started)
    {
        SDL_DelEventWatch(WatchDevices, this);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    KitFree(m_Pending, FMOD_MEMORY_DSPBUFFER, "device block");
}

bool DeviceOutput::Start()
{
    if (!m_Tried)
    {
        m_Tried = true;
        // The audio subsystem takes the events subsystem with it; its device events are watched
        // as they are pushed, whoever reads the queue.
        m_Started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (m_Started)
            SDL_AddEventWatch(WatchDevices, this);
    }
    return m_Started;
}

void DeviceOutput::DeviceListChanged()
{
    m_System->deviceListChanged.store(true);
}

int DeviceOutput::DriverCount()
{
    if (!Start())
        return 0;
    const int count = SDL_GetNumAudioDevices(0);
    return count > 0 ? count : 0;
}

FMOD_RESULT DeviceOutput::DriverInfo(int id, char* name, int namelen, FMOD_GUID* guid, int* rate, FMOD_SPEAKERMODE* mode)
{
    if (id < 0 || id >= DriverCount())
        return FMOD_ERR_INVALID_PARAM;
    const char* deviceName = SDL_GetAudioDeviceName(id, 0);
    if (deviceName == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    if (name != nullptr && namelen > 0)
    {
        strncpy(name, deviceName, size_t(namelen) - 1);
        name[namelen - 1] = 0;
    }
    if (guid != nullptr)
    {
        const uint64_t a = NameHash(deviceName, 0xCBF29CE484222325ull), b = NameHash(deviceName, 0x84222325CBF29CE4ull);
        guid->Data1 = uint32_t(a >> 32);
        guid->Data2 = uint16_t(a >> 16);
        guid->Data3 = uint16_t(a);
        for (int i = 0; i < 8; ++i)
            guid->Data4[i] = uint8_t(b >> (56 - 8 * i));
    }
    SDL_AudioSpec format;
    const bool known = ReadFormat(id, format);
    if (rate != nullptr)
        *rate = known && format.freq > 0 ? format.freq : 48000;
    if (mode != nullptr)
        *mode = ModeOfChannels(known ? format.channels : 2);
    return FMOD_OK;
}

FMOD_RESULT DeviceOutput::CheckFormat(int id)
{
    if (id < 0 || id >= DriverCount())
        return FMOD_ERR_INVALID_PARAM;
    SDL_AudioSpec format;
    if (!ReadFormat(id, format))
        return FMOD_OK;
    // Zero is a device that does not say; anything else must be a format the kit mixes.
    if ((format.freq != 0 && (format.freq < 1000 || format.freq > 192000)) || format.channels > 8)
        return FMOD_ERR_OUTPUT_INIT;
    return FMOD_OK;
}

FMOD_RESULT DeviceOutput::Open(int id)
{
    FMOD_RESULT result = CheckFormat(id);
    if (result != FMOD_OK)
        return result == FMOD_ERR_INVALID_PARAM ? FMOD_ERR_OUTPUT_INIT : result;
    const int channels = m_System->OutputChannels();
    const unsigned blockFloats = m_System->blockLength * unsigned(channels);
    if (blockFloats != m_BlockFloats)
    {
        // Only between devices: the one running (if any) uses the same format.
        float* pending = static_cast<float*>(KitAllocate(sizeof(float) * blockFloats, FMOD_MEMORY_DSPBUFFER, "device block"));
        if (pending == nullptr)
            return FMOD_ERR_MEMORY;
        Close();
        KitFree(m_Pending, FMOD_MEMORY_DSPBUFFER, "device block");
        m_Pending = pending;
        m_BlockFloats = blockFloats;
    }
    SDL_AudioSpec wanted, obtained;
    SDL_zero(wanted);
    wanted.freq = m_System->sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = uint8_t(channels);
    wanted.samples = uint16_t(m_System->blockLength);
    wanted.callback = PullDevice;
    wanted.userdata = this;
    // No changes allowed: SDL converts to the device, so every pull is of the mixer's format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(SDL_GetAudioDeviceName(id, 0), 0, &wanted, &obtained, 0);
    if (device == 0)
        return FMOD_ERR_OUTPUT_INIT;
    Close();
    m_PendingFloats = m_PendingAt = 0;
    m_Device = device;
    SDL_PauseAudioDevice(device, 0);
    return FMOD_OK;
}

void DeviceOutput::Close()
{
    if (m_Device == 0)
        return;
    // Returns once SDL's thread has left the pull and stopped.
    SDL_CloseAudioDevice(m_Device);
    m_Device = 0;
}

void DeviceOutput::Pull(float* into, unsigned wanted)
{
    while (wanted > 0)
    {
        if (m_PendingAt == m_PendingFloats)
        {
            // Copied while the block is in progress: once it is done, the main thread may
            // release the unit that holds it.
            m_System->MixBlock(m_Pending);
            m_PendingFloats = m_BlockFloats;
            m_PendingAt = 0;
        }
        const unsigned take = std::min(wanted, m_PendingFloats - m_PendingAt);
        memcpy(into, m_Pending + m_PendingAt, sizeof(float) * take);
        m_PendingAt += take;
        into += take;
        wanted -= take;
    }
}
} // namespace audiokit
