// What the direct present keeps on Qt's X connection for each platform window
// (or widget of its own) it has drawn to: the native window it checked,
// whether that window takes the surface's pixels as they are, a graphics
// context on it, and for a window that paints on screen the pixmap that
// mirrors it. An entry
// goes with its platform window, and with the native window it was made for:
// once that is destroyed (a new window may come back under the same id) the
// entry is dropped, and a window drawn to under another id is checked anew.
#pragma once

#include "windef.h"

#include <QObject>
#include <QPointer>
#include <QRgb>
#include <QSize>
#include <QWindow>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class QImage;
class QRegion;

class UserX11Targets final : public QObject {
public:
    UserX11Targets() = default;
    ~UserX11Targets() override;
    UserX11Targets(const UserX11Targets&) = delete;
    UserX11Targets& operator=(const UserX11Targets&) = delete;

    // Whether the application talks to an X server.
    static bool available();

    // Copies the given rectangles of `image` (pixels, not overlapping) into
    // `window`, the native window showing `key` (a platform window, or a
    // widget of its own), moved by `offset`. False,
    // having drawn nothing, where the window's pixels are not the image's
    // (another depth or visual) or there is no X display.
    bool put(const void* key, QWindow* window, const QImage& image, const QRegion& pixels, const QPoint& offset);
    // Fills the rectangles with one colour, on the same terms as put().
    bool fill(const void* key, QWindow* window, const QRegion& pixels, QRgb colour);
    // Gives the window a pixmap on the server of at least `pixels` that
    // holds what it shows and is its background: the server itself restores
    // whatever part of the window is exposed, without a word to the program.
    // From then on put() and fill() draw into the pixmap and copy to the
    // window. A pixmap made larger keeps what the old one held; `kept` is set
    // to the part of it (pixels from the corner) that still holds the window's
    // pixels. False where the window does not take the surface's pixels.
    bool mirror(const void* key, QWindow* window, const QSize& pixels, QSize* kept);
    // The window goes back to no mirror: no background, its exposes reported.
    void unmirror(const void* key);
    // Moves the pixels of `to` by `delta` in the window's mirror, and shows
    // them; false where it has none.
    bool scroll(const void* key, const QRect& to, const QPoint& delta);
    // Sends what was put.
    void flush();
    // Frees what is held for the window.
    void forget(const void* key);

    struct Held {
        quintptr window = 0;  // the native window checked
        std::uint32_t gc = 0; // 0 where the window was found not to take the pixels
        std::uint32_t pixmap = 0; // its mirror
    };
    std::optional<Held> held(const void* key) const;
    std::size_t size() const { return m_targets.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Target {
        QPointer<QWindow> host;
        quintptr window = 0;
        std::uint8_t depth = 0;
        std::uint32_t gc = 0;
        std::uint32_t pixmap = 0; // the mirror, 0 for none
        QSize pixmapSize;
        std::uint32_t eventMask = 0; // what Qt asked the server to report
    };
    // The entry for `key` valid for `window`, made (a round trip) when there is none.
    Target& targetOf(const void* key, QWindow* window);
    void release(const Target& t);

    std::unordered_map<const void*, Target> m_targets;
    std::vector<std::uint32_t> m_rows;
};
