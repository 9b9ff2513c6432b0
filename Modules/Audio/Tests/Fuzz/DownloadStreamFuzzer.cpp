// The legacy clip's readers of a download: the sound type a URL names, and the kit's file
// callbacks over the downloaded bytes. The input's first byte gives the URL's length (the URL is
// the bytes after it); the rest is the download, of which the next byte says how much has
// arrived, followed by a script of reads and seeks (a byte each: even reads that many bytes, odd
// seeks to that many bytes times 16). Each answer must be one of the callbacks' codes, a read never
// copies more than asked or beyond what arrived, and a seek beyond either bound is refused.
#include <cstdio>
#include <cstring>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/ZelkoWebRequest/Tests/Support/TestWWWStream.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

using namespace audiokit;

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    AudioClip::SetStreamOpenWaitForTests(0.0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t urlLength = data[0] < size - 1 ? data[0] : size - 1;
    const std::string url(reinterpret_cast<const char*>(data + 1), urlLength);
    const int type = AudioClip::GetFormatFromURL(url.c_str());
    Check(type == 0 || type == 10 || type == 12 || type == 13 || type == 14 || type == 17 || type == 20 || type == 21);

    const uint8_t* rest = data + 1 + urlLength;
    const size_t restSize = size - 1 - urlLength;
    if (restSize < 2)
        return 0;
    const size_t downloadSize = restSize / 2;
    const size_t arrived = downloadSize * rest[0] / 255;
    TestWWWStream* stream = TestWWWStream::Create(downloadSize);
    stream->Append(rest + 1, arrived);
    stream->SetReady(true);
    char name[32];
    snprintf(name, sizeof(name), "0x%p", static_cast<void*>(stream));
    unsigned int fileSize = 0;
    void* handle = nullptr;
    Check(AudioClip::StreamOpen(name, 0, &fileSize, &handle, nullptr) == FMOD_OK);
    Check(fileSize == downloadSize);
    std::vector<uint8_t> buffer(256);
    size_t position = 0;
    for (size_t i = 1 + downloadSize; i < restSize; ++i)
    {
        const uint8_t step = rest[i];
        if ((step & 1) == 0)
        {
            unsigned int read = 0;
            const FMOD_RESULT result = AudioClip::StreamRead(handle, buffer.data(), step, &read, nullptr);
            Check(result == FMOD_OK || result == FMOD_ERR_FILE_EOF || result == FMOD_ERR_NOTREADY);
            Check(read <= step && position + read <= arrived);
            Check(read == 0 || memcmp(buffer.data(), rest + 1 + position, read) == 0);
            Check((result == FMOD_OK) == (read == step && result != FMOD_ERR_NOTREADY));
            position += read;
        }
        else
        {
            const size_t target = size_t(step) * 16;
            const FMOD_RESULT result = AudioClip::StreamSeek(handle, unsigned(target), nullptr);
            Check(result == FMOD_OK || result == FMOD_ERR_FILE_COULDNOTSEEK);
            Check((result == FMOD_OK) == (target <= arrived && target <= downloadSize));
            if (result == FMOD_OK)
                position = target;
        }
    }
    Check(AudioClip::StreamClose(handle, nullptr) == FMOD_OK);
    stream->Release();
    return 0;
}
