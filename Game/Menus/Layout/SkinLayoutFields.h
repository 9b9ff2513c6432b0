#pragma once
// The registration rows of the fields most screens carry: four skins and four layouts, one of
// each per device class, then the private layout in use. The rows' order is the order of the
// fields in the data, so every screen registers them through this one macro.
#define ZELKO_SKIN_AND_LAYOUT_FIELDS()                                                                                 \
    ZELKO_FIELD(skin0, kManagedFieldPublic)                                                                            \
    ZELKO_FIELD(skin1, kManagedFieldPublic)                                                                            \
    ZELKO_FIELD(skin2, kManagedFieldPublic)                                                                            \
    ZELKO_FIELD(skin3, kManagedFieldPublic)                                                                            \
    ZELKO_FIELD(layout0, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(layout1, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(layout2, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(layout3, kManagedFieldPublic)                                                                          \
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
