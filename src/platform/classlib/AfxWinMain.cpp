// Placeholder until the application object exists: an empty main window.
#include "AfxWinMain.h"

#include <QApplication>
#include <QMainWindow>

int AfxWinMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Slantpad"));
    window.show();
    return app.exec();
}
