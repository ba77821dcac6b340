#include "UserInputMethodWatch.h"

#include <QCoreApplication>
#include <QStringList>

#ifdef SLANTPAD_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#endif

#include <link.h>

#include <cstring>

namespace UserInputMethodWatch {

namespace {

#ifdef SLANTPAD_HAVE_QTDBUS
const QString kWatcherName = QStringLiteral("slantpad-input-method-watch");
#endif

// Qt loads its input context plugin with the platform integration, so the
// loaded libraries tell which one it is without asking Qt's private API.
int findPlugin(dl_phdr_info* info, size_t, void* data)
{
    auto* kind = static_cast<Kind*>(data);
    const char* name = info->dlpi_name;
    if (!name)
        return 0;
    if (std::strstr(name, "libibusplatforminputcontextplugin"))
        *kind = Kind::IBus;
    else if (std::strstr(name, "fcitx") && std::strstr(name, "platforminputcontextplugin"))
        *kind = Kind::Fcitx;
    return *kind == Kind::Other ? 0 : 1;
}

} // namespace

Kind inputContext()
{
    static const Kind kind = [] {
        Kind k = Kind::Other;
        dl_iterate_phdr(findPlugin, &k);
        return k;
    }();
    return kind;
}

void watch(std::function<void()> gone)
{
#ifdef SLANTPAD_HAVE_QTDBUS
    // One watcher per application, a child of it, found again by its name.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<QDBusServiceWatcher*>(kWatcherName, Qt::FindDirectChildrenOnly))
        return;
    QStringList names;
    switch (inputContext()) {
    case Kind::IBus: names << QStringLiteral("org.freedesktop.IBus"); break;
    // The portal name is the one a sandboxed client talks to.
    case Kind::Fcitx: names << QStringLiteral("org.fcitx.Fcitx5") << QStringLiteral("org.freedesktop.portal.Fcitx"); break;
    case Kind::Other: return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto* watcher = new QDBusServiceWatcher(app);
    watcher->setObjectName(kWatcherName);
    watcher->setConnection(bus);
    watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    watcher->setWatchedServices(names);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, watcher,
                     [gone = std::move(gone)](const QString&) { gone(); });
#else
    (void)gone;
#endif
}

} // namespace UserInputMethodWatch
