// The application's profile: an INI file in the user's configuration folder
// (<config>/<registry key>/<application>.conf), in the layout Qt's own INI
// settings use, so that files written before stay readable both ways.
//
// Every value is read as text: nothing in the file is ever turned into typed
// data, so a crafted value cannot make the reader allocate or build objects.
// Values that are not plain text (lists, "@Type(...)" data) read as absent and
// are written back as they stood.
#pragma once

#include "CString.h"

#include <QString>

#include <memory>

class QSettings;

// The profile file's path.
QString AfxProfilePath(const CString& registryKey, const CString& appName);

// The profile, or null when something other than a regular file stands at its
// path (a folder, a named pipe, a device): such a file is neither read nor
// written, since opening it could block or read without end.
std::unique_ptr<QSettings> AfxOpenProfile(const CString& registryKey, const CString& appName);
