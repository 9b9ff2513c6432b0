#include "Runtime/Shaders/ZelkoPropertySheet.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/TextFormatting.h"

template<class TransferFunction>
void ZelkoTexEnv::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_Offset, "m_Offset");
}
template void ZelkoTexEnv::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void ZelkoTexEnv::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void ZelkoTexEnv::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
template void ZelkoTexEnv::Transfer<SafeReadTransfer>(SafeReadTransfer&);
template void ZelkoTexEnv::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);

namespace
{
const char* NameOf(FastPropertyName name)
{
    return FastPropertyName::GetName(name.index);
}

template<class Value>
dynamic_array<std::pair<FastPropertyName, Value> > SortedByName(const std::map<FastPropertyName, Value, FastPropertyNameLess>& map)
{
    dynamic_array<std::pair<FastPropertyName, Value> > sorted(kMemTempAlloc);
    sorted.reserve(map.size());
    for (const auto& entry : map)
        sorted.push_back(entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return strcmp(NameOf(a.first), NameOf(b.first)) < 0; });
    return sorted;
}

// Version 2 and older sheets keyed their entries by a record holding the name.
struct StoredPropertyName
{
    core::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(name, "name"); }
};

template<class Value>
struct OldNamedEntries : std::vector<std::pair<StoredPropertyName, Value> >
{
    typedef StoredPropertyName key_type;
    typedef Value mapped_type;
    void emplace(StoredPropertyName&& key, Value&& value) { this->emplace_back(std::move(key), std::move(value)); }
};

template<class TransferFunction, class Value>
void TransferNamedMap(TransferFunction& transfer, std::map<FastPropertyName, Value, FastPropertyNameLess>& map, const char* name)
{
    if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
    {
        for (auto& entry : map)
            transfer.Transfer(entry.second, "second");
        return;
    }
    else
    {
        StoredNamedEntries<Value> stored;
        if constexpr (TransferFunction::kIsWriting)
            for (const auto& entry : SortedByName(map))
                stored.emplace_back(core::string(NameOf(entry.first)), entry.second);
        bool read = true;
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        {
            if (transfer.IsStoredVersionAtMost(2))
            {
                OldNamedEntries<Value> entries;
                transfer.Transfer(entries, name);
                read = transfer.DidReadLastField();
                for (auto& entry : entries)
                    stored.emplace_back(std::move(entry.first.name), std::move(entry.second));
            }
            else
            {
                transfer.Transfer(stored, name);
                read = transfer.DidReadLastField();
            }
        }
        else
            transfer.Transfer(stored, name);
        if constexpr (TransferFunction::kIsReading)
        {
            // A map the file does not hold, or holds damaged, stays as it was; of two equal
            // names the first counts.
            if (!read || transfer.GetCache().HasError())
                return;
            map.clear();
            for (const auto& entry : stored)
            {
                FastPropertyName id;
                FastPropertyName::InitByName(id, entry.first.c_str());
                map.emplace(id, entry.second);
            }
        }
    }
}

bool IsCompanionName(const char* name)
{
    static const char* const kSuffixes[] = {"_ST", "_TexelSize", "_HDR"};
    const size_t length = strlen(name);
    for (const char* suffix : kSuffixes)
    {
        const size_t n = strlen(suffix);
        if (length > n && strcmp(name + length - n, suffix) == 0)
            return true;
    }
    return false;
}

}

template<class TransferFunction>
void ZelkoPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TransferNamedMap(transfer, m_TexEnvs, "m_TexEnvs");
    TransferNamedMap(transfer, m_Floats, "m_Floats");
    TransferNamedMap(transfer, m_Colors, "m_Colors");
}
template void ZelkoPropertySheet::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void ZelkoPropertySheet::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void ZelkoPropertySheet::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);
template void ZelkoPropertySheet::Transfer<SafeReadTransfer>(SafeReadTransfer&);
template void ZelkoPropertySheet::Transfer<PPtrRemapTransfer>(PPtrRemapTransfer&);

void ZelkoPropertySheet::AssignDefinedPropertiesTo(ShaderPropertySheet& sheet) const
{
    for (const auto& [name, value] : m_Floats)
        if (sheet.FindPropertyInRange(name, kShaderPropFloat) >= 0)
            sheet.SetFloat(name, 0, value);
    for (const auto& [name, value] : m_Colors)
        if (sheet.FindPropertyInRange(name, kShaderPropVector) >= 0)
            sheet.SetVector(name, Vector4f(value.r, value.g, value.b, value.a), 0);
    AssignDefinedTexturesTo(sheet);
}

void ZelkoPropertySheet::AssignDefinedTexturesTo(ShaderPropertySheet& sheet) const
{
    for (const auto& [name, env] : m_TexEnvs)
    {
        if (sheet.FindTextureValueOffset(name) < 0)
            continue;
        // Only a texture already in memory: sheets are also made while files load, when nothing
        // else may be loaded; a texture not there binds nothing until the sheet is made again.
        Object* object = Object::FindObjectInMemory(env.m_Texture.GetInstanceID());
        const Texture* texture = object != nullptr && object->Is<Texture>() ? static_cast<const Texture*>(object) : nullptr;
        sheet.SetTextureWithScaleOffset(TexturePropertyName(name), texture, env.m_Scale, env.m_Offset);
    }
}

bool ZelkoPropertySheet::AddMissingFromSheet(const ShaderPropertySheet& sheet)
{
    bool added = false;
    for (int i = sheet.GetRangeBegin(kShaderPropFloat); i < sheet.GetRangeEnd(kShaderPropFloat); ++i)
        added = m_Floats.emplace(sheet.GetName(i), *sheet.GetValuePtr(i)).second || added;
    for (int i = sheet.GetRangeBegin(kShaderPropVector); i < sheet.GetRangeEnd(kShaderPropVector); ++i)
    {
        if (sheet.IsCompanionMarked(i) || IsCompanionName(NameOf(sheet.GetName(i))))
            continue;
        const float* v = sheet.GetValuePtr(i);
        added = m_Colors.emplace(sheet.GetName(i), ColorRGBAf(v[0], v[1], v[2], v[3])).second || added;
    }
    for (int i = sheet.GetRangeBegin(kShaderPropTexture); i < sheet.GetRangeEnd(kShaderPropTexture); ++i)
    {
        const FastPropertyName name = sheet.GetName(i);
        if (m_TexEnvs.count(name) != 0)
            continue;
        ZelkoTexEnv env;
        if (const Vector4f* st = sheet.GetTextureCompanion(sheet.GetTextureBinding(i).scaleOffsetIndex))
        {
            env.m_Scale = Vector2f(st->x, st->y);
            env.m_Offset = Vector2f(st->z, st->w);
        }
        m_TexEnvs.emplace(name, env);
        added = true;
    }
    return added;
}

void ZelkoPropertySheet::MergeMissing(const ZelkoPropertySheet& other)
{
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
}

dynamic_array<std::pair<FastPropertyName, ZelkoTexEnv> > ZelkoPropertySheet::SortedTexEnvs() const
{
    return SortedByName(m_TexEnvs);
}

dynamic_array<std::pair<FastPropertyName, float> > ZelkoPropertySheet::SortedFloats() const
{
    return SortedByName(m_Floats);
}

dynamic_array<std::pair<FastPropertyName, ColorRGBAf> > ZelkoPropertySheet::SortedColors() const
{
    return SortedByName(m_Colors);
}

void ZelkoPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}
