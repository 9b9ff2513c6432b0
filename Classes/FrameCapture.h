#pragma once
#include <cstddef>
#include <cstdint>

// The shell's frame capture ("-capture-frames DIR", "-capture-frame-list N[,N...]"): which
// presented frames are written and where. A frame is named by its number in the input-events
// file's counting (the frame at whose start its events apply): "<folder>/frame-00195.png" is frame
// 195. Plain data, so it lives in the shell's options beyond the engine's memory. Main thread.
struct FrameCapture
{
    static constexpr int kMaxListedFrames = 1024;

    char folder[4096] = {};
    long long frames[kMaxListedFrames] = {};
    int frameCount = 0;
    bool listed = false;

    bool IsOn() const { return folder[0] != '\0'; }
    // Whether the frame is to be written: every frame without a list, else the listed ones.
    bool Wants(long long frame) const;
    // Reads "N[,N...]" (whole numbers, no blanks or empty items, at most kMaxListedFrames); false,
    // with nothing kept, otherwise.
    bool ReadFrameList(const char* text);
    // The file of a frame: "<folder>/frame-NNNNN.png" (five digits at least).
    void FramePath(long long frame, char* out, size_t size) const;
    // Writes the frame (RGBA8, bottom row first, as GL reads it) as an opaque PNG with the top row
    // first: the screen shows colour only, so the framebuffer's alpha is set to 255 in the rows
    // given. False, with the reason logged, when the file cannot be written.
    bool WriteFrame(long long frame, int width, int height, uint8_t* bottomUpRows) const;
};

// Makes the folder and its parents; false, with the reason printed, when it cannot be made.
bool MakeCaptureFolder(const char* folder);
