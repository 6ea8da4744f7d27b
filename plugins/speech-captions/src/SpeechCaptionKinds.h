#pragma once

// The kinds this module registers.
void RegisterSpeechRecognitionFilter();
void RegisterCaptionPlacementFilter();
