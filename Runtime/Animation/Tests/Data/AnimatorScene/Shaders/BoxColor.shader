{"name": "Test/Box Color", "properties": [{"name": "_Color", "description": "Color", "kind": "colour", "default": [1, 1, 1, 1]}],
 "subShaders": [{"tags": {"Queue": "Geometry", "RenderType": "Opaque"},
   "passes": [{"name": "PLAIN", "tags": {"LIGHTMODE": "ALWAYS"}, "program": "UnlitTransparent.glsl"}]}]}
