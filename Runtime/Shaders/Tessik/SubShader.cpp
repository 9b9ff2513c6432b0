/*
 * Builds a subshader's pass list from stored data, answers lookups over it and trims it to what
 * the device supports. CreateFromSerialized fills m_Passes, borrowing named passes from other
 * shaders, and then builds the light-mode index. UpdateFlags condenses pass types and tags into
 * group masks, shadow flags and the render queue. Passes are reference counted: the list holds one
 * reference per entry, which the destructor or DropPass gives back.
 */
#include "Runtime/Shaders/Tessik/SubShader.h"
#include <climits>
#include <cstdlib>
#include <cstring>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/Program.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace Tessik
{
namespace
{
struct QueueName
{
    const char* name;
    size_t length;
    int32_t value;
};
// Names are in upper case because ParseRenderQueue raises its input to upper case, and length must
// equal the name's letter count. No name begins another, so at most one row can match.
const QueueName kQueueNames[] = {
    {"BACKGROUND", 10, 1000}, {"GEOMETRY", 8, 2000}, {"ALPHATEST", 9, 2450}, {"TRANSPARENT", 11, 3000}, {"OVERLAY", 7, 4000}};
constexpr size_t kMaxUseShaderName = 255;
constexpr int kPassTypeAlways = 0;
constexpr int kPassTypeForwardBase = 4;
constexpr int kPassTypeForwardAdd = 5;
}

// Reads a queue name with an optional offset, ignoring ASCII case: "Geometry" gives 2000 and
// "Transparent-10" gives 2990. Null text, a bare number or an unknown name gives false and leaves
// value alone.
bool ParseRenderQueue(const char* text, int32_t& value)
{
    if (text == nullptr)
        return false;
    core::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    for (const QueueName& row : kQueueNames)
    {
        if (upper.size() < row.length || strncmp(upper.c_str(), row.name, row.length) != 0)
            continue;
        if (upper.size() == row.length)
        {
            value = row.value;
            return true;
        }
        const char* rest = upper.c_str() + row.length;
        char* end = nullptr;
        // strtoll stops at the first character that is no digit, so "Geometry+5x" gives 2005.
        // Without digits end stays at rest, and "GeometryX" is refused.
        const long long offset = strtoll(rest, &end, 10);
        if (end == rest)
            continue;
        // Formed in 64 bits: a huge offset saturates rather than wrapping.
        long long sum = (long long)row.value;
        if (offset > (long long)INT_MAX - sum)
            sum = INT_MAX;
        else if (offset < (long long)INT_MIN - sum)
            sum = INT_MIN;
        else
            sum += offset;
        value = int32_t(sum);
        return true;
    }
    return false;
}

SubShader::SubShader()
    : m_Passes(kMemDynamicArray), m_LightModeIndex(kMemDynamicArray), m_LOD(0), m_PassGroupMask(0), m_FromFallback(0), m_HasForwardAdd(0),
      m_ForwardBaseOnlyDirectional(0), m_ForwardAddShadows(0), m_PerLightGroups(0), m_CastsShadows(1), m_ShadowCasterPass(-1),
      m_RenderQueue(-1)
{
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// The copy shares the Pass objects, so each gets another reference. Group masks, forward flags and
// the render queue are not carried over; they start at the constructor's values until UpdateFlags
// runs on the copy.
SubShader* SubShader::Clone() const
{
    SubShader* copy = ZELKO_NEW(SubShader, kMemShader)();
    copy->m_Passes.reserve(m_Passes.size());
    for (Pass* pass : m_Passes)
    {
        pass->AddRef();
        copy->m_Passes.push_back(pass);
    }
    copy->m_LightModeIndex = m_LightModeIndex;
    copy->m_Tags = m_Tags;
    copy->m_LOD = m_LOD;
    copy->m_CastsShadows = m_CastsShadows;
    copy->m_ShadowCasterPass = m_ShadowCasterPass;
    return copy;
}

// Takes over the caller's reference, so no AddRef is made.
void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
}

// Appends the passes of source whose name matches, ignoring case, and adds a reference to each
// because both lists will release it. source must be another object, or the list would grow while
// it is walked.
bool SubShader::CollectPassesByName(const SubShader& source, const char* name)
{
    bool found = false;
    for (Pass* pass : source.m_Passes)
        if (StrICmp(pass->GetName().c_str(), name) == 0)
        {
            pass->AddRef();
            m_Passes.push_back(pass);
            found = true;
        }
    return found;
}

SubShader* SubShader::CreateFromSerialized(const SerializedSubShader& serialized, dynamic_array<PPtr<Shader> >& dependencies, bool baked,
                                           Shader* owner)
{
    SubShader* subShader = ZELKO_NEW(SubShader, kMemShader)();
    subShader->m_Passes.reserve(serialized.m_Passes.size());
    for (const SerializedPass& sp : serialized.m_Passes)
    {
        if (sp.m_Type == kSerializedPassNormal)
        {
            // A null pass is skipped and loading goes on, whereas a use pass that finds nothing
            // gives up the whole subshader.
            if (Pass* pass = Pass::CreateFromSerialized(sp, owner))
                subShader->AddPass(pass);
        }
        else if (sp.m_Type == kSerializedPassGrab)
            subShader->AddPass(Pass::CreateGrabPass(sp));
        else if (sp.m_Type == kSerializedPassUse)
        {
            // The last slash splits the name, as the shader's part may hold slashes too:
            // "A/B/MAIN" asks for pass MAIN of shader A/B. With no slash, or only one at position
            // 0, the lookup fails.
            const size_t slash = sp.m_UseName.rfind('/');
            bool appended = false;
            if (slash != core::string::npos && slash != 0)
            {
                core::string shaderName = sp.m_UseName.substr(0, slash);
                if (shaderName.size() > kMaxUseShaderName)
                    shaderName.resize(kMaxUseShaderName);
                const core::string passName = sp.m_UseName.substr(slash + 1);
                Shader* used = FindUsePassShader(shaderName.c_str(), dependencies, baked);
                const IntShader* model = used != nullptr ? used->GetRuntimeShader() : nullptr;
                // Only the first subshader of the used shader is searched.
                if (model != nullptr && !model->GetSubShaders().empty())
                    appended = subShader->CollectPassesByName(*model->GetSubShaders()[0], passName.c_str());
            }
            if (!appended)
            {
                ZELKO_DELETE(subShader, kMemShader);
                return nullptr;
            }
        }
    }
    subShader->m_Tags = serialized.m_Tags.tags;
    subShader->m_LOD = serialized.m_LOD;
    subShader->BuildLightModeIndex();
    return subShader;
}

// Makes slot id - 1 of m_LightModeIndex hold the first pass with that light mode, or -1. Passes
// with ids 19, 27 and 19 give 27 slots, with 0 in slot 18 and 1 in slot 26. A pass without the tag
// counts as SRPDEFAULTUNLIT, the last pass type.
void SubShader::BuildLightModeIndex()
{
    m_LightModeIndex.clear();
    const ShaderTagID unlit = PassLightModeTagIDs[kShaderPassTypeCount - 1];
    int largest = 0;
    dynamic_array<int32_t> values(kMemTempAlloc);
    for (Pass* pass : m_Passes)
    {
        ShaderTagID value = FindTag(pass->GetTags(), gShaderTagLightMode);
        if (value.id == 0)
            value = unlit;
        values.push_back(value.id);
        if (value.id > largest)
            largest = value.id;
    }
    if (largest == 0)
        return;
    m_LightModeIndex.resize_initialized(size_t(largest), int16_t(-1));
    // Going backwards lets the lowest pass index overwrite the later ones.
    for (size_t i = m_Passes.size(); i-- > 0;)
        if (values[i] > 0)
            m_LightModeIndex[size_t(values[i] - 1)] = int16_t(i);
}

int SubShader::FindPassWithLightMode(ShaderTagID value) const
{
    // An id past the end is a light mode that no pass had when the index was built, such as a tag
    // registered afterwards.
    if (value.id <= 0 || size_t(value.id) > m_LightModeIndex.size())
        return -1;
    return m_LightModeIndex[size_t(value.id - 1)];
}

int SubShader::FindPassWithTagValue(ShaderTagID name, ShaderTagID value) const
{
    // A missing tag reads as id 0, so a search for 0 would match passes that lack the tag.
    if (value.id <= 0)
        return -1;
    for (size_t i = 0; i < m_Passes.size(); ++i)
        if (FindTag(m_Passes[i]->GetTags(), name) == value)
            return int(i);
    return -1;
}

int32_t SubShader::FindShadowCasterPass() const
{
    for (size_t i = 0; i < m_Passes.size(); ++i)
        if (FindTag(m_Passes[i]->GetTags(), gShaderTagLightMode) == gShaderTagShadowCaster)
            return int32_t(i);
    return -1;
}

int SubShader::FindLastPassOfType(int passType) const
{
    for (size_t i = m_Passes.size(); i-- > 0;)
        if (m_Passes[i]->GetPassType() == passType)
            return int(i);
    return -1;
}

void SubShader::UpdateFlags(const Shader* shader)
{
    // Cleared first, so a second call keeps no bits from passes dropped since the last one.
    m_PassGroupMask = 0;
    m_ForwardAddShadows = 0;
    m_PerLightGroups = 0;
    bool hasAlways = false;
    for (const Pass* pass : m_Passes)
    {
        const int type = pass->GetState().GetPassType();
        const int group = GetPassGroup(type);
        if (group < 6)
            m_PassGroupMask |= 1u << group;
        // 13 is bits 0, 2 and 3, so a pass in one of those groups sets the flag.
        if ((m_PassGroupMask & 13u) != 0)
            m_PerLightGroups = 1;
        if (type == kPassTypeAlways)
            hasAlways = true;
        else if (type == kPassTypeForwardBase && (pass->GetFlags() & Pass::kFlagOnlyDirectional) != 0)
            m_ForwardBaseOnlyDirectional = 1;
        else if (type == kPassTypeForwardAdd)
        {
            m_HasForwardAdd = 1;
            // The tag counts with any value; without it, one stage program with shadow variants is
            // enough.
            bool shadows = FindTag(pass->GetTags(), gShaderTagShadowSupport).id != 0;
            for (int s = 0; s < ShaderState::kStageCount && !shadows; ++s)
                shadows = pass->GetState().GetProgram(s) != nullptr && pass->GetState().GetProgram(s)->HasShadowVariants();
            if (shadows)
                m_ForwardAddShadows = 1;
        }
    }
    // Only "ALWAYS" passes draw in both the vertex-lit and the forward groups.
    if (m_PassGroupMask == 0 && hasAlways)
        m_PassGroupMask = 5;
    m_ShadowCasterPass = FindShadowCasterPass();
    if (FindTag(m_Tags, gShaderTagForceNoShadowCasting) == gShaderTagTrue)
        m_CastsShadows = 0;
    m_RenderQueue = -1;
    const ShaderTagID queue = FindTag(m_Tags, gShaderTagQueue);
    if (queue.id != 0)
    {
        // The text comes back in the spelling registered first, which is harmless because the
        // parser ignores case. An unknown queue is logged and m_RenderQueue stays -1.
        const core::string text = GetShaderTagName(queue);
        int32_t value = 0;
        if (ParseRenderQueue(text.c_str(), value))
            m_RenderQueue = value;
        else
            ErrorStringObject(Format("Shader %s uses undefined Queue: '%s'", shader != nullptr ? shader->GetName() : "Unknown", text.c_str()).c_str(),
                              shader != nullptr ? shader->GetInstanceID() : 0);
    }
}

// index must be in range. Later passes move down one place, so a loop that drops a pass must look
// at the same index again.
void SubShader::DropPass(size_t index)
{
    m_Passes[index]->Release();
    m_Passes.erase(m_Passes.begin() + index);
}

// False means the subshader cannot be used. It comes with a console warning when no pass but a
// lone grab pass is left, and without one when an unsupported pass is untagged or vertex-lit; the
// passes not yet dropped then stay in the list.
bool SubShader::RemoveUnsupportedPasses(const core::string& shaderName)
{
    auto allRemoved = [&shaderName] {
        PrintfConsole("WARNING: Shader ");
        PrintfConsole("Unsupported: '%s' - All passes removed\n", shaderName.c_str());
        return false;
    };
    if (m_Passes.empty())
        return allRemoved();
    uint32_t removedTypes = 0;
    uint32_t removedGroups = 0;
    bool dropped = false;
    for (size_t i = 0; i < m_Passes.size();)
    {
        Pass& pass = *m_Passes[i];
        pass.UpdatePassType();
        if (pass.IsSupported(shaderName))
        {
            ++i;
            continue;
        }
        // A pass every draw of the subshader needs: the subshader goes as it is.
        const ShaderTagID lightMode = FindTag(pass.GetTags(), gShaderTagLightMode);
        if (lightMode.id == 0 || lightMode == gShaderTagVertex || lightMode == gShaderTagVertexLM || lightMode == gShaderTagVertexLMRGBM)
            return false;
        const int type = pass.GetState().GetPassType();
        removedTypes |= 1u << type;
        if (GetPassGroup(type) < 6)
            removedGroups |= 1u << GetPassGroup(type);
        DropPass(i);
        dropped = true;
    }
    if (removedTypes != 0)
        for (size_t i = 0; i < m_Passes.size();)
        {
            const int type = m_Passes[i]->GetState().GetPassType();
            const int group = GetPassGroup(type);
            // Supported passes go as well when they share a type, or a group below 6, with a
            // dropped one, so such a group is not drawn with some of its passes missing.
            if ((removedTypes & (1u << type)) != 0 || (group < 6 && (removedGroups & (1u << group)) != 0))
            {
                DropPass(i);
                dropped = true;
            }
            else
                ++i;
        }
    // Dropping passes shifts positions, so the caster is looked up again. If there was none
    // before, removal cannot bring one.
    if (dropped && m_ShadowCasterPass >= 0)
        m_ShadowCasterPass = FindShadowCasterPass();
    if (m_Passes.empty())
        return allRemoved();
    if (m_Passes.size() == 1 && m_Passes[0]->GetKind() == Pass::kKindGrab)
    {
        DropPass(0);
        return allRemoved();
    }
    return true;
}
}
