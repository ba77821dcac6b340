// What a screen reader reads from the frame: the menus and their items, the
// toolbar's buttons and the status bar's text, through Qt's accessibility
// interfaces in this process.
#include "TestPadAppFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>
#include <QMenuBar>

using namespace apptest;

namespace {

// A copy of what one accessible object reported during the walk. It holds values and no interface
// pointers, so it stays readable after the window changes, but shows the old state until the tree
// is collected again.
struct Node {
    QAccessible::Role role;
    QString name;
    QString accelerator;
    bool disabled;
    bool checked;
};

// Depth first, a parent before its children, appending to `out` without clearing it. The depth
// limit ends the walk even if a child led back to its parent; depth 8, the ninth level, is the
// last one recorded.
void collect(QAccessibleInterface* iface, std::vector<Node>& out, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 8)
        return;
    out.push_back(Node{iface->role(), iface->text(QAccessible::Name), iface->text(QAccessible::Accelerator),
                       iface->state().disabled != 0, iface->state().checked != 0});
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), out, depth + 1);
}

class FrameAccessibilityTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        Start();
        // Menus are brought up to date when they open.
        for (QAction* a : mainWindow()->menuBar()->actions())
            emit a->menu()->aboutToShow();
        // Toolbar buttons get their enabled state in idle time. The nodes copy that state, so the
        // idle pass has to come before the walk.
        m_app->OnIdle(0);
        collect(QAccessible::queryAccessibleInterface(mainWindow()), m_nodes);
    }
    // The first match in walk order, or null. The pointer leads into `m_nodes`, so clearing or
    // collecting again makes it invalid. The role matters: "新建" is both a menu item and a toolbar
    // button.
    const Node* find(QAccessible::Role role, const QString& name) const
    {
        for (const Node& n : m_nodes)
            if (n.role == role && n.name == name)
                return &n;
        return nullptr;
    }
    std::vector<Node> m_nodes;
};

TEST_F(FrameAccessibilityTest, MenusAndItemsAreNamed)
{
    // The mnemonic's ampersand is gone from the name: the title "文件(&F)" is read as "文件(F)".
    for (const char* title : {"文件(F)", "编辑(E)", "视图(V)", "测试(T)"})
        EXPECT_NE(find(QAccessible::MenuItem, QString::fromUtf8(title)), nullptr) << title;
    struct Item {
        const char* name;
        bool disabled;
    } items[] = {
        {"另存为(A)...", false},
        {"最近的文件", true},
        {"退出(X)", false},
        {"无人处理", true},
        {"文档命令", false},
    };
    for (const Item& item : items) {
        const Node* n = find(QAccessible::MenuItem, QString::fromUtf8(item.name));
        ASSERT_NE(n, nullptr) << item.name;
        EXPECT_EQ(n->disabled, item.disabled) << item.name;
    }
    // An item with shortcut text after its tab: named by the label alone,
    // with the shortcut as its accelerator; without one, the mnemonic.
    struct Keyed {
        const char* name;
        const char* accelerator;
    } keyed[] = {{"新建", "Ctrl+N"}, {"打开...", "Ctrl+O"}, {"撤消", "Ctrl+Z"}, {"另存为(A)...", "Alt+A"}};
    // For example "新建\tCtrl+N(&N)" gives the name "新建" and the accelerator "Ctrl+N", with the
    // "(&N)" in neither. "另存为(&A)..." has no tab, so its mnemonic gives "Alt+A".
    for (const Keyed& k : keyed) {
        const Node* n = find(QAccessible::MenuItem, QString::fromUtf8(k.name));
        ASSERT_NE(n, nullptr) << k.name;
        EXPECT_EQ(n->accelerator, QString::fromUtf8(k.accelerator)) << k.name;
    }
    for (const Node& n : m_nodes)
        EXPECT_EQ(n.name.indexOf(QLatin1Char('\t')), -1) << n.name.toStdString();
    const Node* toolbarItem = find(QAccessible::MenuItem, QStringLiteral("工具栏(T)"));
    ASSERT_NE(toolbarItem, nullptr);
    EXPECT_TRUE(toolbarItem->checked);
}

