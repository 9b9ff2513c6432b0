/*
 * Chooses which presented frames are captured and writes them as PNG files. ReadFrameList fills
 * the list that Wants searches. WriteFrame makes the pixels opaque, encodes them in memory, and
 * only then opens the path built by FramePath. It doesn't create the folder, so MakeCaptureFolder
 * has to succeed first.
 */
#include "Classes/FrameCapture.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <filesystem>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/TextFormatting.h"

bool FrameCapture::Wants(long long frame) const
{
    if (!IsOn())
        return false;
    if (!listed)
        return true;
    for (int i = 0; i < frameCount; ++i)
        if (frames[i] == frame)
            return true;
    return false;
}

bool FrameCapture::ReadFrameList(const char* text)
{
    // Items collect here first, so a bad item late in the text, as in "5,9,x", leaves an earlier
    // list untouched.
    long long parsed[kMaxListedFrames];
    int count = 0;
    const char* cursor = text;
    if (cursor == nullptr || *cursor == '\0')
        return false;
    for (;;)
    {
        const char* start = cursor;
        while (*cursor >= '0' && *cursor <= '9')
            ++cursor;
        // An item is digits only: no sign, blank or empty item between commas.
        if (cursor == start || cursor - start > 18 || count == kMaxListedFrames)
            return false;
        // At most 18 digits get this far, so the largest value, 999999999999999999, fits a long
        // long and strtoll can't overflow. Leading zeros count as digits, and duplicates each take
        // a slot.
        parsed[count++] = strtoll(start, nullptr, 10);
        if (*cursor == '\0')
            break;
        if (*cursor != ',')
            return false;
        ++cursor;
    }
    memcpy(frames, parsed, sizeof(long long) * size_t(count));
    frameCount = count;
    listed = true;
    return true;
}

void FrameCapture::FramePath(long long frame, char* out, size_t size) const
{
    snprintf(out, size, "%s/frame-%05lld.png", folder, frame);
}

bool FrameCapture::WriteFrame(long long frame, int width, int height, uint8_t* bottomUpRows) const
{
    // What blending left in the framebuffer's alpha is no part of the picture.
    const size_t pixelCount = size_t(width) * size_t(height);
    for (size_t i = 0; i < pixelCount; ++i)
        bottomUpRows[i * 4 + 3] = 255;
    ImageView view;
    view.Init(width, height, width * 4, kTexFormatRGBA32, bottomUpRows);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    // The longest folder (4095 characters), "/frame-", a 20-character number, ".png" and the
    // terminator need 4127 bytes, so the path is never cut.
    char path[4200];
    FramePath(frame, path, sizeof(path));
    ZELKO_FAIL_IF(!EncodeImageToPNG(view, file), false, "-capture-frames: frame %lld could not be encoded", frame);
    FILE* out = fopen(path, "wb");
    const bool written = out != nullptr && fwrite(file.data(), 1, file.size(), out) == file.size();
    // Closing flushes buffered bytes, so a full disk may show only here. The file is closed even
    // after a short write.
    const bool closed = out != nullptr && fclose(out) == 0;
    ZELKO_FAIL_IF(!written || !closed, false, "-capture-frames: '%s' could not be written: %s", path, strerror(errno));
    return true;
}

bool MakeCaptureFolder(const char* folder)
{
    std::error_code error;
    // The return value is ignored because it is also false for a folder that already exists; the
    // error code tells failure apart.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
    {
        PrintfConsole("-capture-frames '%s' is refused: the folder cannot be made (%s)\n", folder, error ? error.message().c_str() : "not a folder");
        return false;
    }
    return true;
}
