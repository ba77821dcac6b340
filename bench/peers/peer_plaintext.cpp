// A plain Qt text editor with a blinking cursor in a window of Slantpad's
// size and in the face Slantpad's editor font is substituted by.
// Options for the window figures:
//   --fill    lines of text about as tall as Slantpad's 1000-pixel canvas, so
//             that both have about the same to scroll;
//   --steady  a cursor that does not blink, so that the program goes quiet.
// Ctrl+P opens a print preview of the text, the work Slantpad's File > Print
// preview does for its canvas.
#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.contains(QStringLiteral("--steady")))
        QApplication::setCursorFlashTime(0);
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("peer_plaintext"));
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(16);
    edit.setFont(font);
    if (args.contains(QStringLiteral("--fill"))) {
        const int lines = (1000 + QFontMetrics(font).lineSpacing() - 1) / QFontMetrics(font).lineSpacing();
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("line %1 lorem ipsum dolor sit amet consectetur adipiscing elit").arg(i, 2, 10,
                                                                                                        QChar('0'));
        edit.setPlainText(text.join(QChar('\n')));
    }
    auto* preview = new QAction(&edit);
    preview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    QObject::connect(preview, &QAction::triggered, &edit, [&edit] {
        QPrinter printer;
        QPrintPreviewDialog dialog(&printer, &edit);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &edit,
                         [&edit](QPrinter* target) { edit.print(target); });
        dialog.exec();
    });
    edit.addAction(preview);
    edit.resize(800, 600);
    edit.show();
    return app.exec();
}
