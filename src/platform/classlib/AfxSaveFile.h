// A file replaced in one step: the new content goes to a temporary file
// beside the target, which takes the target's place only on Commit. A link
// is written through to the file it names; an existing file keeps its mode.
// Paths are the system's bytes (AfxPath.h).
#pragma once

#include <cstddef>
#include <string>

class AfxSaveFile {
public:
    AfxSaveFile() = default;
    ~AfxSaveFile(); // a file not committed is abandoned, the target untouched
    AfxSaveFile(const AfxSaveFile&) = delete;
    AfxSaveFile& operator=(const AfxSaveFile&) = delete;

    // False with errno set when the temporary file cannot be made.
    bool Open(const std::string& path);
    // False with errno set (ENOSPC, EIO…) when not all was written.
    bool Write(const void* data, size_t size);
    // Puts the content in place; false with errno set when it could not.
    bool Commit();
    void Cancel();
    bool IsOpen() const { return m_fd >= 0; }
    // The file that Commit replaces (the link's target for a link).
    const std::string& Target() const { return m_target; }

    // Where writing `path` lands: the file a link names, else path itself.
    static std::string TargetOf(const std::string& path);

private:
    int m_fd = -1;
    std::string m_temp;
    std::string m_target;
    bool m_keepMode = false;
    unsigned m_mode = 0;
};
