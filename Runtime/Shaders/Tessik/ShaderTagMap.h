#pragma once
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"

// An interned tag name or value: ids are dense, in order of first registration, and names that
// differ only in ASCII letter case share one id. 0 is the empty string. A plain value.
struct ShaderTagID
{
    int32_t id;

    constexpr ShaderTagID() : id(0) {}
    constexpr explicit ShaderTagID(int32_t i) : id(i) {}
    constexpr bool operator==(const ShaderTagID& o) const { return id == o.id; }
    constexpr bool operator!=(const ShaderTagID& o) const { return id != o.id; }
    constexpr bool operator<(const ShaderTagID& o) const { return id < o.id; }
};

// The process-wide tag table: made by InitShaderTags at shader start-up with its 28 built-in
// entries (fixed ids), grows for the whole run, freed by CleanupShaderTags. Any thread: lookups
// share the table's spin lock, a new name takes it alone (never across an allocation).
constexpr int kShaderPassTypeCount = 15;
constexpr int kBuiltinShaderTagCount = 28;

// A pass's type: the index of its "LIGHTMODE" value in PassLightModeTagIDs.
enum ShaderPassType : int
{
    kShaderPassAlways = 0,
    kShaderPassVertex = 1,
    kShaderPassVertexLM = 2,
    kShaderPassVertexLMRGBM = 3,
    kShaderPassForwardBase = 4,
    kShaderPassForwardAdd = 5,
    kShaderPassLightPrePassBase = 6,
    kShaderPassLightPrePassFinal = 7,
    kShaderPassShadowCaster = 8,
    kShaderPassShadowCollector = 9,
    kShaderPassDeferred = 10,
    kShaderPassMeta = 11,
    kShaderPassMotionVectors = 12,
    kShaderPassNeverExecuted = 13,
    kShaderPassSRPDefaultUnlit = 14
};

void InitShaderTags();
void CleanupShaderTags();
// The id of the name, registering it when new; "" is 0 and touches nothing.
ShaderTagID GetShaderTagID(const char* name);
// The stored form of the name; "" for 0; "<unknown tag>" for an id never handed out.
core::string GetShaderTagName(ShaderTagID id);

// The light-mode tag ids by pass type ("ALWAYS", "VERTEX", ... "SRPDEFAULTUNLIT").
extern ShaderTagID PassLightModeTagIDs[kShaderPassTypeCount];

// The built-in tag strings the runtime tests, filled by InitShaderTags.
extern ShaderTagID gShaderTagLightMode;
extern ShaderTagID gShaderTagShadowCaster;
extern ShaderTagID gShaderTagShadowCollector;
extern ShaderTagID gShaderTagVertex;
extern ShaderTagID gShaderTagVertexLM;
extern ShaderTagID gShaderTagVertexLMRGBM;
extern ShaderTagID gShaderTagTrue;
extern ShaderTagID gShaderTagQueue;
extern ShaderTagID gShaderTagRequireOptions;
extern ShaderTagID gShaderTagForceNoShadowCasting;
extern ShaderTagID gShaderTagIgnoreProjector;
extern ShaderTagID gShaderTagShadowSupport;
extern ShaderTagID gShaderTagPassFlags;
extern ShaderTagID gShaderTagRenderType;
extern ShaderTagID gShaderTagDisableBatching;
extern ShaderTagID gShaderTagLodFading;
extern ShaderTagID gShaderTagRenderPipeline;
