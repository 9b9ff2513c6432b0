{
    "name": "Hidden/Internal-PrePassLighting",
    "properties": [
        {
            "name": "_LightAsQuad",
            "description": "",
            "kind": "float",
            "default": 0
        }
    ],
    "subShaders": [
        {
            "passes": [
                {
                    "name": "LIGHT",
                    "blend": {
                        "src": 2,
                        "dst": 0
                    },
                    "zWrite": 0,
                    "program": "Internal-DeferredShading.glsl",
                    "defines": [
                        "LIGHT_PASS",
                        "PREPASS"
                    ],
                    "keywords": [
                        [
                            "DIRECTIONAL",
                            "POINT",
                            "SPOT"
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
                    "name": "LIGHT_HDR",
                    "blend": {
                        "src": 1,
                        "dst": 1
                    },
                    "zWrite": 0,
                    "program": "Internal-DeferredShading.glsl",
                    "defines": [
                        "LIGHT_PASS",
                        "PREPASS",
                        "ZELKO_HDR_ON"
                    ],
                    "keywords": [
                        [
                            "DIRECTIONAL",
                            "POINT",
                            "SPOT"
                        ],
                        [
                            "none",
                            "SHADOWS_SCREEN",
                            "SHADOWS_DEPTH",
                            "SHADOWS_CUBE"
                        ]
                    ]
                }
            ]
        }
    ]
}
