#include "UserPresent.h"

#include "UserPresentQt.h"
#include "UserPresentX11.h"
#include "UserThreadState.h"
#include "UserX11Targets.h"

#include <QGuiApplication>
#include <QPointer>

#include <memory>

namespace {

// Owns the sink as a child of the application: what a backend holds lives on
// the application's display connection and must not outlive it.
class SinkHolder final : public QObject {
public:
    explicit SinkHolder(QObject* app)
        : QObject(app)
    {
        if (UserX11Targets::available())
            sink = std::make_unique<UserPresentX11>();
        else
            sink = std::make_unique<UserPresentQt>();
    }
    std::unique_ptr<UserPresentSink> sink;
};

} // namespace

namespace UserPresent {

UserPresentSink& sink()
{
    // The thread's record finds the holder the application owns.
    if (!qGuiApp) {
        // No window can exist, so nothing is kept; the plain sink keeps nothing.
        static UserPresentQt none;
        return none;
    }
    QPointer<QObject>& installed = UserThread().presentSink;
    if (!installed)
        installed = new SinkHolder(qGuiApp);
    return *static_cast<SinkHolder*>(installed.data())->sink;
}

void flush()
{
    sink().flush();
}

PaintScope::PaintScope()
    : m_sink(sink())
{
    m_sink.beginPaint();
}

PaintScope::~PaintScope()
{
    m_sink.endPaint();
}

} // namespace UserPresent