TEST_F(FrameAccessibilityTest, ToolbarButtonsAndStatusTextAreNamed)
{
    struct Button {
        const char* name;
        bool disabled;
    } buttons[] = {{"新建", false}, {"打开", false}, {"复制", true}, {"撤消", true}};
    for (const Button& b : buttons) {
        const Node* n = find(QAccessible::Button, QString::fromUtf8(b.name));
        ASSERT_NE(n, nullptr) << b.name;
        EXPECT_EQ(n->disabled, b.disabled) << b.name;
    }
    EXPECT_NE(find(QAccessible::ToolBar, QStringLiteral("切换工具栏")), nullptr);
    EXPECT_NE(find(QAccessible::StaticText, QStringLiteral("就绪")), nullptr);
    // A prompt replaces the idle text for the reader too.
    frame()->SetMessageText(u"创建新文档");
    // `collect` appends, so without the clear the old "就绪" node would still be found and the last
    // check would fail.
    m_nodes.clear();
    collect(QAccessible::queryAccessibleInterface(mainWindow()), m_nodes);
    EXPECT_NE(find(QAccessible::StaticText, QStringLiteral("创建新文档")), nullptr);
    EXPECT_EQ(find(QAccessible::StaticText, QStringLiteral("就绪")), nullptr);
}

TEST_F(FrameAccessibilityTest, MenuItemsKeyBindingIsTheShortcutAndPressRunsIt)
{
    QMenu* file = mainWindow()->menuBar()->actions().front()->menu();
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(file);
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface* item = nullptr;
    for (int i = 0; i < menu->childCount() && !item; ++i)
        if (menu->child(i)->text(QAccessible::Name) == QStringLiteral("新建"))
            item = menu->child(i);
    ASSERT_NE(item, nullptr);
    // The pointers themselves are compared: going down to the item and up again must end at the
    // same interface object.
    EXPECT_EQ(item->parent(), menu);
    QAccessibleActionInterface* actions = item->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              QStringList{QStringLiteral("Ctrl+N")});
    EXPECT_EQ(item->text(QAccessible::Description), QStringLiteral("创建新文档"));
    // Counted before the press, so the check does not depend on how many updates start-up made.
    const int updates = record().initialUpdates;
    actions->doAction(QAccessibleActionInterface::pressAction());
    queuepump::Drain();
    EXPECT_EQ(record().initialUpdates, updates + 1); // File > New ran
}

TEST_F(FrameAccessibilityTest, F10OpensTheFirstMenuOfTheMenuBar)
{
    mainWindow()->show();
    QMenuBar* bar = mainWindow()->menuBar();
    ASSERT_EQ(bar->activeAction(), nullptr);
    HWND view = frame()->GetActivePane()->GetSafeHwnd();
    // Shift+F10 is not the menu key.
    for (bool shift : {true, false}) {
        // Shift is posted as a key message of its own, so that it counts as held when F10 is
        // handled. Its release is drained before the second round, or the plain F10 would still be
        // taken for Shift+F10.
        if (shift)
            ::PostMessageW(view, WM_KEYDOWN, VK_SHIFT, 0);
        ::PostMessageW(view, WM_SYSKEYDOWN, VK_F10, 0);
        queuepump::Drain();
        if (shift) {
            EXPECT_EQ(bar->activeAction(), nullptr);
            ::PostMessageW(view, WM_KEYUP, VK_SHIFT, 0);
            queuepump::Drain();
        }
    }
    EXPECT_EQ(bar->activeAction(), bar->actions().front());
    EXPECT_TRUE(bar->actions().front()->menu()->isVisible());
    bar->actions().front()->menu()->hide();
}

} // namespace
