#pragma once
#include <cstdint>

// An axis-aligned rectangle: origin (x, y) and size; a negative size is kept as given, readers
// that need an empty rectangle clamp it themselves. A plain value: any thread.
struct Rectf
{
    float x, y, width, height;

    // Left uninitialised by a bare declaration and zero by Rectf{}, as a plain record is.
    Rectf() = default;
    constexpr Rectf(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const Rectf& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "Rectf"; }
    template<class T> void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(width, "width"); t.Transfer(height, "height");
    }
};

// The same in whole pixels (viewports, scissor rectangles). A plain value: any thread.
struct RectInt
{
    int32_t x, y, width, height;

    bool operator==(const RectInt& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const RectInt& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "RectInt"; }
    template<class T> void Transfer(T& t)
    {
        t.Transfer(x, "x"); t.Transfer(y, "y"); t.Transfer(width, "width"); t.Transfer(height, "height");
    }
};
