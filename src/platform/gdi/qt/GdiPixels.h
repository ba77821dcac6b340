// Pixel memory for window-sized images (surfaces, off-screen bitmaps).
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>

// A Format_RGB32 image whose pixels are not initialised; null when memory is
// short. Large ones of 1 MiB and more lie in blocks that reserve room for a
// much larger image without costing memory for it (only written pages are
// resident), and use 2 MiB pages once they hold 2 MiB or more: each small
// page costs a fault when first written, which for a window-sized image is
// most of the cost of its first paint. The blocks of large images freed are
// kept for the next ones, since full repaints make and drop an off-screen
// bitmap of the same size each time, and a window grown step by step asks
// for a little more each time: a kept block serves any image its room holds,
// so only what the new image adds is fresh memory.
QImage GdiNewImage(int width, int height);

// Like GdiNewImage, in memory of which no page is resident yet, never taken
// from what is kept: for an image that may be replaced before it is first
// written.
QImage GdiNewUnwrittenImage(int width, int height);

// Re-lays out an image GdiNewImage made (or this resized) as width x height
// in its own memory: the top-left `keep` pixels stay, the rest is not
// initialised. False, and the image unchanged, when the image is not such an
// image held only here, the new size is small enough for ordinary memory, or
// it does not fit in the image's room. Memory beyond the new size goes back
// to the system.
bool GdiResizeImage(QImage& image, int width, int height, const QSize& keep);

// Makes the memory of `count` images of up to width x height ready on a
// helper thread, so that a window's first paints (its surface, the bitmap a
// view draws into off-screen) find it written once already. Returns at once;
// an image asked for before the helper is done is made as usual.
void GdiPrepareImages(int width, int height, int count);

// A window shrank to width x height: kept memory beyond the whole 2 MiB
// pages an image of that size fills goes back to the system, so a window once
// made huge does not hold its memory for the rest of the run.
void GdiTrimImages(int width, int height);

// Sets n pixels to one value: the C library's wide fill, which runs several
// times faster than a plain loop over 32-bit stores.
void GdiFillPixels(uint32_t* pixels, size_t n, uint32_t value);

// For tests: how many large images were made in kept memory, and how many
// blocks helpers have made ready.
struct GdiPixelStats {
    long long reused = 0;
    long long prepared = 0;
};
GdiPixelStats GdiPixelStatistics();
// For tests: waits until no helper of GdiPrepareImages is at work.
void GdiFinishPreparing();
// For tests: the address room of the block whose memory starts at `base`
// (an image's bits), or 0 when no block of the pool starts there.
size_t GdiReservedAt(const void* base);
// For tests: gives every kept block back to the system.
void GdiDropKeptImages();
