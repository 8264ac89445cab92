#include "app/Unit1.h"

#include "app/BackgroundMusic.h"
#include "app/Guarded.h"
#include "app/MenuTreeModel.h"
#include "app/StartAhead.h"
#include "app/WindowSkin.h"
#include "content/ContentFile.h"
#include "core/SysUtils.h"
#include "controls/BatonG.h"
#include "controls/MenuTree.h"
#include "controls/PointerRouter.h"
#include "forms/FormActivation.h"
#include "content/Ansi.h"
#include "desktop/Application.h"
#include "skin/Graphics.h"
#include "desktop/U_Blend.h"
#include "ui_Unit1.h"

#include <QAccessibleWidget>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <optional>

// The main window: its controls and the handlers of the tree, the pane, the buttons and the
// background. Start-up is in Unit1Load.cpp, the hand-over to the commands and the music in
// Unit1Commands.cpp, fading and activation in Unit1Fade.cpp.

TForm1 *Form1 = nullptr;

namespace {

// The main window is a window to screen readers, as a framed one would be, not a pane.
QAccessibleInterface *accessibleMainWindow(const QString &, QObject *object)
{
    if (auto *form = qobject_cast<TForm1 *>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

TForm1::TForm1(const QString &rootDir, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_ui(std::make_unique<Ui::TForm1>())
{
    static const bool told = (QAccessible::installFactory(accessibleMainWindow), true);
    Q_UNUSED(told);
    m_rootDir = IncludeTrailingPathDelimiter(rootDir);
    Form1 = this;
    m_ahead = std::make_unique<TStartAhead>(m_rootDir);
    buildControls();
    FormCreate();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildControls()
{
    // The controls, their names and their design-time places are in Unit1.ui; what follows
    // are the fonts, colours, the model and the connections to the handlers.
    m_ui->setupUi(this);
    gTlo = m_ui->gTlo;
    Image1 = m_ui->Image1;
    gNazwa = m_ui->gNazwa;
    gMenu = m_ui->gMenu;
    gOpis = m_ui->gOpis;
    Uruchom = m_ui->Uruchom;
    Kopiuj1 = m_ui->Kopiuj1;
    Screenshot1 = m_ui->Screenshot1;

    // The desktop's task bar shows the window's title: the application's.
    setWindowTitle(ProgramTitle());
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    QFont font = this->font();
    SetFontName(font, "Arial");
    SetFontHeight(font, -13);
    setFont(font);
    SetAlphaBlendValue(this, 0);

    gTlo->SetCzy_Click(false);
    gTlo->SetCzy_Over(false);
    gTlo->SetDecoration(true);
    Image1->SetDecoration(true);
    connect(gTlo, &TImage::OnMouseDown, this, &TForm1::gTloMouseDown);
    connect(Image1, &TImage::OnMouseDown, this, &TForm1::gTloMouseDown);
    gTlo->installEventFilter(this);
    Image1->installEventFilter(this);

    QFont nazwaFont = gNazwa->font();
    SetFontName(nazwaFont, "MS Sans Serif");
    SetFontHeight(nazwaFont, -19);
    gNazwa->setFont(nazwaFont);
    QPalette nazwaPal = gNazwa->palette();
    nazwaPal.setColor(QPalette::WindowText, Qt::white);
    gNazwa->setPalette(nazwaPal);
    // The title's design-time place keeps its corner; its size follows the text and font.
    gNazwa->adjustSize();

    m_model = new TMenuTreeModel(this);
    gMenu->setModel(m_model);
    connect(gMenu->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TForm1::gMenuChange);
    connect(gMenu, &TMenuTree::OnMouseDown, this, [this](Qt::MouseButton button, QPoint pos) { gMenuMouseDown(button, pos); });
    connect(gMenu, &TMenuTree::OnPopupKey, this, [this](QPoint pos, QPoint popupAt) { gMenuMouseDown(Qt::RightButton, pos, popupAt); });
    connect(gMenu, &TMenuTree::OnDblClick, this, &TForm1::gMenuDblClick);
    connect(gMenu, &TMenuTree::OnRunKey, this, &TForm1::UruchomClick);

    gOpis->viewport()->setCursor(Qt::ArrowCursor);
    gOpis->setPlainText(ProgramTitle());

    // Right and middle releases, and the pictures while those buttons are held, reach the
    // picture control under the pointer.
    new TPointerRouter(this);

    PopMenu = new QMenu(this);
    PopMenu->setObjectName(QStringLiteral("PopMenu"));
    PopMenu->addActions({Uruchom, Kopiuj1, Screenshot1});
    connect(Uruchom, &QAction::triggered, this, &TForm1::UruchomClick);
    connect(Kopiuj1, &QAction::triggered, this, &TForm1::Kopiuj1Click);
    connect(Screenshot1, &QAction::triggered, this, &TForm1::Screenshot1Click);

    m_music = new TBackgroundMusic(this);
    m_skin = new TWindowSkin({this, gTlo, gNazwa, gMenu, gOpis});
    connect(m_skin, &TWindowSkin::ButtonMade, this, [this](TBatonG *button) {
        connect(button, &TImage::OnMouseUp, this, &TForm1::BatonMouseUp);
    });
    m_commands = std::make_unique<TCommands>(m_rootDir, m_skin->ButtonRecs(), *this, *m_music);
    SetCommandWindows(nullptr);

    new TFormActivation(this, [this] { FormActivate(); }, TFormActivation::TRule::ProgramFocus);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    gTlo->setGeometry(rect());
    Image1->setGeometry(rect());
}

void TForm1::BatonMouseUp(QObject *sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    Guarded([&] {
        auto *button = qobject_cast<TBatonG *>(sender);
        if (!button)
            return;
        const int index = button->Tag() - kFirstButtonTag;
        const TEBatonArray &recs = m_skin->ButtonRecs();
        if (index < 0 || size_t(index) >= recs.size())
            return;
        Funkcja(recs[size_t(index)].Action, index);
    });
}

void TForm1::UruchomClick()
{
    Guarded([this] { Funkcja(cmdRun, 0); });
}

void TForm1::Kopiuj1Click()
{
    Guarded([this] { Funkcja(cmdCopy, 0); });
}

void TForm1::Screenshot1Click()
{
    Guarded([this] { Funkcja(cmdScreenshot, 0); });
}

// ---- The tree and the pane -------------------------------------------------------------

void TForm1::Konwersja(const QByteArray &description, QPlainTextEdit *memo)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype p = description.indexOf(kLineEnd); p >= 0; p = description.indexOf(kLineEnd, start)) {
        lines.append(FromAnsi(description.mid(start, p - start)));
        start = p + 1;
    }
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TForm1::OpisLines() const
{
    const QString text = gOpis->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TForm1::showDescription(int i)
{
    if (i < 0 || size_t(i) >= m_menuRecs.size())
        return;
    Konwersja(m_menuRecs[size_t(i)].Description, gOpis);
    gOpis->moveCursor(QTextCursor::Start);
    gOpis->ensureCursorVisible();
    gOpis->verticalScrollBar()->setValue(0);
}

QModelIndex TForm1::NodeIndex(int absoluteIndex) const
{
    return m_model->IndexOf(m_nodes.Item(absoluteIndex));
}

int TForm1::SelectedIndex() const
{
    const QModelIndexList rows = gMenu->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        return -1;
    return m_model->NodeOf(rows.first())->AbsoluteIndex();
}

void TForm1::gMenuChange()
{
    Guarded([this] {
        const int i = SelectedIndex();
        if (i >= 0)
            showDescription(i);
    });
}

void TForm1::gMenuMouseDown(Qt::MouseButton button, QPoint pos, std::optional<QPoint> popupAt)
{
    Guarded([&] {
        const TTreeNode *node = m_model->NodeOf(gMenu->indexAt(pos));
        if (!node)
            return;
        const int i = node->AbsoluteIndex();
        showDescription(i);
        if (button != Qt::RightButton)
            return;
        const QModelIndex index = m_model->IndexOf(node);
        gMenu->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        const TMenuRec &rec = m_menuRecs[size_t(i)];
        Uruchom->setEnabled(rec.Target != kBrak);
        Kopiuj1->setEnabled(rec.Target != kBrak);
        Screenshot1->setEnabled(rec.Screenshot != kBrak);
        PopMenu->popup(popupAt.value_or(QCursor::pos()));
    });
}

void TForm1::gMenuDblClick(QPoint pos)
{
    Guarded([&] {
        if (gMenu->OnItem(pos))
            Funkcja(cmdRun, 0);
    });
}

void TForm1::gTloMouseDown(QObject *, Qt::MouseButton button, Qt::KeyboardModifiers, int, int)
{
    if (button != Qt::LeftButton)
        return;
    // The window manager moves the window where there is one; otherwise it follows the
    // pointer by hand until the button is released.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    m_dragOffset = QCursor::pos() - pos();
}

void TForm1::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    firstPaint();
}

// The first paint of the window or of its background; once it has reached the screen, what
// waited for the first frame begins.
void TForm1::firstPaint()
{
    if (m_painted)
        return;
    m_painted = true;
    QTimer::singleShot(0, this, [this] {
        emit FirstFrameShown();
        m_music->FirstFrame();
    });
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == gTlo)
        firstPaint();
    if (m_dragging && (watched == Image1 || watched == gTlo)) {
        if (event->type() == QEvent::MouseMove) {
            move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease)
            m_dragging = false;
    }
    return QWidget::eventFilter(watched, event);
}
