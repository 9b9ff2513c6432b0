#pragma once

// The one table of the process that gives every shader keyword name its index (0-255), in order
// of first registration; the first 33 are the built-in keywords at fixed indices. Indices never
// change once given. Any thread: lookups share the registry's spin lock, a new name takes it
// alone. Made by RegisterBuiltinShaderKeywords at shader start-up, freed by CleanupShaderKeywords.

enum BuiltinShaderKeyword
{
    kShaderKeywordSpot = 0,
    kShaderKeywordDirectional = 1,
    kShaderKeywordShadowsDepth = 5,
    kShaderKeywordShadowsScreen = 6,
    kShaderKeywordShadowsCube = 7,
    kShaderKeywordShadowsSoft = 8,
    kShaderKeywordShadowsSplitSpheres = 9,
    kShaderKeywordShadowsSingleCascade = 10,
    kShaderKeywordLightProbeSH = 16,
    kShaderKeywordFogLinear = 17,
    kShaderKeywordEmission = 20,
    kShaderKeywordInstancingOn = 25,
    kShaderKeywordProceduralInstancingOn = 26,
    kShaderKeywordStereoCubemapRenderOn = 31,
    kShaderKeywordEditorVisualization = 32,
    kBuiltinShaderKeywordCount = 33
};

void RegisterBuiltinShaderKeywords();
void CleanupShaderKeywords();

// The name's index, registering the name when it is new. Past 256 names a new name gets 255 (the
// 256th keyword's own index), logs the limit message once per text and sets *ignored, so that a
// caller building a keyword set leaves its bit out.
int GetShaderKeywordIndex(const char* name, bool* ignored = nullptr);
// The indices of count registered names under one read lock; -1 for a name not registered yet.
void FindShaderKeywordIndices(const char* const* names, int count, int* indices);
// The name registered under the index; null for an index not given out. Valid until
// CleanupShaderKeywords.
const char* GetShaderKeywordName(int index);
// The number of names registered.
int GetShaderKeywordCount();
