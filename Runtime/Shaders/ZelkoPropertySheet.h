#pragma once
#include <map>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialization/DeclareSerialize.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

class ShaderPropertySheet;
class Texture;

// A saved texture property: the texture, its scale and offset. A new one has scale (1, 1),
// offset (0, 0) and no texture. Plain value.
struct ZelkoTexEnv
{
    PPtr<Texture> m_Texture;
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};

    static const char* GetTypeString() { return "ZelkoTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct FastPropertyNameLess
{
    bool operator()(FastPropertyName a, FastPropertyName b) const { return a.index < b.index; }
};

// A material's saved property values: three maps keyed by property name ID, each name at most
// once. They are what the material's file holds, survive shader changes, and feed the live sheet
// the GPU programs read. Files key the entries by the property's name and list them in byte-wise
// name order, so equal values give equal bytes whatever order the names were interned in. A
// plain value of its material; main thread.
class ZelkoPropertySheet
{
public:
    typedef std::map<FastPropertyName, ZelkoTexEnv, FastPropertyNameLess> TexEnvMap;
    typedef std::map<FastPropertyName, float, FastPropertyNameLess> FloatMap;
    typedef std::map<FastPropertyName, ColorRGBAf, FastPropertyNameLess> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "ZelkoPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Writes the saved values into the sheet for the names it declares with the same type (a
    // texture: a texture property); other saved names are skipped, their values kept here.
    void AssignDefinedPropertiesTo(ShaderPropertySheet& sheet) const;
    // The texture part of that: each saved texture (bound by its device texture), scale and offset
    // whose name the sheet holds as a texture property.
    void AssignDefinedTexturesTo(ShaderPropertySheet& sheet) const;
    // Adds every float, colour (no "_ST", "_TexelSize" or "_HDR" companion) and texture property of the
    // sheet that the maps lack, with the sheet's value; true when anything was added.
    bool AddMissingFromSheet(const ShaderPropertySheet& sheet);
    // Adds every entry of other whose name the maps lack; entries present stay.
    void MergeMissing(const ZelkoPropertySheet& other);

    // The entries in ascending byte-wise order of their names.
    dynamic_array<std::pair<FastPropertyName, ZelkoTexEnv> > SortedTexEnvs() const;
    dynamic_array<std::pair<FastPropertyName, float> > SortedFloats() const;
    dynamic_array<std::pair<FastPropertyName, ColorRGBAf> > SortedColors() const;

    void Clear();
};

// The stored form of a map keyed by name ("map" of "pair"): the entries as a file lists them,
// repeats included, so that the reader decides which of two equal names counts.
template<class Value>
struct StoredNamedEntries : std::vector<std::pair<core::string, Value> >
{
    typedef core::string key_type;
    typedef Value mapped_type;
    void emplace(core::string&& key, Value&& value) { this->emplace_back(std::move(key), std::move(value)); }
};
