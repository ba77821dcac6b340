// The application's profile: an INI file (AfxProfileText.h) in the user's
// configuration folder, <config>/<registry key>/<application>.conf.
//
// A file that is not the program's own is never overwritten. One the program
// cannot read (not text, too large, not an INI file, not readable) is put
// aside under a new name beside it, whole. Through a symbolic link the file
// it names is written only when it holds the program's own settings; a
// device, pipe or folder in the file's place is neither read nor written.
// Every write replaces the file in one step, keeps its mode and runs under a
// lock file beside it, so that instances that write at once never lose each
// other's changes.
#pragma once

#include "AfxProfileText.h"
#include "CString.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class AfxProfile {
public:
    enum State {
        absent,     // nothing there yet
        own,        // a profile that can be read and written
        foreign,    // a file that is not the program's profile
        notRegular, // a folder, pipe or device
        unreadable, // a file the system does not let the program read
    };

    // A link is written through only to a file that is blank or holds one of
    // ownSections, the sections the program itself writes.
    AfxProfile(const CString& registryKey, const CString& appName, std::vector<CString> ownSections = {});

    CString GetPath() const;
    const std::string& GetNativePath() const { return m_path; }

    // What stands at the path now; the text when it is the program's own.
    State Read(AfxProfileText& text) const;
    // Under the lock: the file as it is now, changed, written back. FALSE
    // (errno set) when it is not the program's own or cannot be written;
    // then nothing on disk changed.
    BOOL Update(const std::function<void(AfxProfileText&)>& change);
    // Under the lock: a file that is not the program's own (foreign or
    // unreadable) goes aside to a new name beside it, which backup receives,
    // and an empty profile takes its place. TRUE also when there is nothing
    // to do (any more: another instance may have done it), with backup empty.
    BOOL SetAside(CString& backup);

    static constexpr size_t kMaxSize = size_t(1) << 20;
    static constexpr int kLockTimeoutMs = 5000;

private:
    bool HoldsOwnSections(const AfxProfileText& text) const;

    std::string m_path;
    std::vector<CString> m_ownSections;
};

// The application's profile. The class library's own sections are the
// recent-file list's and "Settings".
AfxProfile AfxGetAppProfile();
