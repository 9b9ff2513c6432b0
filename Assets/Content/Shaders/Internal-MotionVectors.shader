{
    "name": "Hidden/Internal-MotionVectors",
    "properties": [],
    "subShaders": [
        {
            "passes": [
                {
                    "name": "MOTIONVECTORS",
                    "tags": {
                        "LIGHTMODE": "MOTIONVECTORS"
                    },
                    "zWrite": 0,
                    "zTest": 4,
                    "program": "Internal-MotionVectors.glsl",
                    "defines": [
                        "OBJECT_MOTION"
                    ]
                },
                {
                    "name": "CAMERA",
                    "zWrite": 0,
                    "zTest": 8,
                    "cull": 0,
                    "program": "Internal-MotionVectors.glsl"
                },
                {
                    "name": "CAMERA_WITH_DEPTH",
                    "zWrite": 1,
                    "zTest": 8,
                    "cull": 0,
                    "program": "Internal-MotionVectors.glsl",
                    "defines": [
                        "WRITE_DEPTH"
                    ]
                }
            ]
        }
    ]
}
