// A plain Qt main window with Slantpad's menu bar, its eight toolbar buttons
// and a status bar around an empty central widget: what the frame alone
// costs when Qt builds it directly. The central widget is silver, so a probe
// sees its first frame exactly as it sees Slantpad's canvas.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>

namespace {

struct Item {
    const char* text; // nullptr: separator
    bool enabled;
};

struct Popup {
    const char* title;
    // The list only refers to an array, which here lasts as long as the static kMenu. Assigning a
    // braced list to this member later would leave it dangling.
    std::initializer_list<Item> items;
};

// Qt shows the part after a tab in the menu's shortcut column. No action is connected to a slot,
// so choosing one does nothing.
const Popup kMenu[] = {
    {"文件(&F)",
     {{"新建\tCtrl+N(&N)", true},
      {"打开...\tCtrl+O(&O)", true},
      {"保存\tCtrl+S(&S)", true},
      {"另存为(&A)...", true},
      {nullptr, false},
      {"打印...\tCtrl+P(&P)", true},
      {"打印预览(&V)", true},
      {"打印设置(&R)...", true},
      {nullptr, false},
      {"最近的文件", false},
      {nullptr, false},
      {"退出(&X)", true}}},
    {"编辑(&E)",
     {{"撤消\tCtrl+Z(&U)", false},
      {nullptr, false},
      {"剪切\tCtrl+X(&T)", false},
      {"复制\tCtrl+C(&C)", false},
      {"粘贴\tCtrl+V(&P)", false}}},
    {"视图(&V)", {{"工具栏(&T)", true}, {"状态栏(&S)", true}}},
    {"帮助(&H)", {{"关于 Slantpad(&A)...", true}}},
    {"设置(&S)", {{"角度(&A)", true}, {"字体(&F)", true}}},
};

struct Button {
    const char* tip; // nullptr: separator
    bool enabled;
};

// Order matters: each button takes the next image of the strip, and separators take none. The
// fifth entry is thus the fourth button and gets image 3, cut at x = 16 * 3 = 48.
const Button kButtons[] = {
    {"新建", true},  {"打开", true},  {"保存", true},  {nullptr, false}, {"剪切", false},
    {"复制", false}, {"粘贴", false}, {nullptr, false}, {"打印", true},  {"关于", true},
};

} // namespace

int main(int argc, char** argv)
{
    // Declared before the window so that it is destroyed after it: widgets need a live
    // QApplication.
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("peer_mainwindow"));
    QIcon icon;
    // One icon holds all four sizes, so Qt can pick the nearest for each use.
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/slantpad/slantpad-%1.png").arg(size));
    window.setWindowIcon(icon);

    for (const Popup& popup : kMenu) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(popup.title));
        for (const Item& item : popup.items) {
            if (!item.text) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            action->setEnabled(item.enabled);
        }
    }

    // The parent window owns the toolbar, so nothing here deletes it.
    auto* toolbar = new QToolBar(QStringLiteral("工具栏"), &window);
    toolbar->setIconSize(QSize(16, 15));
    const QImage strip(QStringLiteral(":/slantpad/toolbar128.png"));
    int image = 0;
    for (const Button& button : kButtons) {
        if (!button.tip) {
            toolbar->addSeparator();
            continue;
        }
        QAction* action = toolbar->addAction(QIcon(QPixmap::fromImage(strip.copy(16 * image++, 0, 16, 15))),
                                             QString::fromUtf8(button.tip));
        action->setEnabled(button.enabled);
    }
    window.addToolBar(Qt::TopToolBarArea, toolbar);

    QStatusBar* status = window.statusBar();
    status->showMessage(QStringLiteral("就绪"));
    // Three empty panes at the right end, as many as the key indicators in CMainFrame's status
    // bar.
    for (int i = 0; i < 3; ++i)
        status->addPermanentWidget(new QLabel(QString()));

    auto* central = new QWidget(&window);
    // A plain child widget does not fill its own background by default; without this the silver
    // set in the palette below would not be painted.
    central->setAutoFillBackground(true);
    QPalette palette = central->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    central->setPalette(palette);
    window.setCentralWidget(central);

    window.resize(800, 600);
    window.show();
    return app.exec();
}
