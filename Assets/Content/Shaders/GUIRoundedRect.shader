{"name": "Hidden/Internal-GUIRoundedRect"}
