#include "CDialog.h"

#include "AfxDialogWidget.h"
#include "AfxResource.h"
#include "AfxResourceImages.h"
#include "CStringQt.h"
#include "CWinApp.h"
#include "UserBridge.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QPointer>
#include <QPushButton>

#include <vector>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
    ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

Q_LOGGING_CATEGORY(lcDialog, "slantpad.dialog")

namespace {

// The low bits of a style hold one type number, not separate flags, so they are masked out and
// compared as a whole.
constexpr DWORD kStaticTypeMask = 0x1F;
constexpr DWORD SS_CENTER_ = 0x0001;
constexpr DWORD SS_RIGHT_ = 0x0002;
constexpr DWORD kButtonTypeMask = 0x0F;
constexpr DWORD ES_MULTILINE_ = 0x0004;
constexpr DWORD ES_PASSWORD_ = 0x0020;
constexpr DWORD ES_READONLY_ = 0x0800;
constexpr int kIconSize = 32; // a static icon takes the icon's own size

bool SameClass(LPCWSTR a, const char16_t* b)
{
    if (!a)
        return false;
    return QString::fromUtf16(a).compare(QString::fromUtf16(b), Qt::CaseInsensitive) == 0;
}

// The window classes of the controls: their messages get the default processing.
void RegisterControlClass(LPCWSTR name)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.lpszClassName = name;
    ::RegisterClassW(&wc); // fails harmlessly when the name is known
}

// Starts from the system font, so a template without a font, or with a point size of 0, still gets
// a usable face or size.
QFont DialogFont(const AFX_DLGTEMPLATE& tpl)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!(tpl.dwStyle & DS_SETFONT) || !tpl.lpszFontName)
        return font;
    const QString face = QString::fromUtf16(tpl.lpszFontName);
    // The dialog face of the original platform is the desktop's sans-serif one.
    if (face.compare(QLatin1String("MS Shell Dlg"), Qt::CaseInsensitive) != 0 &&
        face.compare(QLatin1String("MS Shell Dlg 2"), Qt::CaseInsensitive) != 0) {
        font.setFamily(face);
        font.setStyleHint(QFont::SansSerif);
    }
    if (tpl.wPointSize > 0)
        font.setPointSize(tpl.wPointSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

// The dialog base units: the font's average character width (from the
// letters, rounded as the platform does) and its height.
SIZE BaseUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    const int alphabet = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The string has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds it. A width of 340 gives 340 / 26 = 13, then (13 + 1) / 2 = 7.
    return SIZE{(alphabet / 26 + 1) / 2, fm.height()};
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
// The edges are scaled, not the sizes, so controls that touch in the template also touch in
// pixels. With a base width of 7, x = 3 and cx = 3 give left 5 and right 11, a width of 6, where
// scaling cx alone would give 5.
QRect MapRect(const SIZE& units, int x, int y, int cx, int cy)
{
    const int left = MulDiv(x, units.cx, 4);
    const int top = MulDiv(y, units.cy, 8);
    const int right = MulDiv(x + cx, units.cx, 4);
    const int bottom = MulDiv(y + cy, units.cy, 8);
    return QRect(left, top, right - left, bottom - top);
}

// "&" before a mnemonic, "&&" for an ampersand: without a buddy to focus,
// QLabel shows the text literally, so the mnemonic is drawn underlined here.
QString MnemonicToRichText(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // An ampersand at the very end has nothing to mark and falls through to be shown as
        // itself. "&Save && Exit" comes out with an underlined S and one ampersand.
        if (c == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            if (text[i] == QLatin1Char('&'))
                out += QStringLiteral("&amp;");
            else
                out += QStringLiteral("<u>") + QString(text[i]).toHtmlEscaped() + QStringLiteral("</u>");
            continue;
        }
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("<br>");
        else
            out += QString(c).toHtmlEscaped();
    }
    return out;
}

