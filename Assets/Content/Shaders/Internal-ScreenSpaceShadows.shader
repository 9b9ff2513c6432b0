{
    "name": "Hidden/Internal-ScreenSpaceShadows",
    "properties": [
        {
            "name": "_ShadowMapTexture",
            "description": "",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        }
    ],
    "subShaders": [
        {
            "passes": [
                {
                    "name": "HARD",
                    "zWrite": 0,
                    "zTest": 8,
                    "cull": 0,
                    "program": "Internal-ScreenSpaceShadows.glsl",
                    "keywords": [
                        [
                            "none",
                            "SHADOWS_SPLIT_SPHERES"
                        ],
                        [
                            "none",
                            "SHADOWS_SINGLE_CASCADE"
                        ]
                    ]
                },
                {
                    "name": "SOFT",
                    "tags": {
                        "ShadowmapFilter": "PCF_SOFT"
                    },
                    "zWrite": 0,
                    "zTest": 8,
                    "cull": 0,
                    "program": "Internal-ScreenSpaceShadows.glsl",
                    "defines": [
                        "PCF_SOFT"
                    ],
                    "keywords": [
                        [
                            "none",
                            "SHADOWS_SPLIT_SPHERES"
                        ],
                        [
                            "none",
                            "SHADOWS_SINGLE_CASCADE"
                        ]
                    ]
                },
                {
                    "name": "SOFT_INVERSE_PROJECTION",
                    "tags": {
                        "ShadowmapFilter": "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS"
                    },
                    "zWrite": 0,
                    "zTest": 8,
                    "cull": 0,
                    "program": "Internal-ScreenSpaceShadows.glsl",
                    "defines": [
                        "PCF_SOFT",
                        "INVERSE_PROJECTION"
                    ],
                    "keywords": [
                        [
                            "none",
                            "SHADOWS_SPLIT_SPHERES"
                        ],
                        [
                            "none",
                            "SHADOWS_SINGLE_CASCADE"
                        ]
                    ]
                },
                {
                    "name": "HARD_INVERSE_PROJECTION",
                    "tags": {
                        "ShadowmapFilter": "HardShadow_FORCE_INV_PROJECTION_IN_PS"
                    },
                    "zWrite": 0,
                    "zTest": 8,
                    "cull": 0,
                    "program": "Internal-ScreenSpaceShadows.glsl",
                    "defines": [
                        "INVERSE_PROJECTION"
                    ],
                    "keywords": [
                        [
                            "none",
                            "SHADOWS_SPLIT_SPHERES"
                        ],
                        [
                            "none",
                            "SHADOWS_SINGLE_CASCADE"
                        ]
                    ]
                }
            ]
        }
    ]
}
