{
    "name": "Hidden/InternalClear",
    "subShaders": [
        {
            "passes": [
                {
                    "blend": {
                        "src": 1,
                        "dst": 0,
                        "colorMask": 0
                    },
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "stencil": {
                        "ref": 0,
                        "readMask": 255,
                        "writeMask": 0,
                        "comp": 8,
                        "pass": 0,
                        "fail": 0,
                        "zFail": 0
                    },
                    "lighting": false,
                    "program": "Internal-Clear.glsl"
                },
                {
                    "blend": {
                        "src": 1,
                        "dst": 0,
                        "colorMask": 15
                    },
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "stencil": {
                        "ref": 0,
                        "readMask": 255,
                        "writeMask": 0,
                        "comp": 8,
                        "pass": 0,
                        "fail": 0,
                        "zFail": 0
                    },
                    "lighting": false,
                    "program": "Internal-Clear.glsl"
                },
                {
                    "blend": {
                        "src": 1,
                        "dst": 0,
                        "colorMask": 0
                    },
                    "zTest": 8,
                    "zWrite": 1,
                    "cull": 0,
                    "stencil": {
                        "ref": 0,
                        "readMask": 255,
                        "writeMask": 0,
                        "comp": 8,
                        "pass": 0,
                        "fail": 0,
                        "zFail": 0
                    },
                    "lighting": false,
                    "program": "Internal-Clear.glsl"
                },
                {
                    "blend": {
                        "src": 1,
                        "dst": 0,
                        "colorMask": 15
                    },
                    "zTest": 8,
                    "zWrite": 1,
                    "cull": 0,
                    "stencil": {
                        "ref": 0,
                        "readMask": 255,
                        "writeMask": 0,
                        "comp": 8,
                        "pass": 0,
                        "fail": 0,
                        "zFail": 0
                    },
                    "lighting": false,
                    "program": "Internal-Clear.glsl"
                },
                {
                    "blend": {
                        "src": 1,
                        "dst": 0,
                        "colorMask": 0
                    },
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "stencil": {
                        "ref": 0,
                        "readMask": 255,
                        "writeMask": 255,
                        "comp": 8,
                        "pass": 2,
                        "fail": 2,
                        "zFail": 2
                    },
                    "lighting": false,
                    "program": "Internal-Clear.glsl"
                },
                {
                    "blend": {
                        "src": 1,
                        "dst": 0,
                        "colorMask": 15
                    },
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "stencil": {
                        "ref": 0,
                        "readMask": 255,
                        "writeMask": 255,
                        "comp": 8,
                        "pass": 2,
                        "fail": 2,
                        "zFail": 2
                    },
                    "lighting": false,
                    "program": "Internal-Clear.glsl"
                },
                {
                    "blend": {
                        "src": 1,
                        "dst": 0,
                        "colorMask": 0
                    },
                    "zTest": 8,
                    "zWrite": 1,
                    "cull": 0,
                    "stencil": {
                        "ref": 0,
                        "readMask": 255,
                        "writeMask": 255,
                        "comp": 8,
                        "pass": 2,
                        "fail": 2,
                        "zFail": 2
                    },
                    "lighting": false,
                    "program": "Internal-Clear.glsl"
                },
                {
                    "blend": {
                        "src": 1,
                        "dst": 0,
                        "colorMask": 15
                    },
                    "zTest": 8,
                    "zWrite": 1,
                    "cull": 0,
                    "stencil": {
                        "ref": 0,
                        "readMask": 255,
                        "writeMask": 255,
                        "comp": 8,
                        "pass": 2,
                        "fail": 2,
                        "zFail": 2
                    },
                    "lighting": false,
                    "program": "Internal-Clear.glsl"
                }
            ]
        }
    ]
}
