#pragma once

// The source and filter ids that the engine and the program create, and the settings keys
// the engine reads of them. The modules that provide these sources register exactly these
// ids.
namespace EngineSourceIds
{

// Audio capture of the default input (channel 2) and of what the speakers play (channel 1).
inline constexpr char Microphone[] = "pulse_input_capture";
inline constexpr char DesktopAudio[] = "pulse_output_capture";
// List property of both audio sources with the device to capture.
inline constexpr char AudioDeviceProperty[] = "device_id";

inline constexpr char Camera[] = "dshow_input";
inline constexpr char CameraDeviceProperty[] = "video_device_id";

// The other kinds of source the program puts into scenes for the user.
inline constexpr char Document[] = "document_source";
inline constexpr char MonitorCapture[] = "monitor_capture";
inline constexpr char WindowCapture[] = "window_capture";
inline constexpr char Media[] = "ffmpeg_source";
inline constexpr char Image[] = "image_source";
inline constexpr char Text[] = "text_gdiplus";

// Filters the program adds: colour and chroma key of pictures and cameras, scrolling text.
inline constexpr char ColorFilter[] = "color_filter";
inline constexpr char ChromaKeyFilter[] = "chroma_key_filter";
inline constexpr char ScrollFilter[] = "scroll_filter";

// Filters of the microphone outside RTC mode, and the one face-beauty filter of a camera.
inline constexpr char NoiseSuppressFilter[] = "noise_suppress_filter";
inline constexpr char GainFilter[] = "gain_filter";
inline constexpr char FaceBeautyFilter[] = "glowskin_filter";

// The speech filter of the microphone, which tells what it recognises through its signal
// "speech_result" (string "result", bool "final"), and the filter that puts the caption
// text drawn on output channel 3 at the bottom of the canvas.
inline constexpr char SpeechRecognitionFilter[] = "speech_recognition_filter";
inline constexpr char CaptionPlacementFilter[] = "caption_placement_filter";

} // namespace EngineSourceIds
