#pragma once

// The source kinds this module registers with libobs, each in its own folder.
void RegisterCameraSource();        // "dshow_input"
void RegisterMonitorCapture();      // "monitor_capture"
void RegisterWindowCapture();       // "window_capture"
void RegisterImageSource();         // "image_source"
void RegisterTextSource();          // "text_gdiplus"
void RegisterAudioCaptureSources(); // "pulse_input_capture", "pulse_output_capture"
