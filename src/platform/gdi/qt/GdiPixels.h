// Pixel memory for window-sized images (surfaces, off-screen bitmaps).
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

// A Format_RGB32 image whose pixels are not initialised; null when memory is
// short. Large ones of 2 MiB and more are backed by 2 MiB pages where the
// system offers them: each small page costs a fault when first written, which
// for a window-sized image is most of the cost of its first paint. The memory of large images
// freed is kept for the next ones, since full repaints make and drop an
// off-screen bitmap of the same size each time.
QImage GdiNewImage(int width, int height);

// Like GdiNewImage, in memory of which no page is resident yet, never taken
// from what is kept: for an image that may be replaced before it is first
// written.
QImage GdiNewUnwrittenImage(int width, int height);

// Makes the memory of `count` images of up to width x height ready on a
// helper thread, so that a window's first paints (its surface, the bitmap a
// view draws into off-screen) find it written once already. Returns at once;
// an image asked for before the helper is done is made as usual.
void GdiPrepareImages(int width, int height, int count);

// A window shrank to width x height: kept memory that could serve only larger
// images goes back to the system, so a window once made huge does not hold
// its memory for the rest of the run.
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
