// A plain Qt text editor with a blinking cursor in a window of Slantpad's
// size and in the face Slantpad's editor font is substituted by.
#include <QApplication>
#include <QFont>
#include <QPlainTextEdit>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("peer_plaintext"));
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(16);
    edit.setFont(font);
    edit.resize(800, 600);
    edit.show();
    return app.exec();
}
