/*
 * Turns JSON descriptions into raw assets in memory: RGBA pixels, triangle meshes and 16-bit sound
 * samples, and also reads PNG files and TrueType font files. Each maker first fetches the "kind",
 * refuses members its list does not name, then reads values with defaults and ranges before it
 * computes samples or geometry. Failures travel as a false return with a message in error, and an
 * output may then be half filled, so callers must drop it. Pixels are held top row first and are
 * turned over only when WriteTextureFields stores them. The results depend on the description
 * alone, noise included, so one source gives the same asset on each build.
 */
#include "Tools/DataBuilder/GeneratedAssets.h"
#include <algorithm>
#include <array>
#include <map>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Tools/DataBuilder/ResourceFile.h"
#include "Tools/DataBuilder/UniqueMembers.h"

namespace
{
const double kPi = 3.14159265358979323846;

// Straight RGBA, not premultiplied, with channels from 0 to 1. The default is transparent black.
struct Color
{
    float c[4] = {0, 0, 0, 0};
};

// Members a description may leave out take their default; a given one must have its kind.
bool ReadNumber(const JSONValue& object, const char* name, double low, double high, double fallback, double& out, core::string& error)
{
    // The fallback is stored before anything is checked and is not held to low and high itself.
    // MakeImage uses this in the integer version: it passes 0, below the range, to recognise a
    // missing width.
    out = fallback;
    // HasMember comes first because RapidJSON's lookup of a missing name asserts. A member given
    // as null counts as present and fails the kind check below.
    if (!object.HasMember(name))
        return true;
    const JSONValue& value = object[name];
    // Written as a negated "inside the range", so that a NaN, for which both comparisons are
    // false, is refused as well.
    if (!value.IsNumber() || !(value.GetDouble() >= low && value.GetDouble() <= high))
    {
        error = Format("\"%s\" must be a number from %g to %g", name, low, high);
        return false;
    }
    out = value.GetDouble();
    return true;
}

bool ReadInteger(const JSONValue& object, const char* name, int low, int high, int fallback, int& out, core::string& error)
{
    out = fallback;
    if (!object.HasMember(name))
        return true;
    const JSONValue& value = object[name];
    if (!value.IsInt() || value.GetInt() < low || value.GetInt() > high)
    {
        error = Format("\"%s\" must be an integer from %d to %d", name, low, high);
        return false;
    }
    out = value.GetInt();
    return true;
}

// Exactly four numbers are wanted; alpha has no default. The channels are written one by one, so
// after a failure out can hold a mix of new and old channels.
bool ReadColor(const JSONValue& value, const char* name, Color& out, core::string& error)
{
    if (!value.IsArray() || value.Size() != 4)
    {
        error = Format("\"%s\" must be a colour [r, g, b, a] of numbers from 0 to 1", name);
        return false;
    }
    for (rapidjson::SizeType i = 0; i < 4; ++i)
    {
        if (!value[i].IsNumber() || !(value[i].GetDouble() >= 0.0 && value[i].GetDouble() <= 1.0))
        {
            error = Format("\"%s\" must be a colour [r, g, b, a] of numbers from 0 to 1", name);
            return false;
        }
        out.c[i] = float(value[i].GetDouble());
    }
    return true;
}

// A missing colour is a success with the fallback; a present one must be valid in full. The
// fallback goes in first so that the short-circuit can skip ReadColor.
bool ReadColorMember(const JSONValue& object, const char* name, const Color& fallback, Color& out, core::string& error)
{
    out = fallback;
    return !object.HasMember(name) || ReadColor(object[name], name, out, error);
}

// Catches misspelt members, which the readers would otherwise pass over in silence by taking their
// defaults. Needs description to be an object already: KindOf or an IsObject test has to come
// first. The list is per maker rather than per kind, so a "solid" image may carry "points" without
// an error.
bool CheckMembers(const JSONValue& object, const char* const* allowed, size_t count, core::string& error)
{
    for (JSONValue::ConstMemberIterator m = object.MemberBegin(); m != object.MemberEnd(); ++m)
    {
        bool known = false;
        for (size_t i = 0; i < count && !known; ++i)
            known = strcmp(m->name.GetString(), allowed[i]) == 0;
        if (!known)
        {
            error = Format("unknown member \"%s\"", m->name.GetString());
            return false;
        }
    }
    return true;
}

// Gives the kind's text, or null with the error set. The pointer leads into the description
// itself, so it holds only while the description is alive and unchanged.
const char* KindOf(const JSONValue& description, core::string& error)
{
    if (!description.IsObject() || !description.HasMember("kind") || !description["kind"].IsString())
    {
        error = "a description is an object with a \"kind\"";
        return nullptr;
    }
    return description["kind"].GetString();
}

void Put(GeneratedImage& image, int x, int y, const Color& color)
{
    uint8_t* pixel = image.rgba.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    for (int i = 0; i < 4; ++i)
        pixel[i] = uint8_t(std::lround(std::clamp(color.c[i], 0.0f, 1.0f) * 255.0f));
}

// Blends the four channels alike, alpha included: t 0 gives a, t 1 gives b. Since the colours are
// straight, a fade to transparent black darkens on its way as well.
Color Mix(const Color& a, const Color& b, float t)
{
    Color out;
    for (int i = 0; i < 4; ++i)
        out.c[i] = a.c[i] + (b.c[i] - a.c[i]) * t;
    return out;
}

// Coverage of a shape from its signed distance at a pixel centre (negative inside).
float Coverage(double distance)
{
    // The edge is spread over one pixel: a distance of 0 gives 0.5, 0.25 outside gives 0.25, and
    // half a pixel or more inside gives 1.
    return float(std::clamp(0.5 - distance, 0.0, 1.0));
}

// Distance from (x, y), measured from the centre, to the outline; negative inside. The corner
// circles' centres form a smaller rectangle, and qx and qy say how far the point lies beyond it.
// For a 32 x 32 shape with radius 8 the centre has qx = qy = -8, giving 0 - 8 - 8 = -16, the
// distance to a side; the corner (16, 16) gives hypot(8, 8) - 8 = 3.3 outside. The radius must not
// exceed either half side.
double RoundedRectangleDistance(double x, double y, double halfWidth, double halfHeight, double radius)
{
    const double qx = std::fabs(x) - (halfWidth - radius);
    const double qy = std::fabs(y) - (halfHeight - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// Inside test of a star polygon, with the distance to its nearest edge for smoothing.
double StarDistance(double x, double y, int points, double outer, double inner)
{
    // Tips and notches alternate, so a star of 5 points has 10 corners, 36 degrees apart: even
    // ones at the outer radius, odd ones at the inner.
    const int corners = points * 2;
    double best = 1e30;
    bool inside = false;
    for (int i = 0; i < corners; ++i)
    {
        const int j = (i + 1) % corners;
        // The first point is straight up.
        const double ai = -kPi / 2 + kPi * i / points;
        const double aj = -kPi / 2 + kPi * j / points;
        const double ri = i % 2 == 0 ? outer : inner;
        const double rj = j % 2 == 0 ? outer : inner;
        const double x1 = ri * std::cos(ai), y1 = ri * std::sin(ai);
        const double x2 = rj * std::cos(aj), y2 = rj * std::sin(aj);
        // Even-odd rule: each edge crossed by a ray towards +x flips the answer. The first test is
        // true only when the edge's ends lie on different sides of y, so y2 - y1 is not 0 in the
        // division behind it.
        if ((y1 > y) != (y2 > y) && x < (x2 - x1) * (y - y1) / (y2 - y1) + x1)
            inside = !inside;
        const double dx = x2 - x1, dy = y2 - y1;
        // The nearest point of the edge: the projection onto its line, held between the two ends.
        // The divisor is the edge's squared length, which is above 0 because inner and outer
        // radius differ.
        const double t = std::clamp(((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(x - (x1 + t * dx), y - (y1 + t * dy)));
    }
    return inside ? -best : best;
}

// "wrap": how the texture is sampled past its edges.
bool ReadImageWrap(const JSONValue& description, GeneratedImage& out, core::string& error)
{
    out.repeat = false;
    if (!description.HasMember("wrap"))
        return true;
    const JSONValue& wrap = description["wrap"];
    if (!wrap.IsString() || (strcmp(wrap.GetString(), "clamp") != 0 && strcmp(wrap.GetString(), "repeat") != 0))
    {
        error = "\"wrap\" is \"clamp\" or \"repeat\"";
        return false;
    }
    out.repeat = strcmp(wrap.GetString(), "repeat") == 0;
    return true;
}

// Draws pixel art: each character of a row is looked up in the palette and becomes a square of
// scale x scale pixels. The first row sets the width; 16 rows of 16 characters with scale 4 give a
// 64 x 64 image.
bool MakeIcon(const JSONValue& description, GeneratedImage& out, core::string& error)
{
    const char* const allowed[] = {"kind", "rows", "palette", "scale", "wrap"};
    if (!CheckMembers(description, allowed, 5, error) || !ReadImageWrap(description, out, error))
        return false;
    int scale = 1;
    if (!ReadInteger(description, "scale", 1, 64, 1, scale, error))
        return false;
    if (!description.HasMember("rows") || !description["rows"].IsArray() || description["rows"].Size() == 0 ||
        !description.HasMember("palette") || !description["palette"].IsObject())
    {
        error = "an icon has \"rows\" (strings of palette keys) and a \"palette\"";
        return false;
    }
    const JSONValue& rows = description["rows"];
    const JSONValue& palette = description["palette"];
    Color colors[256];
    bool known[256] = {};
    // A space is usable without a palette entry and stands for a transparent pixel.
    known[uint8_t(' ')] = true;
    for (JSONValue::ConstMemberIterator m = palette.MemberBegin(); m != palette.MemberEnd(); ++m)
    {
        // The length is in bytes, so a character outside ASCII, which takes at least two in UTF-8,
        // is refused as a key.
        if (m->name.GetStringLength() != 1)
        {
            error = Format("palette key \"%s\" must be one character", m->name.GetString());
            return false;
        }
        // The cast matters where char is signed: a byte over 127 would otherwise give a negative
        // index.
        const uint8_t key = uint8_t(m->name.GetString()[0]);
        if (!ReadColor(m->value, m->name.GetString(), colors[key], error))
            return false;
        known[key] = true;
    }
    // A first row that is no string counts as width 0 and so falls into the error below. The
    // products there are taken as size_t, so a long row times the scale cannot overflow an int
    // before it is compared.
    const rapidjson::SizeType width = rows[0].IsString() ? rows[0].GetStringLength() : 0;
    if (width == 0 || size_t(width) * size_t(scale) > size_t(GeneratedImage::kMaxSide) ||
        size_t(rows.Size()) * size_t(scale) > size_t(GeneratedImage::kMaxSide))
    {
        error = Format("an icon's rows must be non-empty strings, and the image at most %d pixels a side", GeneratedImage::kMaxSide);
        return false;
    }
    out.width = int(width) * scale;
    out.height = int(rows.Size()) * scale;
    // Zeroing is needed, not just tidy: spaces are skipped below and keep this transparent black.
    out.rgba.resize_initialized(size_t(out.width) * size_t(out.height) * 4, 0);
    for (rapidjson::SizeType row = 0; row < rows.Size(); ++row)
    {
        if (!rows[row].IsString() || rows[row].GetStringLength() != width)
        {
            error = Format("rows[%u] must be a string of %u characters like the first", row, width);
            return false;
        }
        for (rapidjson::SizeType column = 0; column < width; ++column)
        {
            const uint8_t key = uint8_t(rows[row].GetString()[column]);
            if (!known[key])
            {
                error = Format("rows[%u] uses '%c', which the palette does not give", row, char(key));
                return false;
            }
            // Leaves the zeroed pixels alone, even when the palette gives the space a colour of
            // its own.
            if (key == ' ')
                continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    Put(out, int(column) * scale + dx, int(row) * scale + dy, colors[key]);
        }
    }
    return true;
}
}

// Checks the description, then paints each pixel from its position. The filled kinds return early
// with their own loops, while the rounded rectangle, circle and star share the last loop, which
// turns a signed distance into an edge smoothed over one pixel.
bool MakeImage(const JSONValue& description, GeneratedImage& out, core::string& error)
{
    const char* kind = KindOf(description, error);
    if (kind == nullptr)
        return false;
    // Icons leave before the member check because theirs is another set: they take their size from
    // the rows and know no "width" or "height".
    if (strcmp(kind, "icon") == 0)
        return MakeIcon(description, out, error);
    const char* const allowed[] = {"kind",   "width", "height", "color",  "background", "from", "to",
                                   "direction", "radius", "points", "inner", "border", "lit", "wrap"};
    if (!CheckMembers(description, allowed, sizeof(allowed) / sizeof(allowed[0]), error) || !ReadImageWrap(description, out, error))
        return false;
    int width = 0, height = 0;
    if (!ReadInteger(description, "width", 1, GeneratedImage::kMaxSide, 0, width, error) ||
        !ReadInteger(description, "height", 1, GeneratedImage::kMaxSide, 0, height, error))
        return false;
    // 0 is the fallback for a missing member and lies below the allowed range, so it can only mean
    // that the member was left out.
    if (width == 0 || height == 0)
    {
        error = "an image needs \"width\" and \"height\"";
        return false;
    }
    const Color white{{1, 1, 1, 1}};
    const Color clear{{0, 0, 0, 0}};
    Color color, background;
    if (!ReadColorMember(description, "color", white, color, error) || !ReadColorMember(description, "background", clear, background, error))
        return false;
    out.width = width;
    out.height = height;
    out.rgba.resize_initialized(size_t(width) * size_t(height) * 4, 0);
    // Half the size, so the centre of an image of even width lies between two pixels. The loops
    // add 0.5 to x and y to measure from pixel centres.
    const double cx = width * 0.5, cy = height * 0.5;

    if (strcmp(kind, "solid") == 0)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Put(out, x, y, color);
        return true;
    }
    if (strcmp(kind, "gradient") == 0)
    {
        Color from, to;
        if (!ReadColorMember(description, "from", white, from, error) || !ReadColorMember(description, "to", clear, to, error))
            return false;
        bool vertical = true;
        if (description.HasMember("direction"))
        {
            const JSONValue& direction = description["direction"];
            if (!direction.IsString() || (strcmp(direction.GetString(), "vertical") != 0 && strcmp(direction.GetString(), "horizontal") != 0))
            {
                error = "\"direction\" is \"vertical\" or \"horizontal\"";
                return false;
            }
            // Both words have been checked above, so the first letter is enough to tell them
            // apart.
            vertical = direction.GetString()[0] == 'v';
        }
        // Dividing by steps - 1 lets the last row or column reach "to" exactly: a height of 5
        // gives 0, 0.25, 0.5, 0.75, 1. With a single step the divisor would be 0, so that case
        // takes "from".
        const int steps = vertical ? height : width;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Put(out, x, y, Mix(from, to, steps > 1 ? float(vertical ? y : x) / float(steps - 1) : 0.0f));
        return true;
    }
    double radius = 0;
    int points = 5;
    double inner = 0.5;
    double border = 0;
    int lit = 0;
    // Each kind reads its own members here, with ranges that depend on the image size where
    // needed. The last branch refuses unknown kinds, so the drawing code below can rely on having
    // one of the known ones.
    if (strcmp(kind, "roundedRectangle") == 0)
    {
        if (!ReadNumber(description, "radius", 0, std::min(width, height) * 0.5, std::min(width, height) * 0.25, radius, error) ||
            !ReadNumber(description, "border", 0, std::min(width, height) * 0.5, 0, border, error))
            return false;
    }
    else if (strcmp(kind, "star") == 0)
    {
        if (!ReadInteger(description, "points", 3, 64, 5, points, error) || !ReadNumber(description, "inner", 0.05, 0.95, 0.5, inner, error))
            return false;
    }
    else if (strcmp(kind, "spinner") == 0)
    {
        // "points" must be read before "lit", whose upper bound is points - 1; the || keeps that
        // order.
        if (!ReadInteger(description, "points", 3, 64, 8, points, error) || !ReadInteger(description, "lit", 0, points - 1, 0, lit, error))
            return false;
    }
    else if (strcmp(kind, "softSpot") == 0)
    {
        if (!ReadNumber(description, "inner", 0, 0.95, 0.25, inner, error))
            return false;
    }
    else if (strcmp(kind, "radial") == 0)
    {
        if (!ReadNumber(description, "radius", 1, std::min(width, height) * 0.5, std::min(width, height) * 0.5, radius, error))
            return false;
    }
    else if (strcmp(kind, "circle") != 0)
    {
        error = Format("no image kind is named \"%s\" (solid, gradient, roundedRectangle, circle, star, spinner, softSpot, radial, icon)", kind);
        return false;
    }
    // The radius of the largest circle that fits. The star, the spokes and the soft spot are sized
    // from it, so they stay centred and undistorted in an image that is not square.
    const double outer = std::min(width, height) * 0.5;
    const bool radial = strcmp(kind, "radial") == 0;
    if (radial || strcmp(kind, "softSpot") == 0)
    {
        // A soft spot keeps full colour out to the inner fraction of the radius, then falls smoothly
        // to the background one pixel inside the edge, so a cookie spills nothing past its border.
        // A radial glow falls the same way from its very centre to the background at its radius.
        const double start = radial ? 0.0 : outer * inner, end = radial ? radius : std::max(start + 1.0, outer - 1.0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                // Smoothstep from 1 down to 0 between start and end. For a 64 x 64 soft spot with
                // inner 0.25, start is 8 and end 31, so a pixel at r = 19.5 has t = 0.5 and weight
                // 0.5. The max() in end keeps it at least 1 above start for a large inner
                // fraction, so the division has a divisor above 0.
                const double t = std::clamp((r - start) / (end - start), 0.0, 1.0);
                const float weight = float(1.0 - t * t * (3.0 - 2.0 * t));
                Put(out, x, y, Mix(background, color, weight));
            }
        return true;
    }
    if (strcmp(kind, "spinner") == 0)
    {
        // Spokes from the middle outward, the first straight up and the rest clockwise; the lit
        // spoke is brightest and those behind it fade, so a run of frames turns.
        const double halfThickness = std::max(1.0, outer * 0.09);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const double px = x + 0.5 - cx, py = y + 0.5 - cy;
                Color pixel = background;
                for (int spoke = 0; spoke < points; ++spoke)
                {
                    // y grows downwards here, so -kPi / 2 points up and a growing angle turns
                    // clockwise on screen.
                    const double angle = -kPi / 2 + 2 * kPi * spoke / points;
                    const double dx = std::cos(angle), dy = std::sin(angle);
                    // The pixel is projected onto the spoke's direction and held to the spoke's
                    // length, from 0.45 of the radius outward. Taking the half thickness off the
                    // distance to that point gives a bar with round ends.
                    const double along = std::clamp(px * dx + py * dy, outer * 0.45, outer * 0.9 - halfThickness);
                    const double distance = std::hypot(px - along * dx, py - along * dy) - halfThickness;
                    // How many steps the spoke lags behind the lit one, with points added so that
                    // the remainder is not negative. With 8 points and lit 2, spoke 2 gives 0,
                    // spoke 1 gives 1 and spoke 3 gives 7, which leaves it 1 - 0.8 * 7 / 8 = 0.3
                    // of its alpha.
                    const int behind = (lit - spoke + points) % points;
                    Color shade = color;
                    shade.c[3] *= 1.0f - 0.8f * float(behind) / float(points);
                    const float coverage = Coverage(distance);
                    // Spokes are laid over what earlier ones left in pixel, not over the
                    // background, so neighbours that touch blend instead of erasing each other.
                    if (coverage > 0.0f)
                        pixel = Mix(pixel, shade, coverage);
                }
                Put(out, x, y, pixel);
            }
        return true;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            double distance;
            // Three kinds can still reach this loop, and their first letters differ. "radial" also
            // starts with r, but has returned above. A new kind drawn here needs a test that still
            // tells them apart.
            if (kind[0] == 'r')
            {
                distance = RoundedRectangleDistance(px, py, width * 0.5, height * 0.5, radius);
                // A border keeps only the band of that width inside the edge.
                if (border > 0)
                    distance = std::max(distance, -distance - border);
            }
            else if (kind[0] == 'c')
                distance = std::hypot(px, py) - outer;
            else
                distance = StarDistance(px, py, points, outer, outer * inner);
            Put(out, x, y, Mix(background, color, Coverage(distance)));
        }
    return true;
}

// Uses libpng's simplified interface: the header is read first, the size is checked, and only then
// are the pixels decoded. Whatever the file's own layout, the result is 8-bit RGBA, top row first.
bool DecodePngImage(const uint8_t* data, size_t size, GeneratedImage& out, core::string& error)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    // libpng wants the structure zeroed and the version set before the first call; it refuses
    // another version.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
    {
        error = Format("not a PNG file (%s)", image.message);
        png_image_free(&image);
        return false;
    }
    // Checked before the buffer is sized, so that a small file claiming huge sides cannot ask for
    // a huge allocation.
    if (image.width == 0 || image.height == 0 || image.width > uint32_t(GeneratedImage::kMaxSide) ||
        image.height > uint32_t(GeneratedImage::kMaxSide))
    {
        error = Format("the image is %ux%u; at most %d pixels a side are taken", image.width, image.height, GeneratedImage::kMaxSide);
        png_image_free(&image);
        return false;
    }
    // PNG_IMAGE_SIZE is worked out from the format, so the format has to be set before the buffer
    // gets its size.
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize_uninitialized(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which is how the other image code indexes
    // them. When the read succeeds libpng has released its own state, so the good path has no
    // png_image_free.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
    {
        error = Format("the PNG file is damaged (%s)", image.message);
        png_image_free(&image);
        out.rgba.clear();
        return false;
    }
    return true;
}

// Picks the reader by extension, which is compared with its dot and in lower case. It also applies
// the limit for stored textures, which MakeImage and DecodePngImage do not check themselves.
bool MakeTextureImage(const char* extension, const core::string& bytes, GeneratedImage& out, core::string& error)
{
    bool made = false;
    // The size is passed along because PNG data contains zero bytes, at which a C string would
    // end.
    if (strcmp(extension, ".png") == 0)
        made = DecodePngImage(reinterpret_cast<const uint8_t*>(bytes.c_str()), bytes.size(), out, error);
    else if (strcmp(extension, ".texture") == 0)
    {
        JSONDocument description;
        ParseJSON(description, bytes.c_str());
        if (description.HasParseError())
        {
            error = Format("not valid JSON (at byte %zu)", size_t(description.GetErrorOffset()));
            return false;
        }
        // Done before the values are read, since a lookup by name finds just one of two members
        // with the same name and the other would be lost without a word.
        if (!CheckUniqueMembers(description, error))
            return false;
        made = MakeImage(description, out, error);
    }
    else
        error = Format("\"%s\" is no texture source (\".png\" or \".texture\")", extension);
    // The sides were limited one by one; this limits their product, taken in 64 bits so that the
    // comparison itself cannot overflow.
    if (made && int64_t(out.width) * int64_t(out.height) > kMaxStoredPixels)
    {
        error = Format("a stored texture holds at most %d pixels; this one is %d x %d", kMaxStoredPixels, out.width, out.height);
        out.rgba.clear();
        return false;
    }
    return made;
}

// Writes the stored fields of a 2D texture with one mip level. Small images go into "image data"
// as numbers; larger ones go to the sink's resource buffer, if it has one, and the fields then
// carry only the range. On a failure the first fields have already been added, so the caller must
// drop them.
bool WriteTextureFields(const GeneratedImage& image, JSONValue& fields, JSONAllocator& allocator, const TextureResourceSink& sink,
                        core::string& error)
{
    constexpr int kRGBA32 = 4;
    // An int, as the stored field is: 64 x 32 pixels give 8192. The image has to be small enough
    // for the product to fit, which the limit in MakeTextureImage is there for.
    const int imageSize = image.width * image.height * 4;
    fields.AddMember("m_Width", JSONValue(image.width), allocator);
    fields.AddMember("m_Height", JSONValue(image.height), allocator);
    fields.AddMember("m_CompleteImageSize", JSONValue(imageSize), allocator);
    fields.AddMember("m_TextureFormat", JSONValue(kRGBA32), allocator);
    fields.AddMember("m_MipCount", JSONValue(1), allocator);
    fields.AddMember("m_IsReadable", JSONValue(false), allocator);
    fields.AddMember("m_ImageCount", JSONValue(1), allocator);
    fields.AddMember("m_TextureDimension", JSONValue(2), allocator);
    JSONValue settings(rapidjson::kObjectType);
    settings.AddMember("m_FilterMode", JSONValue(1), allocator);
    settings.AddMember("m_Aniso", JSONValue(1), allocator);
    settings.AddMember("m_MipBias", JSONValue(0.0), allocator);
    // The engine's wrap modes: 0 repeats, 1 clamps.
    const int wrap = image.repeat ? 0 : 1;
    settings.AddMember("m_WrapU", JSONValue(wrap), allocator);
    settings.AddMember("m_WrapV", JSONValue(wrap), allocator);
    settings.AddMember("m_WrapW", JSONValue(wrap), allocator);
    fields.AddMember("m_TextureSettings", settings, allocator);
    const size_t rowBytes = size_t(image.width) * 4;
    JSONValue bytes(rapidjson::kArrayType);
    if (sink.resource != nullptr && uint64_t(imageSize) > kMaxInlineTextureBytes)
    {
        size_t offset = 0;
        // offset is where this image's bytes begin within the shared buffer. The pointer below is
        // taken after this call and not before, because making room can move the buffer.
        if (!ReserveResourceRange(*sink.resource, uint64_t(imageSize), *sink.resourceFile, offset, error))
            return false;
        uint8_t* out = sink.resource->data() + offset;
        // The image starts with its top row and the stored data with its bottom row, so the rows
        // are copied from last to first. The inline path below does the same; both must agree or
        // large textures would stand on their heads.
        for (int row = image.height - 1; row >= 0; --row, out += rowBytes)
            memcpy(out, image.rgba.data() + size_t(row) * rowBytes, rowBytes);
        // Still an empty array here: the field is written, but the pixels are in the resource.
        fields.AddMember("image data", bytes, allocator);
        JSONValue range(rapidjson::kObjectType);
        range.AddMember("offset", JSONValue(uint64_t(offset)), allocator);
        range.AddMember("size", JSONValue(imageSize), allocator);
        // This constructor takes the allocator and copies the text, so the fields do not depend on
        // the sink's string staying alive.
        range.AddMember("path", JSONValue(sink.resourceFile->c_str(), allocator), allocator);
        fields.AddMember("m_StreamData", range, allocator);
        return true;
    }
    // One JSON number a byte, so the array is long; reserving its size first keeps PushBack from
    // growing it step by step. "m_StreamData" is left out on this path and keeps its default.
    bytes.Reserve(rapidjson::SizeType(imageSize), allocator);
    for (int row = image.height - 1; row >= 0; --row)
    {
        const uint8_t* pixels = image.rgba.data() + size_t(row) * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i)
            bytes.PushBack(JSONValue(unsigned(pixels[i])), allocator);
    }
    fields.AddMember("image data", bytes, allocator);
    return true;
}

void WriteTextureFields(const GeneratedImage& image, JSONValue& fields, JSONAllocator& allocator)
{
    // The one failure in the full version comes from reserving a resource range. A default sink is
    // taken to have no resource, so that step is not reached and the message can be dropped.
    core::string unused;
    WriteTextureFields(image, fields, allocator, TextureResourceSink(), unused);
}

namespace
{
// Positions, normals and uvs are parallel arrays of 3, 3 and 2 floats a vertex. They must grow
// together, because the callers work out the next vertex index as positions.size() / 3.
void AddVertex(GeneratedMesh& mesh, double x, double y, double z, double nx, double ny, double nz, double u, double v)
{
    const float values[] = {float(x), float(y), float(z)};
    const float normal[] = {float(nx), float(ny), float(nz)};
    mesh.positions.insert(mesh.positions.end(), values, values + 3);
    mesh.normals.insert(mesh.normals.end(), normal, normal + 3);
    mesh.uvs.push_back(float(u));
    mesh.uvs.push_back(float(v));
}

// The corners go around the quad in order; both triangles, a b c and a c d, keep that direction,
// so the caller's order decides which side faces out.
void AddQuad(GeneratedMesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    const uint32_t triangles[] = {a, b, c, a, c, d};
    mesh.indices.insert(mesh.indices.end(), triangles, triangles + 6);
}

// Rings of a surface of revolution about y: each ring a radius and a height, with its normal.
struct Ring
{
    double radius, y, normalRadius, normalY, v;
};

// Sweeps the profile around the y axis and joins neighbouring rings with quads. At a pole the
// radius is 0 and the ring shrinks to one point, so one triangle of each quad there has no area;
// such triangles still count in the index total.
void AddRevolution(GeneratedMesh& mesh, const dynamic_array<Ring>& rings, int segments)
{
    // Indices start after whatever the mesh already holds, so a revolution can be added to a mesh
    // that is not empty.
    const uint32_t first = uint32_t(mesh.positions.size() / 3);
    for (const Ring& ring : rings)
        for (int s = 0; s <= segments; ++s)
        {
            const double angle = 2 * kPi * s / segments;
            const double c = std::cos(angle), sn = std::sin(angle);
            AddVertex(mesh, ring.radius * c, ring.y, ring.radius * sn, ring.normalRadius * c, ring.normalY, ring.normalRadius * sn,
                      double(s) / segments, ring.v);
        }
    const uint32_t stride = uint32_t(segments + 1);
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int s = 0; s < segments; ++s)
        {
            const uint32_t a = first + uint32_t(r) * stride + uint32_t(s);
            // Rings go from the top down, so this winding faces outwards.
            AddQuad(mesh, a, a + 1, a + 1 + stride, a + stride);
        }
}

// The icosahedron split subdivisions times (each triangle into four, the new corners pushed out
// onto the sphere), scaled so that every face lies outside the unit sphere: a light's volume drawn
// at its range covers all it reaches. Flat faces, each with its own three corners.
void AddEnclosingIcosphere(GeneratedMesh& mesh, int subdivisions)
{
    // The golden ratio: the twelve corners of an icosahedron are (0, +-1, +-t) and its cyclic
    // turns. They are brought to length 1 below.
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<std::array<double, 3>> corners = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<uint32_t, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                                  {11, 10, 2}, {10, 7, 6}, {7, 1, 8},   {3, 9, 4}, {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                                                  {3, 8, 9},  {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    auto normalise = [](std::array<double, 3> p) {
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        return std::array<double, 3>{p[0] / length, p[1] / length, p[2] / length};
    };
    for (auto& corner : corners)
        corner = normalise(corner);
    for (int level = 0; level < subdivisions; ++level)
    {
        std::vector<std::array<uint32_t, 3>> finer;
        // New corners by edge, with the smaller index first, so the two faces that meet at an edge
        // share one middle. The map is made anew for each level, as the edges change.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
        auto middle = [&](uint32_t a, uint32_t b) {
            const std::pair<uint32_t, uint32_t> key(std::min(a, b), std::max(a, b));
            const auto found = middles.find(key);
            if (found != middles.end())
                return found->second;
            // p and q point into corners, and push_back may move its storage. The new corner is
            // computed before that happens; neither may be used after it.
            const std::array<double, 3>& p = corners[a];
            const std::array<double, 3>& q = corners[b];
            corners.push_back(normalise({p[0] + q[0], p[1] + q[1], p[2] + q[2]}));
            const uint32_t index = uint32_t(corners.size() - 1);
            middles.emplace(key, index);
            return index;
        };
        for (const auto& face : faces)
        {
            const uint32_t ab = middle(face[0], face[1]), bc = middle(face[1], face[2]), ca = middle(face[2], face[0]);
            // Three corner triangles and the middle one, each listed in the parent's direction, so
            // the winding stays outwards. From 20 faces, two levels make 20 * 4 * 4 = 320.
            finer.push_back({face[0], ab, ca});
            finer.push_back({face[1], bc, ab});
            finer.push_back({face[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        faces.swap(finer);
    }
    // The nearest face plane to the centre sets the scale.
    double nearest = 1.0;
    for (const auto& face : faces)
    {
        const auto& a = corners[face[0]];
        const auto& b = corners[face[1]];
        const auto& c = corners[face[2]];
        const std::array<double, 3> centre = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
        // Corners lie on the unit sphere, so the middles of flat faces lie inside it. For the
        // plain icosahedron the distance is about 0.795, which makes the scale about 1.26.
        nearest = std::min(nearest, std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]));
    }
    const double scale = 1.0 / nearest;
    for (const auto& face : faces)
    {
        const uint32_t first = uint32_t(mesh.positions.size() / 3);
        for (uint32_t corner : face)
        {
            const auto& p = corners[corner];
            // The position is scaled but the normal is the unscaled corner, already of length 1.
            // Normals therefore point away from the centre and not along the flat face, and
            // corners at the same place have equal ones.
            AddVertex(mesh, p[0] * scale, p[1] * scale, p[2] * scale, p[0], p[1], p[2], 0, 0);
        }
        const uint32_t triangle[] = {first, first + 1, first + 2};
        mesh.indices.insert(mesh.indices.end(), triangle, triangle + 3);
    }
}

// A spot light's volume in its own space: the apex at the origin, the square base at z = 1 with
// corners (+-1, +-1); scaled by (range / cotangent, range / cotangent, range) it holds the cone.
void AddLightPyramid(GeneratedMesh& mesh)
{
    const double corners[5][3] = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    for (const auto& p : corners)
    {
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // The normals point away from the apex. The apex itself has length 0 and would divide by
        // it, so it gets (0, 0, -1), away from the base.
        AddVertex(mesh, p[0], p[1], p[2], length > 0 ? p[0] / length : 0, length > 0 ? p[1] / length : 0, length > 0 ? p[2] / length : -1, 0, 0);
    }
    // Counter-clockwise seen from outside: the four sides, then the base (seen from +z).
    const uint32_t triangles[] = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 2, 3, 1, 3, 4};
    mesh.indices.insert(mesh.indices.end(), triangles, triangles + 18);
}

// Appends rings2 + 1 rings of one half of a sphere, top ones first as AddRevolution needs. polar
// runs from 0 at the upper pole to kPi at the lower one, and the unscaled sine and cosine serve as
// the normal. v goes evenly from vFrom to vTo.
void AddHemisphereRings(dynamic_array<Ring>& rings, double radius, double centerY, int rings2, bool top, double vFrom, double vTo)
{
    for (int i = 0; i <= rings2; ++i)
    {
        // From the pole to the equator on top, from the equator to the pole below.
        const double t = double(i) / rings2;
        const double polar = top ? t * kPi / 2 : kPi / 2 + t * kPi / 2;
        const double r = std::sin(polar), y = std::cos(polar);
        rings.push_back(Ring{radius * r, centerY + radius * y, r, y, vFrom + (vTo - vFrom) * t});
    }
}
}

namespace
{
// The colour and the sub-mesh count any mesh description may give.
bool ReadMeshExtras(const JSONValue& description, GeneratedMesh& out, core::string& error)
{
    // The mesh is flagged as coloured only after all four numbers have passed, so a description
    // without "color" leaves hasColor as the reset mesh has it.
    if (description.HasMember("color"))
    {
        const JSONValue& value = description["color"];
        if (!value.IsArray() || value.Size() != 4)
        {
            error = "\"color\" must be an array of 4 numbers from 0 to 1";
            return false;
        }
        for (rapidjson::SizeType i = 0; i < 4; ++i)
        {
            if (!value[i].IsNumber() || !(value[i].GetDouble() >= 0.0 && value[i].GetDouble() <= 1.0))
            {
                error = "\"color\" must be an array of 4 numbers from 0 to 1";
                return false;
            }
            out.color[i] = float(value[i].GetDouble());
        }
        out.hasColor = true;
    }
    return ReadInteger(description, "subMeshes", 1, 32, 1, out.subMeshes, error);
}

// A shape's triangles are cut into at most as many ranges as it has triangles.
bool CheckSubMeshes(const GeneratedMesh& mesh, core::string& error)
{
    // Needs the finished index list, so it runs after the shape has been built. A pyramid has 6
    // triangles: "subMeshes" 6 passes and 7 fails.
    if (size_t(mesh.subMeshes) <= mesh.indices.size() / 3)
        return true;
    error = Format("\"subMeshes\" asks for %d index ranges of a shape of %u triangles", mesh.subMeshes, unsigned(mesh.indices.size() / 3));
    return false;
}
}

// Resets out, reads what the kinds have in common, then builds the shape: box, plane and light
// volumes directly, sphere and capsule as a profile of rings for AddRevolution. Each way out that
// succeeds goes through CheckSubMeshes, and a new kind must do so too.
bool MakeMesh(const JSONValue& description, GeneratedMesh& out, core::string& error)
{
    const char* kind = KindOf(description, error);
    if (kind == nullptr)
        return false;
    const char* const allowed[] = {"kind", "size", "radius", "height", "segments", "rings", "cells", "subdivisions", "color", "subMeshes", "uvs"};
    if (!CheckMembers(description, allowed, sizeof(allowed) / sizeof(allowed[0]), error))
        return false;
    // Clears what an earlier use left behind, since the helpers append. It must come before
    // ReadMeshExtras, which already writes to out.
    out = GeneratedMesh();
    // "uvs": "face" spans each face of a box once; "size" measures them in units along the face, so
    // that a repeating texture keeps one density on every face of boxes of any size.
    bool uvsBySize = false;
    if (description.HasMember("uvs"))
    {
        const JSONValue& uvs = description["uvs"];
        if (strcmp(kind, "box") != 0 || !uvs.IsString() || (strcmp(uvs.GetString(), "face") != 0 && strcmp(uvs.GetString(), "size") != 0))
        {
            error = "\"uvs\" is \"face\" or \"size\", for a box";
            return false;
        }
        uvsBySize = strcmp(uvs.GetString(), "size") == 0;
    }
    if (!ReadMeshExtras(description, out, error))
        return false;
    if (strcmp(kind, "box") == 0 || strcmp(kind, "plane") == 0)
    {
        const bool box = kind[0] == 'b';
        const rapidjson::SizeType axes = box ? 3 : 2;
        double size[3] = {1, 1, 1};
        if (description.HasMember("size"))
        {
            const JSONValue& value = description["size"];
            if (!value.IsArray() || value.Size() != axes)
            {
                error = Format("\"size\" must be an array of %u positive numbers", axes);
                return false;
            }
            for (rapidjson::SizeType i = 0; i < axes; ++i)
            {
                if (!value[i].IsNumber() || !(value[i].GetDouble() > 0.0 && value[i].GetDouble() < 1e6))
                {
                    error = Format("\"size\" must be an array of %u positive numbers", axes);
                    return false;
                }
                size[i] = value[i].GetDouble();
            }
        }
        if (!box)
        {
            int cells = 1;
            if (!ReadInteger(description, "cells", 1, 256, 1, cells, error))
                return false;
            // A plane lies in x and z, so its second size is the depth and not a height.
            const double sx = size[0], sz = size[1];
            for (int z = 0; z <= cells; ++z)
                for (int x = 0; x <= cells; ++x)
                    AddVertex(out, sx * (double(x) / cells - 0.5), 0, sz * (double(z) / cells - 0.5), 0, 1, 0, double(x) / cells,
                              double(z) / cells);
            for (int z = 0; z < cells; ++z)
                for (int x = 0; x < cells; ++x)
                {
                    // Vertices lie row by row, cells + 1 to a row. With 2 cells, the cell at x =
                    // 1, z = 1 has a = 4 and below = 7, giving the quad 4, 7, 8, 5, which faces
                    // up.
                    const uint32_t a = uint32_t(z * (cells + 1) + x);
                    const uint32_t below = a + uint32_t(cells + 1);
                    AddQuad(out, a, below, below + 1, a + 1);
                }
            return CheckSubMeshes(out, error);
        }
        const double h[3] = {size[0] / 2, size[1] / 2, size[2] / 2};
        // Each face: its normal axis and sign; the corners go counter-clockwise seen from outside.
        for (int axis = 0; axis < 3; ++axis)
            for (int sign = -1; sign <= 1; sign += 2)
            {
                // Taken in cyclic order, so that u cross v points along +axis whichever axis it
                // is.
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                // Each face has four vertices of its own, 24 in all, because the faces that meet
                // at a corner need different normals and uvs.
                const uint32_t first = uint32_t(out.positions.size() / 3);
                const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                for (int c = 0; c < 4; ++c)
                {
                    double p[3], n[3] = {0, 0, 0};
                    p[axis] = sign * h[axis];
                    // On the negative sides the two corner coordinates change places. That mirrors
                    // the path, so the same AddQuad order winds the right way when seen from the
                    // other side.
                    p[u] = corners[c][sign > 0 ? 0 : 1] * h[u];
                    p[v] = corners[c][sign > 0 ? 1 : 0] * h[v];
                    n[axis] = sign;
                    // The "face" mapping: -1 and 1 become 0 and 1. With "size" it is replaced by
                    // lengths: the +z face of a 4 x 2 x 1 box then runs from 0 to 4 in u and 0 to
                    // 2 in v.
                    double tu = corners[c][0] * 0.5 + 0.5, tv = corners[c][1] * 0.5 + 0.5;
                    if (uvsBySize)
                    {
                        // Every face runs u to the right and v up as seen from outside: on the sides
                        // v is the height, on the top and bottom u runs along x.
                        if (axis == 1)
                            tu = p[0] + h[0], tv = sign > 0 ? h[2] - p[2] : p[2] + h[2];
                        else if (axis == 0)
                            tu = sign > 0 ? h[2] - p[2] : p[2] + h[2], tv = p[1] + h[1];
                        else
                            tu = sign > 0 ? p[0] + h[0] : h[0] - p[0], tv = p[1] + h[1];
                    }
                    AddVertex(out, p[0], p[1], p[2], n[0], n[1], n[2], tu, tv);
                }
                AddQuad(out, first, first + 1, first + 2, first + 3);
            }
        return CheckSubMeshes(out, error);
    }
    if (strcmp(kind, "icosahedron") == 0 || strcmp(kind, "icosphere") == 0 || strcmp(kind, "pyramid") == 0)
    {
        if (strcmp(kind, "pyramid") == 0)
            AddLightPyramid(out);
        else
        {
            // A plain icosahedron is the icosphere with no subdivision. An icosphere that gives
            // none is split once, into 80 faces.
            int subdivisions = 0;
            if (strcmp(kind, "icosphere") == 0 && !ReadInteger(description, "subdivisions", 0, 4, 1, subdivisions, error))
                return false;
            AddEnclosingIcosphere(out, subdivisions);
        }
        return CheckSubMeshes(out, error);
    }
    double radius = 0.5;
    double height = 2;
    int segments = 24;
    int rings = 12;
    // The radius has to be known before the capsule's height is read, because the least height is
    // twice the radius.
    if (!ReadNumber(description, "radius", 1e-6, 1e6, 0.5, radius, error) || !ReadInteger(description, "segments", 3, 256, 24, segments, error) ||
        !ReadInteger(description, "rings", 2, 256, 12, rings, error))
        return false;
    dynamic_array<Ring> profile(kMemTempAlloc);
    if (strcmp(kind, "sphere") == 0)
    {
        AddHemisphereRings(profile, radius, 0, rings / 2 > 0 ? rings / 2 : 1, true, 0, 0.5);
        dynamic_array<Ring> lower(kMemTempAlloc);
        AddHemisphereRings(lower, radius, 0, rings / 2 > 0 ? rings / 2 : 1, false, 0.5, 1);
        // Both halves contain the equator with the same v, so the lower one's first ring is
        // dropped. With the defaults that leaves 7 + 6 = 13 rings of 25 vertices. An odd "rings"
        // is rounded down: 5 gives 2 steps a half.
        profile.insert(profile.end(), lower.begin() + 1, lower.end());
    }
    else if (strcmp(kind, "capsule") == 0)
    {
        if (!ReadNumber(description, "height", 2 * radius, 1e6, std::max(2.0, 2 * radius), height, error))
            return false;
        // How far the half spheres' centres lie from the middle: height 2 and radius 0.5 give 0.5,
        // so the top is at 1. Here both equators are kept, and the quads between them form the
        // straight wall, with v from 0.25 to 0.75. At the least height that wall has no extent.
        const double half = height / 2 - radius;
        AddHemisphereRings(profile, radius, half, std::max(rings / 2, 1), true, 0, 0.25);
        AddHemisphereRings(profile, radius, -half, std::max(rings / 2, 1), false, 0.75, 1);
    }
    else
    {
        error = Format("no mesh kind is named \"%s\" (box, sphere, capsule, plane, icosahedron, icosphere, pyramid)", kind);
        return false;
    }
    AddRevolution(out, profile, segments);
    return CheckSubMeshes(out, error);
}

namespace
{
// The order matches the names in ReadWave, which stores the index of the name it finds.
enum Wave
{
    kWaveSine,
    kWaveSquare,
    kWaveTriangle
};

// The highest partial a generated sound keeps: below 16 kHz and well below the rate's Nyquist
// frequency, so that neither the clip nor the output it is resampled to holds a mirrored partial.
double PartialLimit(int rate)
{
    // 15 kHz applies from a rate of about 33.3 kHz up; below that the rate decides, for example
    // 3600 Hz at 8000.
    return std::min(15000.0, 0.45 * rate);
}

// One value of the wave at phase (0-1 a period) and frequency, summed from its odd partials below
// limit: a square or triangle drawn as straight segments would alias every partial above the
// Nyquist frequency back into the band. Both start at 0 rising, as a sine does, so a sound never
// starts on a step. The top quarter below the limit fades its partials out, so that a sweep's
// partials leave smoothly rather than as steps. sin((k + 2) x) comes from the two partials below
// it, one multiply-add a partial.
double BandLimitedWave(int wave, double phase, double frequency, double limit)
{
    const double x = 2 * kPi * phase;
    if (wave == kWaveSine)
        return std::sin(x);
    // The recurrence sin((k + 2)x) = 2 cos(2x) sin(kx) - sin((k - 2)x) needs this factor once for
    // the whole sum.
    const double twice = 2 * std::cos(2 * x);
    double below = -std::sin(x); // sin(-x): the partial before the first
    double current = std::sin(x);
    double sum = 0;
    const double fadeFrom = 0.75 * limit;
    // Odd k only. A 440 Hz square with a limit of 15000 sums k = 1 to 33, 17 partials; those from
    // k = 27 on lie above 11250 Hz and are faded.
    for (int k = 1; k * frequency < limit || k == 1; k += 2)
    {
        const double at = k * frequency;
        const double u = at <= fadeFrom ? 0.0 : std::min(1.0, (at - fadeFrom) / (limit - fadeFrom));
        const double fade = 1.0 - u * u * (3.0 - 2.0 * u);
        if (wave == kWaveSquare)
            sum += fade * current / k;
        else
            sum += fade * ((k / 2) % 2 == 0 ? current : -current) / (double(k) * k);
        // Must run for each k, also for partials faded to nearly nothing, because the next one is
        // built from these two.
        const double next = twice * current - below;
        below = current;
        current = next;
    }
    // The Fourier factors of a square and a triangle of height 1. A square cut off after some
    // partials still overshoots 1 near its steps, so callers cannot count on values within -1 to
    // 1.
    return wave == kWaveSquare ? sum * 4 / kPi : sum * 8 / (kPi * kPi);
}

bool ReadWave(const JSONValue& object, int& wave, core::string& error)
{
    wave = kWaveSine;
    if (!object.HasMember("wave"))
        return true;
    const JSONValue& value = object["wave"];
    const char* const waves[] = {"sine", "square", "triangle"};
    // -1 marks "not found". A value that is no string never enters the loop, so it ends in the
    // same error as an unknown name.
    wave = -1;
    for (int i = 0; i < 3 && value.IsString(); ++i)
        if (strcmp(value.GetString(), waves[i]) == 0)
            wave = i;
    if (wave < 0)
    {
        error = "\"wave\" is \"sine\", \"square\" or \"triangle\"";
        return false;
    }
    return true;
}

// White noise filtered below a quarter of the rate (at most 12 kHz) by a Blackman-windowed sinc of
// 63 taps, whose stop band (more than 70 dB down) starts before 16 kHz at 48 kHz.
void LowPassNoise(dynamic_array<double>& values, int rate)
{
    constexpr int kTaps = 63;
    // The cutoff in periods a sample: 0.25 at 48000, 0.125 at 96000.
    const double cutoff = std::min(12000.0, 0.25 * rate) / rate;
    double taps[kTaps];
    double total = 0;
    for (int i = 0; i < kTaps; ++i)
    {
        const double n = i - (kTaps - 1) / 2.0;
        // The tap count is odd, so the middle tap has n exactly 0; there the formula would be 0 /
        // 0, and its limit, 2 * cutoff, is used.
        const double sinc = n == 0 ? 2 * cutoff : std::sin(2 * kPi * cutoff * n) / (kPi * n);
        const double window = 0.42 - 0.5 * std::cos(2 * kPi * i / (kTaps - 1)) + 0.08 * std::cos(4 * kPi * i / (kTaps - 1));
        taps[i] = sinc * window;
        total += taps[i];
    }
    dynamic_array<double> filtered(values.size(), 0.0, kMemTempAlloc);
    for (size_t i = 0; i < values.size(); ++i)
    {
        double sum = 0;
        for (int k = 0; k < kTaps; ++k)
        {
            // Signed arithmetic, since the window starts 31 samples before i. Samples beyond
            // either end count as silence, so the noise is a little weaker there.
            const long j = long(i) + k - (kTaps - 1) / 2;
            if (j >= 0 && j < long(values.size()))
                sum += taps[k] * values[size_t(j)];
        }
        // Dividing by the sum of the taps makes the filter pass the lowest frequencies unchanged,
        // whatever the window took away.
        filtered[i] = sum / total;
    }
    values.swap(filtered);
}

// The MIDI number of a pitch: an integer (69 is A4 at 440 Hz) or a name such as "A4", "C#3", "Bb2".
bool ReadPitch(const JSONValue& value, double& frequency, core::string& error)
{
    // Stays -1 for anything not understood, which the range check below refuses; so a half-valid
    // name such as "A" or "A44" needs no error of its own.
    int midi = -1;
    if (value.IsInt())
        midi = value.GetInt();
    else if (value.IsString())
    {
        const char* name = value.GetString();
        const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
        if (name[0] >= 'A' && name[0] <= 'G')
        {
            int semitone = kSemitones[name[0] - 'A'];
            const char* rest = name + 1;
            if (*rest == '#' || *rest == 'b')
                semitone += *rest++ == '#' ? 1 : -1;
            // Octaves change at C and MIDI 0 lies in octave -1, hence the + 1: "A4" is 12 * 5 + 9
            // = 69, "Bb2" is 12 * 3 + 10 = 46. "Cb0" comes to 11 and "B#8" to 120, so both fall
            // outside the range.
            if (rest[0] >= '0' && rest[0] <= '8' && rest[1] == '\0')
                midi = 12 * (rest[0] - '0' + 1) + semitone;
        }
    }
    if (midi < 12 || midi > 119)
    {
        error = "a note's pitch is a MIDI number from 12 to 119 or a name from C0 to B8 (\"A4\", \"C#3\", \"Bb2\")";
        return false;
    }
    // Equal temperament: twelve steps double the frequency. Number 60 gives about 261.6 Hz. Equal
    // numbers give exactly the same double, which PeriodOf compares by.
    frequency = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

// An instrument of a music description: a wave and its envelope (attack to full, decay to the
// sustain level while the note is held, release to silence after it), at a level.
struct Instrument
{
    core::string name;
    int wave = kWaveSine;
    double attack = 0.01, decay = 0.1, sustain = 0.7, release = 0.1, level = 1;
};

bool ReadInstruments(const JSONValue& description, dynamic_array<Instrument>& instruments, core::string& error)
{
    if (!description.HasMember("instruments") || !description["instruments"].IsObject() || description["instruments"].MemberCount() == 0)
    {
        error = "music names its \"instruments\": an object of instruments by name";
        return false;
    }
    const JSONValue& all = description["instruments"];
    for (JSONValue::ConstMemberIterator m = all.MemberBegin(); m != all.MemberEnd(); ++m)
    {
        Instrument instrument;
        instrument.name = m->name.GetString();
        const char* const allowed[] = {"wave", "attack", "decay", "sustain", "release", "level"};
        // Collects the readers' message so that the instrument's name can be put before it. It
        // stays empty when the value is no object, which has its own wording below.
        core::string problem;
        // Every note starts and ends on its envelope: attack and release are never 0.
        if (!m->value.IsObject() || !CheckMembers(m->value, allowed, sizeof(allowed) / sizeof(allowed[0]), problem) ||
            !ReadWave(m->value, instrument.wave, problem) || !ReadNumber(m->value, "attack", 0.001, 10, 0.01, instrument.attack, problem) ||
            !ReadNumber(m->value, "decay", 0, 10, 0.1, instrument.decay, problem) ||
            !ReadNumber(m->value, "sustain", 0, 1, 0.7, instrument.sustain, problem) ||
            !ReadNumber(m->value, "release", 0.001, 10, 0.1, instrument.release, problem) ||
            !ReadNumber(m->value, "level", 0, 1, 1, instrument.level, problem))
        {
            error = Format("instrument \"%s\": %s", instrument.name.c_str(), problem.empty() ? "an instrument is an object" : problem.c_str());
            return false;
        }
        instruments.push_back(instrument);
    }
    return true;
}

// The envelope of a note held for `held` seconds, at t seconds from its start.
double NoteEnvelope(const Instrument& instrument, double held, double t)
{
    auto level = [&](double at) {
        if (at < instrument.attack)
            return at / instrument.attack;
        if (instrument.decay > 0 && at < instrument.attack + instrument.decay)
            return 1.0 - (1.0 - instrument.sustain) * (at - instrument.attack) / instrument.decay;
        return instrument.sustain;
    };
    // The release starts from the level reached when the note ends, not from the sustain level. A
    // note held 0.005 s with an attack of 0.01 s has got to 0.5 and fades from there, without a
    // jump. The max() holds the envelope at 0 once the release is over.
    if (t < held)
        return level(t);
    return std::max(0.0, level(held) * (1.0 - (t - held) / instrument.release));
}

// One period of a wave at a pitch, at kPeriodPoints points and the first again: a loop's notes
// repeat few pitches, and reading a period is far cheaper than summing the partials of every
// sample. Its linear reading leaves its errors on the wave's own partials, 80 dB and more down.
constexpr size_t kPeriodPoints = 4096;

struct Period
{
    int wave = kWaveSine;
    double frequency = 0;
    dynamic_array<double> values{kMemTempAlloc};
};

// Finds the stored period for this wave and frequency, or makes it. The rate's limit is not part
// of the key, so one list must serve one rate. The reference leads into periods: use it before the
// next call, which may grow the list and move it.
const dynamic_array<double>& PeriodOf(dynamic_array<Period>& periods, int wave, double frequency, double limit)
{
    for (const Period& period : periods)
        if (period.wave == wave && period.frequency == frequency)
            return period.values;
    Period& made = periods.emplace_back();
    made.wave = wave;
    made.frequency = frequency;
    made.values.resize_uninitialized(kPeriodPoints + 1);
    for (size_t k = 0; k <= kPeriodPoints; ++k)
        made.values[k] = BandLimitedWave(wave, double(k % kPeriodPoints) / kPeriodPoints, frequency, limit);
    return made.values;
}

// A loop of notes: {"kind": "music", "tempo" (beats a minute), "beats" (the loop's length),
// "instruments", "notes": [[instrument, first beat, beats held, pitch], ...], "volume", "rate"}.
bool MakeMusic(const JSONValue& description, GeneratedSound& out, core::string& error)
{
    const char* const allowed[] = {"kind", "tempo", "beats", "instruments", "notes", "volume", "rate", "compression", "load", "preload", "background"};
    if (!CheckMembers(description, allowed, sizeof(allowed) / sizeof(allowed[0]), error))
        return false;
    double tempo = 120, beats = 16, volume = 0.8;
    int rate = 48000;
    dynamic_array<Instrument> instruments(kMemTempAlloc);
    if (!ReadNumber(description, "tempo", 20, 400, 120, tempo, error) || !ReadNumber(description, "beats", 1, 256, 16, beats, error) ||
        !ReadNumber(description, "volume", 0, 1, 0.8, volume, error) || !ReadInteger(description, "rate", 8000, 96000, 48000, rate, error) ||
        !ReadInstruments(description, instruments, error))
        return false;
    const double beat = 60.0 / tempo;
    const double length = beats * beat;
    if (length > 30)
    {
        error = Format("the loop lasts %g s, more than 30", length);
        return false;
    }
    if (!description.HasMember("notes") || !description["notes"].IsArray())
    {
        error = "music lists its \"notes\": [instrument, first beat, beats held, pitch] each";
        return false;
    }
    out.rate = rate;
    const size_t count = size_t(std::llround(length * rate));
    dynamic_array<double> mix(count, 0.0, kMemTempAlloc);
    const double limit = PartialLimit(rate);
    dynamic_array<Period> periods(kMemTempAlloc);
    const JSONValue& notes = description["notes"];
    for (rapidjson::SizeType n = 0; n < notes.Size(); ++n)
    {
        const JSONValue& note = notes[n];
        const Instrument* instrument = nullptr;
        if (note.IsArray() && note.Size() == 4 && note[0].IsString())
            for (const Instrument& candidate : instruments)
                if (strcmp(candidate.name.c_str(), note[0].GetString()) == 0)
                    instrument = &candidate;
        double frequency = 0;
        core::string problem;
        // The order of the tests matters: an instrument is found only in an array of four, so the
        // elements from note[1] on exist by the time they are looked at.
        if (instrument == nullptr || !note[1].IsNumber() || !note[2].IsNumber() || !(note[1].GetDouble() >= 0) || !(note[2].GetDouble() > 0))
        {
            error = Format("note %u: a note is [instrument of \"instruments\", first beat from 0, beats held over 0, pitch]", unsigned(n));
            return false;
        }
        if (!ReadPitch(note[3], frequency, problem) || frequency >= limit)
        {
            error = Format("note %u: %s", unsigned(n), problem.empty() ? "its pitch is above the highest partial the rate keeps" : problem.c_str());
            return false;
        }
        const double start = note[1].GetDouble() * beat, held = note[2].GetDouble() * beat;
        // A note ringing past the loop's end would be cut there: a click at every loop point.
        if (start + held + instrument->release > length + 1e-9)
        {
            error = Format("note %u rings past the loop's end (beat %g)", unsigned(n), beats);
            return false;
        }
        const dynamic_array<double>& period = PeriodOf(periods, instrument->wave, frequency, limit);
        // Rounded up, so the note's first sample is not before its start. The end is one past the
        // last sample inside the release, held to count because the check above allows a hair past
        // the loop's end.
        const size_t first = size_t(std::ceil(start * rate));
        const size_t end = std::min(count, size_t(std::floor((start + held + instrument->release) * rate)) + 1);
        for (size_t i = first; i < end; ++i)
        {
            const double t = double(i) / rate - start;
            const double at = (t * frequency - std::floor(t * frequency)) * kPeriodPoints;
            // When t comes out a rounding error below 0, its fraction is almost 1 and at can reach
            // 4096. Holding k to 4095 then reads the repeated last point instead of going past it.
            const size_t k = std::min(size_t(at), kPeriodPoints - 1);
            const double value = period[k] + (period[k + 1] - period[k]) * (at - double(k));
            mix[i] += value * NoteEnvelope(*instrument, held, t) * instrument->level;
        }
    }
    out.samples.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        const double value = mix[i] * volume;
        // A sum over full scale is an error here, while MakeSound clamps: which notes fall
        // together is the description's doing, and cutting them off would distort the loop.
        if (std::fabs(value) > 1.0)
        {
            error = Format("the notes add up past full scale at %.3f s (%.3f): lower the levels or the volume", double(i) / rate, std::fabs(value));
            return false;
        }
        out.samples[i] = int16_t(std::lround(value * 32767.0));
    }
    return true;
}
} // namespace

// Makes a tone, a sweep or noise in two passes: first the raw wave for the whole length, then
// volume and envelope with the conversion to 16 bits. Filtering needs all the noise at once, which
// is why the passes are separate.
bool MakeSound(const JSONValue& description, GeneratedSound& out, core::string& error)
{
    const char* kind = KindOf(description, error);
    if (kind == nullptr)
        return false;
    if (strcmp(kind, "music") == 0)
        return MakeMusic(description, out, error);
    // "compression", "load", "preload" and "background" say how the sound is stored and loaded
    // (SoundSource.h), not what it sounds like.
    const char* const allowed[] = {"kind",   "frequency", "wave",    "seed", "from",        "to",   "duration",   "volume",
                                   "attack", "release",   "rate", "compression", "load", "preload", "background"};
    if (!CheckMembers(description, allowed, sizeof(allowed) / sizeof(allowed[0]), error))
        return false;
    double duration = 0, volume = 0, attack = 0, release = 0;
    int rate = 44100;
    if (!ReadNumber(description, "duration", 0.001, 30, 0.25, duration, error) || !ReadNumber(description, "volume", 0, 1, 0.8, volume, error) ||
        !ReadNumber(description, "attack", 0, 30, 0.005, attack, error) || !ReadNumber(description, "release", 0, 30, 0.05, release, error) ||
        !ReadInteger(description, "rate", 8000, 96000, 44100, rate, error))
        return false;
    const bool tone = strcmp(kind, "tone") == 0, noise = strcmp(kind, "noise") == 0, sweep = strcmp(kind, "sweep") == 0;
    if (!tone && !noise && !sweep)
    {
        error = Format("no sound kind is named \"%s\" (tone, noise, sweep, music)", kind);
        return false;
    }
    const double nyquist = rate / 2.0;
    double frequency = 440, from = 220, to = 880;
    int wave = kWaveSine;
    int seed = 1;
    // Bounds follow from the rate read above. The defaults are not checked, but fit: the lowest
    // rate, 8000, still allows 4000 Hz. A seed of 0 is refused because xorshift would stay at 0
    // for ever.
    if (!ReadNumber(description, "frequency", 1, nyquist, 440, frequency, error) || !ReadNumber(description, "from", 1, nyquist, 220, from, error) ||
        !ReadNumber(description, "to", 1, nyquist, 880, to, error) || !ReadInteger(description, "seed", 1, 2147483647, 1, seed, error) ||
        !ReadWave(description, wave, error))
        return false;
    out.rate = rate;
    const size_t count = size_t(std::llround(duration * rate));
    dynamic_array<double> values(count, 0.0, kMemTempAlloc);
    const double limit = PartialLimit(rate);
    uint32_t state = uint32_t(seed);
    double phase = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (noise)
        {
            // xorshift32: the same burst on every build.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The state runs from 1 to 4294967295, which this maps to just above -1 up to 1.
            values[i] = double(state) / 2147483647.5 - 1.0;
        }
        else
        {
            const double t = double(i) / rate;
            // A sweep moves by equal ratios in equal times, as pitch is heard: from 220 to 880 it
            // is at 440 halfway.
            const double f = tone ? frequency : from * std::pow(to / from, t / duration);
            values[i] = BandLimitedWave(wave, phase, f, limit);
            // The phase is added up from sample to sample rather than computed as f * t, which
            // would jump around when f changes. Only the fraction is kept, so precision does not
            // fade over a long sound.
            phase += f / rate;
            phase -= std::floor(phase);
        }
    }
    if (noise)
        LowPassNoise(values, rate);
    out.samples.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        const double t = double(i) / rate;
        double envelope = 1.0;
        if (attack > 0 && t < attack)
            envelope = t / attack;
        const double left = duration - t;
        if (release > 0 && left < release)
            envelope = std::min(envelope, left / release);
        // The clamp comes before the conversion because a square's overshoot or filtered noise may
        // pass 1, and a value beyond 16 bits would wrap to the other sign. The scale of 32767
        // keeps both signs alike.
        out.samples[i] = int16_t(std::lround(std::clamp(values[i] * volume * envelope, -1.0, 1.0) * 32767.0));
    }
    return true;
}

// The environment variable replaces the default folder; set but empty counts as not set.
core::string FontFaceFolder()
{
    const char* folder = getenv("ZELKO_FONT_FACE_FOLDER");
    return folder != nullptr && folder[0] != '\0' ? core::string(folder) : core::string("/usr/share/fonts/truetype/liberation");
}

// Loads a whole font file by its face name. For a bad name or a missing file out is left as it
// was; once reading has begun it is replaced, and emptied again on a failure.
bool ReadFontFace(const char* face, dynamic_array<uint8_t>& out, core::string& error)
{
    // A face name, never a path: letters, digits and '-'.
    const size_t length = strlen(face);
    bool plain = length > 0 && length < 64;
    for (size_t i = 0; plain && i < length; ++i)
        plain = (face[i] >= 'A' && face[i] <= 'Z') || (face[i] >= 'a' && face[i] <= 'z') || (face[i] >= '0' && face[i] <= '9') || face[i] == '-';
    if (!plain)
    {
        error = Format("\"%s\" is no font face name (letters, digits and '-')", face);
        return false;
    }
    const core::string path = Format("%s/%s.ttf", FontFaceFolder().c_str(), face);
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = Format("%s: no such font face (the fonts-liberation package gives the faces)", path.c_str());
        return false;
    }
    out.clear();
    uint8_t buffer[65536];
    size_t read;
    bool tooLarge = false;
    while (!tooLarge && (read = fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        out.insert(out.end(), buffer, buffer + read);
        // Tested after each block, so reading stops at most one 64 KiB buffer past 64 MiB.
        tooLarge = out.size() > size_t(64) * 1024 * 1024;
    }
    // Has to be asked before fclose. fread returns 0 both at the end of the file and on an error,
    // and only this tells a short read from a complete one.
    const bool failed = ferror(file) != 0;
    fclose(file);
    const uint8_t kTrueType[4] = {0, 1, 0, 0};
    // The size is compared before the first four bytes are, so that memcmp does not read past a
    // tiny file. Nothing beyond those bytes is checked; the font's tables are left to whoever uses
    // them.
    if (failed || tooLarge || out.size() < 12 || memcmp(out.data(), kTrueType, 4) != 0)
    {
        error = Format("%s: not a TrueType font", path.c_str());
        out.clear();
        return false;
    }
    return true;
}
