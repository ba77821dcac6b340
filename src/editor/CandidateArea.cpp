#include "CandidateArea.h"

#include <algorithm>

RECT CandidateExcludeArea(const POINT (&line)[4], POINT farEnd)
{
    // The y range of the box where x >= farEnd.x: its corners there and the
    // points where its edges cross that vertical.
    const double cut = farEnd.x;
    bool any = false;
    double top = 0, bottom = 0;
    auto take = [&](double y) {
        top = any ? std::min(top, y) : y;
        bottom = any ? std::max(bottom, y) : y;
        any = true;
    };
    for (int i = 0; i < 4; ++i) {
        const POINT a = line[i];
        const POINT b = line[(i + 1) % 4];
        if (a.x >= cut)
            take(a.y);
        if ((a.x < cut) != (b.x < cut))
            take(a.y + (b.y - a.y) * (cut - a.x) / double(b.x - a.x));
    }
    RECT r{farEnd.x, farEnd.y, farEnd.x + 1, farEnd.y + 1};
    if (any) {
        r.top = std::min<LONG>(r.top, LONG(top) - 1);
        r.bottom = std::max<LONG>(r.bottom, LONG(bottom) + 2);
    }
    return r;
}
