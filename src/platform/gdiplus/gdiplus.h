// The matrix service: 2-D affine matrices over row vectors, used only to turn
// whole-number points. Nothing is drawn through it.
#pragma once

#include "windef.h"

enum GpStatus {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
};
typedef GpStatus Status;

// Prepend: the new operation acts on points before the matrix built so far.
// Append: after it.
enum MatrixOrder {
    MatrixOrderPrepend = 0,
    MatrixOrderAppend = 1,
};

struct GpPoint {
    INT X;
    INT Y;
};

// Opaque: m11, m12, m21, m22, dx, dy. A point (x, y) becomes
// (x*m11 + y*m21 + dx, x*m12 + y*m22 + dy).
struct GpMatrix;

enum DebugEventLevel {
    DebugEventLevelFatal,
    DebugEventLevelWarning,
};
typedef void (*DebugEventProc)(DebugEventLevel level, char* message);

struct GdiplusStartupInput {
    UINT GdiplusVersion = 1;
    DebugEventProc DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

// Version 1 only; output must be null (no background thread is offered).
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
void GdiplusShutdown(ULONG_PTR token);

// A new identity matrix.
GpStatus GdipCreateMatrix(GpMatrix** matrix);
GpStatus GdipDeleteMatrix(GpMatrix* matrix);
// Every element must be finite.
GpStatus GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
GpStatus GdipTranslateMatrix(GpMatrix* matrix, REAL offsetX, REAL offsetY, MatrixOrder order);
// Turns by m11 = cos a, m12 = sin a, m21 = -sin a, m22 = cos a: clockwise on a
// y-down screen for a positive angle. Any finite angle in degrees.
GpStatus GdipRotateMatrix(GpMatrix* matrix, REAL angle, MatrixOrder order);
// Both transforms work in place and give each coordinate as the nearest whole
// number, halves rounded away from zero, clamped into the int range.
// The vector transform leaves out dx and dy.
GpStatus GdipVectorTransformMatrixPointsI(GpMatrix* matrix, GpPoint* points, INT count);
GpStatus GdipTransformMatrixPointsI(GpMatrix* matrix, GpPoint* points, INT count);

// Matrices created and not yet deleted, for leak checks in tests.
int GdipLiveMatrixCount();
// Startups without their shutdown.
int GdiplusActiveStartupCount();

#include "GpMatrixScope.h"
