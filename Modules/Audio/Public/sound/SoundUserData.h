#pragma once
// The record the sound manager hands the audio kit as user data of its sounds and channels, and
// the main-thread rule of the sound manager, its handles and channels. A kit callback gets a
// bare pointer back; it trusts the record only when the tag is the one of the type it expects,
// so a pointer another part of the engine set on a kit object is never taken for ours.
#include <cstddef>
#include <cstdint>

namespace SoundUserDataDetail
{
// CRC-32 (reflected, polynomial 0xEDB88320) of a text, at compile time.
constexpr uint32_t TextCRC32(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (; *text != 0; ++text)
    {
        crc ^= uint8_t(*text);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
} // namespace SoundUserDataDetail

// tag, owner and type text, in that order. Owners specialise GetUserDataString for themselves.
struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* owner = nullptr;
    const char* typeText = nullptr;

    template<class T>
    static constexpr const char* GetUserDataString();
    template<class T>
    static constexpr uint32_t GetTag()
    {
        return SoundUserDataDetail::TextCRC32(GetUserDataString<T>());
    }
    template<class T>
    static SoundUserDataGeneric For(T* owner)
    {
        SoundUserDataGeneric data;
        data.tag = GetTag<T>();
        data.owner = owner;
        data.typeText = GetUserDataString<T>();
        return data;
    }
    // The owner a kit user-data pointer names, or null when it is not a record of type T.
    template<class T>
    static T* OwnerOf(void* userData)
    {
        const SoundUserDataGeneric* data = static_cast<const SoundUserDataGeneric*>(userData);
        if (data == nullptr || data->tag != GetTag<T>())
            return nullptr;
        return static_cast<T*>(data->owner);
    }
};

// Logs "Function <signature> may only be called from main thread!" and stops the program when
// the caller is not the main thread.
void AssertAudioMainThread(const char* signature);
#define AUDIO_MAIN_THREAD_CHECK() AssertAudioMainThread(__PRETTY_FUNCTION__)
