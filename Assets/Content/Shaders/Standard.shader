{
    "name": "Standard",
    "properties": [
        {
            "name": "_Color",
            "description": "Color",
            "kind": "colour",
            "default": [
                1,
                1,
                1,
                1
            ]
        },
        {
            "name": "_MainTex",
            "description": "Albedo",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        },
        {
            "name": "_Glossiness",
            "description": "Smoothness",
            "kind": "range",
            "default": 0.5,
            "range": [
                0,
                1
            ]
        }
    ],
    "subShaders": [
        {
            "tags": {
                "RenderType": "Opaque"
            },
            "lod": 300,
            "passes": [
                {
                    "name": "FORWARD",
                    "tags": {
                        "LIGHTMODE": "FORWARDBASE"
                    },
                    "program": "Standard.glsl",
                    "defines": [
                        "FORWARD_BASE"
                    ],
                    "keywords": [
                        [
                            "none",
                            "VERTEXLIGHT_ON"
                        ],
                        [
                            "none",
                            "NO_PROBE_REFLECTION"
                        ],
                        [
                            "none",
                            "FLAT_FACES"
                        ],
                        [
                            "none",
                            "SHADOWS_SCREEN",
                            "SHADOWS_DEPTH",
                            "SHADOWS_CUBE"
                        ]
                    ]
                },
                {
                    "name": "FORWARD_DELTA",
                    "tags": {
                        "LIGHTMODE": "FORWARDADD"
                    },
                    "blend": {
                        "src": 1,
                        "dst": 1
                    },
                    "zWrite": 0,
                    "zTest": 3,
                    "program": "Standard.glsl",
                    "defines": [
                        "FORWARD_ADD"
                    ],
                    "keywords": [
                        [
                            "none",
                            "SHADOWS_SCREEN",
                            "SHADOWS_DEPTH",
                            "SHADOWS_CUBE"
                        ]
                    ]
                },
                {
                    "name": "SHADOWCASTER",
                    "tags": {
                        "LIGHTMODE": "SHADOWCASTER"
                    },
                    "program": "StandardShadowCaster.glsl"
                },
                {
                    "name": "DEFERRED",
                    "tags": {
                        "LIGHTMODE": "DEFERRED"
                    },
                    "program": "Standard.glsl",
                    "defines": [
                        "DEFERRED"
                    ],
                    "keywords": [
                        [
                            "none",
                            "ZELKO_HDR_ON"
                        ]
                    ]
                },
                {
                    "name": "PREPASS",
                    "tags": {
                        "LIGHTMODE": "PREPASSBASE"
                    },
                    "program": "StandardPrePass.glsl",
                    "defines": [
                        "PREPASS_BASE"
                    ]
                },
                {
                    "name": "PREPASS_FINAL",
                    "tags": {
                        "LIGHTMODE": "PREPASSFINAL"
                    },
                    "zWrite": 0,
                    "zTest": 4,
                    "program": "StandardPrePass.glsl",
                    "defines": [
                        "PREPASS_FINAL"
                    ],
                    "keywords": [
                        [
                            "none",
                            "ZELKO_HDR_ON"
                        ]
                    ]
                },
                {
                    "name": "META",
                    "tags": {
                        "LIGHTMODE": "META"
                    },
                    "cull": 0,
                    "program": "StandardMeta.glsl"
                }
            ]
        },
        {
            "tags": {
                "RenderType": "Opaque"
            },
            "lod": 100,
            "passes": [
                {
                    "name": "VERTEX",
                    "tags": {
                        "LIGHTMODE": "VERTEX"
                    },
                    "program": "Standard.glsl",
                    "defines": [
                        "VERTEX_LIT"
                    ]
                }
            ]
        }
    ]
}
