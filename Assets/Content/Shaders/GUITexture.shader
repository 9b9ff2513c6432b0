{"name": "Hidden/Internal-GUITexture"}