// "#128" gives 128; a null text, one without "#" or one that is not a number after it gives -1.
int IconId(LPCWSTR text)
{
    if (!text || text[0] != u'#')
        return -1;
    bool ok = false;
    const int id = QString::fromUtf16(text + 1).toInt(&ok);
    return ok ? id : -1;
}

// The item pointer refers into the template's own list, so it holds only while the template lives.
struct MadeControl {
    QWidget* widget;
    HWND hwnd;
    const AFX_DLGITEM* item;
};

} // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog()
{
    // Does nothing after a completed DoModal, which has already cleared the window and the widget.
    DestroyDialogWidget();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL)
{
    return TRUE;
}

void CDialog::EndDialog(int nResult)
{
    // Both members are set even without a widget, and before the loop runs: an OnInitDialog that
    // calls EndDialog(5) makes DoModal skip the loop and return 5.
    m_nModalResult = nResult;
    m_bEnded = true;
    // Hiding ends the dialog's loop. QDialog::done would close the window,
    // which the window layer takes for the close box and answers with
    // WM_CLOSE, that is another cancel.
    if (m_pWidget) {
        m_pWidget->setResult(nResult);
        m_pWidget->hide();
    }
}

void CDialog::MapDialogRect(LPRECT rect) const
{
    // QRect::right() is left + width - 1, while a RECT's right edge is exclusive, so the edges are
    // rebuilt from the sizes: left 10 and width 20 give right 30, not 29.
    const QRect r = MapRect(m_sizeBaseUnits, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CDialog::OnClose()
{
    // A dialog is not destroyed by its close box: it is cancelled.
    if (m_bEnded)
        return;
    // Sent as a command so that the close box takes the same way through the message map as a
    // cancel button, including a derived class's handler. It works without such a button too;
    // lParam is then null.
    SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), BN_CLICKED), LPARAM(::GetDlgItem(m_hWnd, IDCANCEL)));
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}

