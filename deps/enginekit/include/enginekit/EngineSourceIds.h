#pragma once

// The source and filter ids that the engine creates by itself, and the settings keys it
// reads of them. The modules that provide these sources register exactly these ids.
namespace EngineSourceIds
{

// Audio capture of the default input (channel 2) and of what the speakers play (channel 1).
inline constexpr char Microphone[] = "pulse_input_capture";
inline constexpr char DesktopAudio[] = "pulse_output_capture";
// List property of both audio sources with the device to capture.
inline constexpr char AudioDeviceProperty[] = "device_id";

inline constexpr char Camera[] = "dshow_input";
inline constexpr char CameraDeviceProperty[] = "video_device_id";

// Filters of the microphone outside RTC mode, and the one face-beauty filter of a camera.
inline constexpr char NoiseSuppressFilter[] = "noise_suppress_filter";
inline constexpr char GainFilter[] = "gain_filter";
inline constexpr char FaceBeautyFilter[] = "glowskin_filter";

} // namespace EngineSourceIds
