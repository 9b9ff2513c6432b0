{
    "name": "Hidden/Internal-DeferredReflections",
    "properties": [
        {
            "name": "_LightAsQuad",
            "description": "",
            "kind": "float",
            "default": 1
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
            "default": 0
        }
    ],
    "subShaders": [
        {
            "passes": [
                {
                    "name": "PROBE",
                    "blend": {
                        "src": "_SrcBlend",
                        "dst": "_DstBlend"
                    },
                    "zWrite": 0,
                    "program": "Internal-DeferredReflections.glsl",
                    "defines": [
                        "PROBE_PASS"
                    ]
                },
                {
                    "name": "COMPOSITE",
                    "blend": {
                        "src": "_SrcBlend",
                        "dst": "_DstBlend"
                    },
                    "zWrite": 0,
                    "zTest": 8,
                    "cull": 0,
                    "stencil": {
                        "ref": 128,
                        "readMask": 128,
                        "comp": 3
                    },
                    "program": "Internal-DeferredReflections.glsl",
                    "defines": [
                        "COMPOSITE_PASS"
                    ],
                    "keywords": [
                        [
                            "none",
                            "ZELKO_HDR_ON"
                        ]
                    ]
                }
            ]
        }
    ]
}