namespace {

// One maker per control class of a template: the control's widget on the
// dialog, or null for a style it does not support.
QWidget* MakeStatic(AfxDialogWidget* dialog, const AFX_DLGITEM& item, const QRect& geometry)
{
    auto* label = new QLabel(dialog);
    const DWORD type = item.dwStyle & kStaticTypeMask;
    if (type == SS_ICON) {
        const QIcon icon = AfxLoadIcon(UINT(IconId(item.lpszText)));
        if (!icon.isNull())
            label->setPixmap(icon.pixmap(kIconSize, kIconSize));
        // Only the position comes from the template here; its width and height are ignored.
        label->setGeometry(geometry.left(), geometry.top(), kIconSize, kIconSize);
    } else if (type == SS_LEFT || type == SS_CENTER_ || type == SS_RIGHT_) {
        const QString text = item.lpszText ? QString::fromUtf16(item.lpszText) : QString();
        if ((item.dwStyle & SS_NOPREFIX) || !text.contains(QLatin1Char('&'))) {
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
        } else {
            // The rich text format also serves as a mark: LinkMnemonics looks for it to find the
            // labels that have a mnemonic.
            label->setTextFormat(Qt::RichText);
            label->setText(MnemonicToRichText(text));
        }
        label->setWordWrap(true);
        const Qt::Alignment horizontal = type == SS_CENTER_ ? Qt::AlignHCenter
                                         : type == SS_RIGHT_ ? Qt::AlignRight
                                                             : Qt::AlignLeft;
        label->setAlignment(horizontal | Qt::AlignTop);
        label->setGeometry(geometry);
    } else {
        // The label is already a child of the dialog, so it would stay there unplaced if it were
        // not deleted.
        delete label;
        return nullptr;
    }
    // This policy keeps labels out of the tab order and stops LinkMnemonics from choosing one as a
    // buddy.
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

// A control without a tab stop still takes the focus by a click, so it can also be a label's
// buddy.
Qt::FocusPolicy TabFocus(const AFX_DLGITEM& item)
{
    return item.dwStyle & WS_TABSTOP ? Qt::StrongFocus : Qt::ClickFocus;
}

QWidget* MakeButton(AfxDialogWidget* dialog, const AFX_DLGITEM& item, const QRect& geometry)
{
    const DWORD type = item.dwStyle & kButtonTypeMask;
    // Any other button type gives null, which makes CreateFromTemplate fail for the whole dialog.
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)
        return nullptr;
    auto* button = new QPushButton(item.lpszText ? QString::fromUtf16(item.lpszText) : QString(), dialog);
    // Push buttons in a QDialog are auto-default unless told otherwise, and the focused one would
    // then take over Enter from the template's default button.
    button->setAutoDefault(false);
    if (type == BS_DEFPUSHBUTTON) {
        button->setDefault(true);
        dialog->m_nDefaultID = item.nID;
    }
    button->setGeometry(geometry);
    button->setFocusPolicy(TabFocus(item));
    return button;
}

QWidget* MakeEdit(AfxDialogWidget* dialog, const AFX_DLGITEM& item, const QRect& geometry)
{
    if (item.dwStyle & (ES_MULTILINE_ | ES_PASSWORD_))
        return nullptr;
    auto* edit = new QLineEdit(dialog);
    // A line edit always scrolls sideways as the text grows; no
    // validator, so any character may be typed.
    edit->setFrame((item.dwStyle & WS_BORDER) || (item.dwExStyle & WS_EX_CLIENTEDGE));
    edit->setReadOnly(item.dwStyle & ES_READONLY_);
    if (item.lpszText)
        edit->setText(QString::fromUtf16(item.lpszText));
    edit->setGeometry(geometry);
    edit->setFocusPolicy(TabFocus(item));
    return edit;
}

// One row per supported control class: templateClass is matched against the template, windowClass
// is registered and given to the control's window. A new kind of control needs a maker and a row
// here.
struct ControlMaker {
    LPCWSTR templateClass;
    LPCWSTR windowClass;
    QWidget* (*make)(AfxDialogWidget*, const AFX_DLGITEM&, const QRect&);
};
constexpr ControlMaker kControlMakers[] = {
    {u"BUTTON", u"Button", MakeButton},
    {u"EDIT", u"Edit", MakeEdit},
    {u"STATIC", u"Static", MakeStatic},
};

const ControlMaker* MakerFor(LPCWSTR templateClass)
{
    for (const ControlMaker& m : kControlMakers) {
        if (SameClass(templateClass, m.templateClass))
            return &m;
    }
    return nullptr;
}

// The owner: the parent's top-level window, else the main window's.
HWND DialogOwner(CWnd* parent)
{
    // A parent without a window counts as no parent. With no main window either, the result is
    // null and the dialog has no owner.
    CWnd* ownerWnd = parent;
    if (!ownerWnd || !ownerWnd->GetSafeHwnd())
        ownerWnd = AfxGetMainWnd();
    if (ownerWnd && ownerWnd->GetSafeHwnd())
        ownerWnd = ownerWnd->GetTopLevelParent();
    return ownerWnd ? ownerWnd->GetSafeHwnd() : nullptr;
}

void ApplyFrameStyle(AfxDialogWidget* dialog, const AFX_DLGTEMPLATE& tpl)
{
    // CustomizeWindowHint turns off Qt's default title bar hints, so the frame shows just what the
    // template's style asks for.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the whole value is compared;
    // a style with WS_BORDER alone has no caption.
    if ((tpl.dwStyle & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    else if (!(tpl.dwStyle & (WS_BORDER | WS_DLGFRAME | DS_MODALFRAME)))
        flags |= Qt::FramelessWindowHint;
    if (tpl.dwStyle & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (!(tpl.dwStyle & WS_THICKFRAME))
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    dialog->setWindowFlags(flags);
    if (tpl.lpszCaption)
        dialog->setWindowTitle(QString::fromUtf16(tpl.lpszCaption));
}

// A static's mnemonic moves the focus to the next control that takes it,
// as the label's buddy; without one the mnemonic is only drawn.
void LinkMnemonics(const std::vector<MadeControl>& made)
{
    for (size_t i = 0; i < made.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(made[i].widget);
        if (!label || label->textFormat() != Qt::RichText)
            continue;
        for (size_t j = i + 1; j < made.size(); ++j) {
            if (made[j].widget->focusPolicy() != Qt::NoFocus) {
                // QLabel handles a mnemonic itself once it has a buddy and plain text, so the
                // original text with its ampersand goes back in. "&Name:" before an edit then lets
                // Alt+N focus the edit.
                label->setTextFormat(Qt::PlainText);
                label->setText(QString::fromUtf16(made[i].item->lpszText));
                label->setBuddy(made[j].widget);
                break;
            }
        }
    }
}

// An edit is named for screen readers by the text label before it, as the
// window system names a control by its label; without one, by the dialog's
// caption, which then asks for what is typed into it.
void NameEdits(const AFX_DLGTEMPLATE& tpl, const std::vector<MadeControl>& made)
{
    for (size_t i = 0; i < made.size(); ++i) {
        auto* edit = qobject_cast<QLineEdit*>(made[i].widget);
        if (!edit)
            continue;
        QString name;
        // Walks back from the control just before the edit to the first one. The test comes before
        // the decrement, so the unsigned index does not wrap: i = 2 visits 1 and 0, and i = 0
        // visits nothing.
        for (size_t j = i; j-- > 0 && name.isEmpty();) {
            const auto* label = qobject_cast<QLabel*>(made[j].widget);
            // A label that shows an icon is passed over, since its text is a resource number.
            if (label && label->pixmap().isNull() && made[j].item->lpszText)
                name = QString::fromUtf16(made[j].item->lpszText);
        }
        if (name.isEmpty() && tpl.lpszCaption)
            name = QString::fromUtf16(tpl.lpszCaption);
        // Drops an ampersand that stands before another character, which turns "&Name" into "Name"
        // and "R&&D" into "R&D". A pair at the end of the text is left for the next line to halve.
        name.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
        name.replace(QStringLiteral("&&"), QStringLiteral("&"));
        edit->setAccessibleName(name);
    }
}

// Tab order follows the template; commands come from the buttons.
void ConnectControls(AfxDialogWidget* dialog, HWND hwnd, const std::vector<MadeControl>& made)
{
    QWidget* previous = nullptr;
    for (const MadeControl& c : made) {
        if (c.widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, c.widget);
        previous = c.widget;
    }
    for (const MadeControl& c : made) {
        if (auto* button = qobject_cast<QPushButton*>(c.widget)) {
            const HWND control = c.hwnd;
            const int id = c.item->nID;
            // The handles and the id are captured by value because the list of controls is gone by
            // the time a click comes. The command is posted, not sent, so its handler runs after
            // the button has finished its click and may end the dialog.
            QObject::connect(button, &QPushButton::clicked, dialog, [hwnd, control, id] {
                if (::IsWindow(hwnd))
                    ::PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(control));
            });
        }
    }
}

} // namespace

bool CDialog::CreateFromTemplate(const AFX_DLGTEMPLATE& tpl)
{
    const HWND ownerHwnd = DialogOwner(m_pParentWnd);
    QWidget* owner = nullptr;
    if (ownerHwnd)
        if (QWidget* w = UserWindowWidget(ownerHwnd))
            owner = w->window();

    auto* dialog = new AfxDialogWidget(owner);
    m_pWidget = dialog;
    ApplyFrameStyle(dialog, tpl);

    const QFont font = DialogFont(tpl);
    dialog->setFont(font);
    m_sizeBaseUnits = BaseUnits(font);
    const QRect client = MapRect(m_sizeBaseUnits, 0, 0, tpl.cx, tpl.cy);
    if (tpl.dwStyle & WS_THICKFRAME)
        dialog->resize(client.size());
    else
        dialog->setFixedSize(client.size());

    static const bool registered = [] {
        AfxRegisterClassName(u"AfxDialog");
        for (const ControlMaker& m : kControlMakers)
            RegisterControlClass(m.windowClass);
        return true;
    }();
    (void)registered;

    HWND hwnd = UserCreateWidgetWindow(dialog, u"AfxDialog", ownerHwnd, 0, tpl.dwStyle | WS_POPUP);
    if (!hwnd || !Attach(hwnd))
        return false;
    dialog->m_hWndDialog = hwnd;

    std::vector<MadeControl> made;
    for (const AFX_DLGITEM& item : tpl.items) {
        const ControlMaker* maker = MakerFor(item.lpszClass);
        QWidget* widget = maker ? maker->make(dialog, item, MapRect(m_sizeBaseUnits, item.x, item.y, item.cx, item.cy))
                                : nullptr;
        if (!widget) {
            // A template names only the controls the library makes; any
            // other is a fault of the resources, worth a word.
            qCWarning(lcDialog, "dialog template %d: control %d of class \"%s\" with style 0x%08x cannot be made",
                      int(m_nIDTemplate), int(item.nID),
                      item.lpszClass ? qPrintable(QString::fromUtf16(item.lpszClass)) : "(none)",
                      unsigned(item.dwStyle));
            return false;
        }
        widget->setEnabled(!(item.dwStyle & WS_DISABLED));
        widget->setVisible(item.dwStyle & WS_VISIBLE);
        HWND control = UserCreateWidgetWindow(widget, maker->windowClass, hwnd, item.nID, item.dwStyle);
        if (!control)
            return false;
        made.push_back({widget, control, &item});
        if (!m_hWndFirstTabStop && (item.dwStyle & WS_TABSTOP) && (item.dwStyle & WS_VISIBLE) &&
            !(item.dwStyle & WS_DISABLED))
            m_hWndFirstTabStop = control;
    }
    LinkMnemonics(made);
    NameEdits(tpl, made);
    ConnectControls(dialog, hwnd, made);
    return true;
}

void CDialog::DestroyDialogWidget()
{
    if (m_hWnd) {
        ::DestroyWindow(m_hWnd);
        // Lets go of the handle if destroying the window has not already cleared it, so that a
        // later DoModal is not refused.
        if (m_hWnd)
            Detach();
    }
    delete m_pWidget;
    m_pWidget = nullptr;
    m_hWndFirstTabStop = nullptr;
}

INT_PTR CDialog::DoModal()
{
    const AFX_DLGTEMPLATE* tpl = AfxFindDialogTemplate(m_nIDTemplate);
    // A dialog that is already running has a window or a widget, so a nested call on the same
    // object returns -1 and leaves the running one alone.
    if (!tpl || m_hWnd || m_pWidget)
        return -1;

    m_nModalResult = -1;
    m_bEnded = false;
    m_hWndFirstTabStop = nullptr;
    if (!CreateFromTemplate(*tpl)) {
        DestroyDialogWidget();
        return -1;
    }
    // Handlers run during WM_INITDIALOG and the loop may destroy the window and its widget. The
    // QPointer then turns null, while m_pWidget would keep the old address.
    QPointer<AfxDialogWidget> dialog = m_pWidget;

    // Shown before the initialisation, so that the focus it sets holds; the
    // first paint comes only from the dialog's loop.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    const HWND firstTabStop = m_hWndFirstTabStop;
    const LRESULT setDefaultFocus = SendMessage(WM_INITDIALOG, WPARAM(firstTabStop), 0);
    if (setDefaultFocus && firstTabStop && ::IsWindow(firstTabStop))
        ::SetFocus(firstTabStop);

    // A dialog ended during its initialisation must not get here, because exec would show the
    // hidden widget again and wait.
    if (!m_bEnded && dialog && m_hWnd)
        dialog->exec();

    // A loop that stops without EndDialog, as when the window is destroyed from outside, gives -1.
    const int result = m_bEnded ? m_nModalResult : -1;
    if (!dialog)
        m_pWidget = nullptr; // the window took its widget with it
    DestroyDialogWidget();
    return result;
}
