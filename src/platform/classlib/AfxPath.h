// File names as the system keeps them: bytes, usually but not always UTF-8.
// A CString holds a name as UTF-16 in which every byte that is not part of
// valid UTF-8 stands as the lone surrogate U+DC80..U+DCFF, so that any name
// comes back to the same bytes. Every path that goes to or comes from the
// system passes through this pair.
#pragma once

#include "CString.h"

#include <cstddef>
#include <string>

CString AfxPathFromNative(const char* bytes, size_t length);
CString AfxPathFromNative(const std::string& bytes);
std::string AfxPathToNative(const CString& path);

// Whether the name holds bytes that are not text.
BOOL AfxPathHasRawBytes(const CString& path);
// The name for people: each byte that is not text shows as U+FFFD.
CString AfxPathForDisplay(const CString& path);

// Absolute and lexically clean (no ".", "..", or repeated "/"), relative to
// the current folder, whose name may hold any bytes too.
CString AfxAbsolutePath(const CString& path);
// With links resolved while the file exists; else AfxAbsolutePath.
CString AfxCanonicalPath(const CString& path);
// The last component.
CString AfxPathFileName(const CString& path);
BOOL AfxPathExists(const CString& path);

// A name that went through a text-only channel (a file dialog) lost its raw
// bytes to U+FFFD. Gives the existing file it stands for: the name itself if
// it exists, else the one file whose shown name it is, component by
// component; the name unchanged when there is none or more than one.
CString AfxPathFromShown(const CString& shown);
