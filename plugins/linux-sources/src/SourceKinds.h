#pragma once

// The source and filter kinds this module registers with libobs, each in its own folder.
void RegisterCameraSource();        // "dshow_input"
void RegisterMonitorCapture();      // "monitor_capture"
void RegisterWindowCapture();       // "window_capture"
void RegisterImageSource();         // "image_source"
void RegisterTextSource();          // "text_gdiplus"
void RegisterAudioCaptureSources(); // "pulse_input_capture", "pulse_output_capture"
void RegisterMediaSource();         // "ffmpeg_source"
void RegisterDocumentSource();      // "document_source"
void RegisterSceneDrawFilter();     // "scene_draw_filter"
void RegisterChromaKeyFilter();     // "chroma_key_filter"
void RegisterColorFilter();         // "color_filter"
void RegisterScrollFilter();        // "scroll_filter"
void RegisterGainFilter();          // "gain_filter"
void RegisterNoiseSuppressFilter(); // "noise_suppress_filter"
void RegisterGlowskinFilter();      // "glowskin_filter"
