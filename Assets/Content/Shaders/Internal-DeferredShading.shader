{
    "name": "Hidden/Internal-DeferredShading",
    "properties": [
        {
            "name": "_LightAsQuad",
            "description": "",
            "kind": "float",
            "default": 0
        },
        {
            "name": "_SrcBlend",
            "description": "",
            "kind": "float",
            "default": 1
        },
        {
            "name": "_DstBlend",
            "description": "",
            "kind": "float",
            "default": 1
        },
        {
            "name": "_StencilNonBackground",
            "description": "",
            "kind": "float",
            "default": 128
        }
    ],
    "subShaders": [
        {
            "passes": [
                {
                    "name": "LIGHT",
                    "blend": {
                        "src": "_SrcBlend",
                        "dst": "_DstBlend"
                    },
                    "zWrite": 0,
                    "program": "Internal-DeferredShading.glsl",
                    "defines": [
                        "LIGHT_PASS"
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
                        ],
                        [
                            "none",
                            "ZELKO_HDR_ON"
                        ]
                    ]
                },
                {
                    "name": "FINAL",
                    "zWrite": 0,
                    "zTest": 8,
                    "cull": 0,
                    "stencil": {
                        "ref": "_StencilNonBackground",
                        "readMask": "_StencilNonBackground",
                        "comp": 3
                    },
                    "program": "Internal-DeferredShading.glsl",
                    "defines": [
                        "FINAL_PASS"
                    ]
                }
            ]
        }
    ]
}
