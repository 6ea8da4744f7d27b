#pragma once

#include "MainWindowGeometry.h"

#include <QSize>

#include <cstdint>
#include <atomic>
#include <mutex>

struct gs_vertex_buffer;
typedef struct gs_vertex_buffer gs_vertbuffer_t;
class BasicPreview;
struct obs_display;
typedef struct obs_display obs_display_t;

// Draws the composed canvas into the main window's preview: a black backdrop under the
// canvas, the canvas itself (unless the local video is muted) and the preview's editing
// overlay. The unit square of the backdrop is also there for the overlay's handles. The GUI thread
// places the canvas (Resize) and says when the local video is muted (SetLocalVideoMuted); the
// render thread draws (Draw), reads the placement under the lock, so it never sees half of a
// new one, and the mute as one atomic flag, so no frame reaches into the room's state.
class PreviewRenderer
{
public:
	PreviewRenderer() = default;
	~PreviewRenderer();
	PreviewRenderer(const PreviewRenderer &) = delete;
	PreviewRenderer &operator=(const PreviewRenderer &) = delete;

	// GUI thread: the backdrop's unit square, made and freed inside the graphics context.
	void CreateBackdrop();
	void DestroyBackdrop();
	bool HasBackdrop() const { return backdropBuffer != nullptr; }
	// GUI thread: the colour the display is cleared with (0xRRGGBB). The canvas keeps its
	// black backdrop over any colour; over black the display's clear already is it.
	void SetDisplayBackground(obs_display_t *display, uint32_t rgb);

	// GUI thread: places a canvas of cx x cy in a preview of that many device pixels.
	void Resize(const QSize &previewPixels, uint32_t cx, uint32_t cy, const PreviewZoom &zoom);
	// GUI thread: the zoom and pan the preview asks for.
	static PreviewZoom ZoomOf(const BasicPreview &preview);
	// Any thread: the placement the next frame uses.
	CanvasPlacement Placement() const;
	// Any thread: the canvas's size in the preview as the last frame drew it.
	QSize DrawnSize() const;

	// GUI thread: whether the local video is muted; the canvas is left out while it is.
	void SetLocalVideoMuted(bool muted) { localVideoMuted.store(muted, std::memory_order_relaxed); }
	bool IsLocalVideoMuted() const { return localVideoMuted.load(std::memory_order_relaxed); }

	// Render thread: one frame of the preview's display, cx x cy device pixels; the
	// preview's editing overlay when a preview is given.
	void Draw(BasicPreview *preview, uint32_t cx, uint32_t cy);

private:
	void DrawBackdrop(uint32_t baseCX, uint32_t baseCY);

	mutable std::mutex mutex;
	int previewOffsetX = 0;
	int previewOffsetY = 0;
	int previewPixelWidth = 0;
	int previewPixelHeight = 0;
	float previewScale = 1.0f;
	// Written on the GUI thread while no display draws with it.
	gs_vertbuffer_t *backdropBuffer = nullptr;
	std::atomic<bool> backdropNeeded{true};
	std::atomic<bool> localVideoMuted{false};
};
