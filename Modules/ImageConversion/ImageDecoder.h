#pragma once
#include <cstddef>
#include <cstdint>

// Reads encoded images from a source of bytes: the header on SetSource (width and height), then
// Decode writes the pixels in the asked format, top file row last when flipping (textures keep
// their bottom row first). Any library error sets failed: width and height become 0, the library
// state is released and every later operation does nothing. One owner, one thread.
class ImageDecoder
{
public:
    // Copies up to count bytes into destination; answers how many it copied.
    typedef size_t (*ReadFunction)(void* userData, void* destination, size_t count);

    // Reads from a block of memory: each read takes what is left, up to the count asked.
    struct MemoryReader
    {
        const uint8_t* data;
        size_t remaining;
        static size_t Read(void* reader, void* destination, size_t count);
    };

    virtual ~ImageDecoder() = default;
    void SetSource(void* userData, ReadFunction read)
    {
        m_Source = userData;
        m_Read = read;
        ReadHeader();
    }
    virtual void ReadHeader() = 0;
    virtual void Decode(uint8_t* pixels, int rowBytes, bool flipVertically, int32_t format) = 0;

    bool HasFailed() const { return m_Failed; }
    // The source's read, for the libraries' callbacks.
    size_t ReadSource(void* destination, size_t count);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

protected:
    void Fail()
    {
        m_Failed = true;
        m_Width = m_Height = 0;
    }

    bool m_Failed = false;
    int m_Width = 0;
    int m_Height = 0;
    void* m_Source = nullptr;
    ReadFunction m_Read = nullptr;
};

// PNG files through libpng; output formats 4 (RGBA32), 5 (ARGB32) and 14 (BGRA32).
class PngDecoder : public ImageDecoder
{
public:
    ~PngDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* pixels, int rowBytes, bool flipVertically, int32_t format) override;

private:
    void DestroyLibraryState();
    // The library's structures, opaque here.
    void* m_Png = nullptr;
    void* m_Info = nullptr;
};

// JPEG files through libjpeg-turbo; output formats 3, 4, 5, 8 and 14. A stream cut short ends at
// an end-of-image marker the source inserts.
class JpegDecoder : public ImageDecoder
{
public:
    JpegDecoder();
    ~JpegDecoder() override;
    void ReadHeader() override;
    void Decode(uint8_t* pixels, int rowBytes, bool flipVertically, int32_t format) override;

private:
    void Release();
    struct State;
    State* m_State;
};
