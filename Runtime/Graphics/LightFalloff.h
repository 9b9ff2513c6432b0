#pragma once

// The light manager's falloff of a squared distance normalized by the squared range: 1 / (25 x + 1),
// faded linearly to 0 between 0.64 and 1, and 0 beyond (the attenuation texture's row holds it).
// A pure function of its argument: any thread.
float ComputeLightFalloff(float normalizedSquaredDistance);
