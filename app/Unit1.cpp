#include "app/Unit1.h"

#include "app/MenuTreeModel.h"
#include "content/ContentFile.h"
#include "core/SysUtils.h"
#include "controls/BatonG.h"
#include "controls/MenuTree.h"
#include "controls/PointerRouter.h"
#include "platform/Ansi.h"
#include "platform/Application.h"
#include "platform/Desktop.h"
#include "platform/Graphics.h"
#include "platform/MediaPlayer.h"
#include "platform/Paths.h"
#include "platform/Picture.h"
#include "platform/WindowShape.h"
#include "skin/BitToFrm.h"
#include "skin/RoundRect.h"
#include "skin/U_Blend.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <optional>

TForm1 *Form1 = nullptr;

namespace {

const QString kTitle = ProgramTitle();
constexpr int kDesignWidth = 353;
constexpr int kDesignHeight = 168;
// Larger windows than this are not something a screen can show (nor a picture the program
// accepts); sizes are kept inside it, and places within that distance of the window, so that
// no edge runs past the range of a coordinate.
constexpr int kMaxWindowSide = 8192;

int clampSide(int32_t v)
{
    return std::clamp<int32_t>(v, 0, kMaxWindowSide);
}

int clampPlace(int32_t v)
{
    return std::clamp<int32_t>(v, -kMaxWindowSide, kMaxWindowSide);
}

// The skin's style bits are the font's.
static_assert(fsBold == 1 && fsItalic == 2 && fsUnderline == 4 && fsStrikeOut == 8);

// Applies the font line of the skin to the three text controls as it is read.
class TFontSink final : public TSkinFontSink
{
public:
    explicit TFontSink(TForm1 &form)
        : m_form(form)
    {
    }

    void SetFontName(TSkinControl c, const QByteArray &name) override
    {
        QFont f = control(c)->font();
        ::SetFontName(f, name);
        setFont(c, f);
    }
    void SetFontSize(TSkinControl c, int32_t points) override
    {
        QFont f = control(c)->font();
        ::SetFontSize(f, points);
        setFont(c, f);
    }
    void SetFontColor(TSkinControl c, int32_t color) override
    {
        QWidget *w = control(c);
        QPalette p = w->palette();
        const QColor q = ColorFromTColor(color);
        p.setColor(QPalette::WindowText, q);
        p.setColor(QPalette::Text, q);
        w->setPalette(p);
    }
    void SetFontStyleCode(TSkinControl c, int32_t code) override
    {
        QFont f = control(c)->font();
        SetFontStyleBits(f, ApplyStyleCode(FontStyleBits(f), code));
        setFont(c, f);
    }
    void SetColor(TSkinControl c, int32_t color) override
    {
        QWidget *w = control(c);
        QPalette p = w->palette();
        p.setColor(QPalette::Base, ColorFromTColor(color));
        w->setPalette(p);
    }

private:
    // The title fits its text to a new font, as it does to a new text.
    void setFont(TSkinControl c, const QFont &font)
    {
        control(c)->setFont(font);
        if (c == TSkinControl::Nazwa)
            m_form.gNazwa->adjustSize();
    }

    QWidget *control(TSkinControl c) const
    {
        switch (c) {
        case TSkinControl::Nazwa: return m_form.gNazwa;
        case TSkinControl::Menu: return m_form.gMenu;
        case TSkinControl::Opis: return m_form.gOpis;
        }
        return m_form.gOpis;
    }

    TForm1 &m_form;
};

// The windows the program itself opens for the commands.
class TOwnWindows final : public TCommandWindows
{
public:
    explicit TOwnWindows(TForm1 &form)
        : m_form(form)
    {
    }
    void Copy(const QString &folder) override { m_form.Kopiuj(folder); }
    void Screenshot(const QString &path) override { ShowScreenshot(path); }
    void About() override { ShowAbout(); }

private:
    TForm1 &m_form;
};

// A content line for a one-line message: control bytes as \xNN, a long line cut.
QString shownOnOneLine(const QByteArray &line)
{
    constexpr qsizetype kMax = 60;
    QString shown;
    for (const QChar c : FromAnsi(line.left(kMax)))
        shown += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return line.size() > kMax ? shown + QStringLiteral("…") : shown;
}

} // namespace

QString CommandName(uint8_t code)
{
    switch (code) {
    case cmdRun: return QStringLiteral("Uruchom");
    case cmdScreenshot: return QStringLiteral("Screenshot");
    case cmdCopy: return QStringLiteral("Kopiuj na dysk");
    case cmdOpenRoot: return QStringLiteral("Otwórz płytę");
    case cmdLink: return QStringLiteral("Otwórz stronę");
    case cmdClose: return QStringLiteral("Zamknij");
    case cmdAbout: return QStringLiteral("O programie");
    case cmdMinimize: return QStringLiteral("Minimalizuj");
    case cmdMusic: return QStringLiteral("Muzyka");
    default: return QStringLiteral("Przycisk");
    }
}

TForm1::TForm1(const QString &rootDir, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    RootDir = IncludeTrailingPathDelimiter(rootDir);
    Form1 = this;
    m_ownWindows = std::make_unique<TOwnWindows>(*this);
    m_windows = m_ownWindows.get();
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
    setObjectName(QStringLiteral("Form1"));
    // The desktop's task bar shows the window's title: the application's.
    setWindowTitle(ProgramTitle());
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont font = this->font();
    SetFontName(font, "Arial");
    SetFontHeight(font, -13);
    setFont(font);
    resize(kDesignWidth, kDesignHeight);
    SetAlphaBlendValue(this, 0);

    gTlo = new TBatonG(this);
    gTlo->setObjectName(QStringLiteral("gTlo"));
    gTlo->SetCzy_Click(false);
    gTlo->SetCzy_Over(false);
    gTlo->setFocusPolicy(Qt::NoFocus);
    gTlo->setAccessibleName(QStringLiteral("Tło"));
    connect(gTlo, &TImage::OnMouseDown, this, &TForm1::gTloMouseDown);

    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Tło"));
    connect(Image1, &TImage::OnMouseDown, this, &TForm1::gTloMouseDown);
    gTlo->installEventFilter(this);
    Image1->installEventFilter(this);

    gNazwa = new QLabel(QStringLiteral("Nazwa CD"), this);
    gNazwa->setObjectName(QStringLiteral("gNazwa"));
    QFont nazwaFont = gNazwa->font();
    SetFontName(nazwaFont, "MS Sans Serif");
    SetFontHeight(nazwaFont, -19);
    gNazwa->setFont(nazwaFont);
    QPalette nazwaPal = gNazwa->palette();
    nazwaPal.setColor(QPalette::WindowText, Qt::white);
    gNazwa->setPalette(nazwaPal);
    gNazwa->setProperty("Tag", 1);
    gNazwa->setTextFormat(Qt::PlainText); // the disc's title is text, never markup
    gNazwa->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    gMenu = new TMenuTree(this);
    gMenu->setObjectName(QStringLiteral("gMenu"));
    gMenu->setProperty("Tag", 2);
    gMenu->setFrameShape(QFrame::NoFrame);
    gMenu->setHeaderHidden(true);
    gMenu->setIndentation(19);
    gMenu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gMenu->setSelectionMode(QAbstractItemView::SingleSelection);
    gMenu->setUniformRowHeights(true);
    gMenu->setAccessibleName(QStringLiteral("Menu"));
    m_model = new TMenuTreeModel(this);
    gMenu->setModel(m_model);
    connect(gMenu->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TForm1::gMenuChange);
    connect(gMenu, &TMenuTree::OnMouseDown, this, [this](Qt::MouseButton button, QPoint pos) { gMenuMouseDown(button, pos); });
    connect(gMenu, &TMenuTree::OnPopupKey, this, [this](QPoint pos, QPoint popupAt) { gMenuMouseDown(Qt::RightButton, pos, popupAt); });
    connect(gMenu, &TMenuTree::OnDblClick, this, &TForm1::gMenuDblClick);
    connect(gMenu, &TMenuTree::OnRunKey, this, &TForm1::UruchomClick);

    gOpis = new QPlainTextEdit(this);
    gOpis->setObjectName(QStringLiteral("gOpis"));
    gOpis->setProperty("Tag", 3);
    gOpis->setFrameShape(QFrame::NoFrame);
    gOpis->setReadOnly(true);
    gOpis->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    gOpis->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gOpis->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    gOpis->viewport()->setCursor(Qt::ArrowCursor);
    gOpis->setPlainText(kTitle);
    gOpis->setAccessibleName(QStringLiteral("Opis"));
    // The keyboard scrolls the description, and the caret shows where the focus is.
    gOpis->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    gOpis->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(gMenu, gOpis);

    // Design-time places, which the skin replaces; a window whose skin never came keeps them:
    // the title over the tree and the pane side by side.
    gNazwa->move(8, 8);
    gNazwa->adjustSize();
    gMenu->setGeometry(8, 36, 161, 124);
    gOpis->setGeometry(177, 36, 168, 124);

    // Right and middle releases, and the pictures while those buttons are held, reach the
    // picture control under the pointer.
    new TPointerRouter(this);

    MP = new TMediaPlayer(this);
    MP->setObjectName(QStringLiteral("MP"));

    PopMenu = new QMenu(this);
    PopMenu->setObjectName(QStringLiteral("PopMenu"));
    Uruchom = PopMenu->addAction(QStringLiteral("Uruchom"), this, &TForm1::UruchomClick);
    Uruchom->setObjectName(QStringLiteral("Uruchom"));
    Kopiuj1 = PopMenu->addAction(QStringLiteral("Kopiuj na dysk"), this, &TForm1::Kopiuj1Click);
    Kopiuj1->setObjectName(QStringLiteral("Kopiuj1"));
    Screenshot1 = PopMenu->addAction(QStringLiteral("Screenshot"), this, &TForm1::Screenshot1Click);
    Screenshot1->setObjectName(QStringLiteral("Screenshot1"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(33);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TForm1::focusWindowChanged);
}

void TForm1::FormCreate()
{
    DataDir = RootDir + QStringLiteral("Dane/");
    try {
        LoadMenu();
        if (m_abandoned)
            return;
        LoadSkin();
        if (m_abandoned)
            return;
        LADUJ();
        if (!MusicList.isEmpty())
            Muzykuj(true);
    } catch (...) {
        Application().HandleException();
    }
}

void TForm1::LoadMenu()
{
    TMenuContent content;
    // Whatever was read stays, also when reading stopped at an error.
    auto keep = [this, &content] {
        if (content.HasTitle) {
            gNazwa->setText(FromAnsiLine(content.Title));
            gNazwa->adjustSize();
        }
        MenuRecs = std::move(content.MenuRecs);
        for (const QByteArray &path : content.MusicPaths)
            MusicList.append(DiscPath(RootDir, FromAnsi(path)));
        m_nodes = std::move(content.Nodes);
        m_model->SetNodes(&m_nodes);
        if (content.TerminateRequested) {
            Application().Terminate();
            m_endReason = DataDir + QStringLiteral("Menu.vnlm: the first line is \"%1\", not \"3.0\"")
                                        .arg(shownOnOneLine(content.Version));
        }
    };

    m_model->SetNodes(nullptr);
    m_nodes.Clear();
    const QString path = LocalPath(DataDir + QStringLiteral("Menu.vnlm"));
    try {
        if (ReadMenuFile(path, content) == TLoadResult::Missing) {
            m_abandoned = true;
            m_endReason = path + QStringLiteral(": no such file");
        }
    } catch (...) {
        keep();
        throw;
    }
    keep();
}

void TForm1::LoadSkin()
{
    TSkinContent content;
    // Whatever was read stays, also when reading stopped at an error.
    auto keep = [this, &content] {
        Tlo = content.Tlo;
        MenuBox = content.MenuBox;
        OpisBox = content.OpisBox;
        NazwaBox = content.NazwaBox;
        ButtonRecs = std::move(content.ButtonRecs);
    };

    TFontSink fonts(*this);
    const QString path = LocalPath(DataDir + QStringLiteral("Skin.vnls"));
    try {
        if (ReadSkinFile(path, DataDir, content, fonts) == TSkinResult::Missing) {
            m_abandoned = true;
            m_endReason = path + QStringLiteral(": no such file");
        }
    } catch (...) {
        keep();
        throw;
    }
    keep();
}

void TForm1::LADUJ()
{
    // Background and size.
    if (FileExists(Tlo.TloFile)) {
        gTlo->Obraz()->LoadFromFile(Tlo.TloFile);
        gTlo->SetPicture(*gTlo->Obraz());
        resize(clampSide(Tlo.Width), clampSide(Tlo.Height));
    } else {
        Application().MessageBox(QStringLiteral("Brak pliku z grafiką!"), kTitle, MB_ICONERROR);
        Application().Terminate();
    }

    // Outline: the mask's opaque pixels, or a rounded rectangle one pixel larger than the
    // window to the right and bottom.
    if (Tlo.Corner == -1 && FileExists(Tlo.AlphaFile)) {
        const QImage mask = LoadPictureFile(Tlo.AlphaFile);
        // Clipped to the window, and no finer than the window system takes in one piece.
        const std::optional<QRegion> region = BitmapToRegion(&mask, 0, 0x646464, {size(), MaxOutlineRects()});
        if (!region)
            clearMask();
        else if (region->isEmpty())
            setMask(QRegion(-1, -1, 1, 1)); // nothing of the window is left to show
        else
            setMask(*region);
    } else {
        setMask(RoundRectRegion(width() + 1, height() + 1, Tlo.Corner));
    }

    // Placement.
    auto place = [](QWidget *w, const TBox &box) {
        w->setGeometry(clampPlace(box.Left), clampPlace(box.Top), clampSide(box.Width), clampSide(box.Height));
    };
    place(gMenu, MenuBox);
    place(gOpis, OpisBox);
    place(gNazwa, NazwaBox);
    // The title goes to the front of the pictures; the tree and the pane stay above it, and
    // the buttons made below come between.
    gNazwa->stackUnder(gMenu);

    // Buttons, each above the ones before it and below the tree and the pane.
    Buttons.resize(ButtonRecs.size(), nullptr);
    for (size_t i = 0; i < ButtonRecs.size(); ++i) {
        const TBatonRec &rec = ButtonRecs[i];
        TBatonG *&button = Buttons[i];
        if (!button) {
            button = new TBatonG(this);
            button->setObjectName(QStringLiteral("Baton%1").arg(i));
        }
        button->stackUnder(gMenu);
        button->show();
        button->SetTag(int(i) + 4);
        connect(button, &TImage::OnMouseUp, this, &TForm1::BatonMouseUp, Qt::UniqueConnection);
        button->SetTransparent(rec.Transparent);
        button->Obraz()->LoadFromFile(rec.FileA);
        button->SetPicture(*button->Obraz());
        button->SetCzy_Over(rec.HasOver);
        if (rec.HasOver)
            button->ObrazOver()->LoadFromFile(rec.FileB);
        button->SetCzy_Click(rec.HasClick);
        if (rec.HasClick)
            button->ObrazClick()->LoadFromFile(rec.FileC);
        button->setGeometry(clampPlace(rec.Left), clampPlace(rec.Top), clampSide(rec.Width), clampSide(rec.Height));
        button->SetAutoSize(false);
        // A screen reader says the skin's name of the button, or else what it does.
        button->setAccessibleName(rec.Name.isEmpty() ? CommandName(rec.Action) : FromAnsiLine(rec.Name));
    }
    orderTabs();
}

void TForm1::orderTabs()
{
    // The keyboard goes through the tree, the pane and the buttons as they lie in the
    // window: row by row from the top, each row from the left.
    std::vector<QWidget *> stops{gMenu, gOpis};
    stops.insert(stops.end(), Buttons.begin(), Buttons.end());
    std::stable_sort(stops.begin(), stops.end(), [](const QWidget *a, const QWidget *b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (size_t i = 1; i < stops.size(); ++i)
        setTabOrder(stops[i - 1], stops[i]);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    gTlo->setGeometry(rect());
    Image1->setGeometry(rect());
}

// ---- Fading ----------------------------------------------------------------------------

int TForm1::blendStep() const
{
    const int32_t c = Tlo.Corner;
    if (c == -1 || c > 200)
        return 0;
    if (c <= 20)
        return 15;
    if (c <= 60)
        return 25;
    return 60;
}

void TForm1::FormActivate()
{
    if (const int step = blendStep())
        BlendForm(this, uint8_t(step), true);
    SetAlphaBlendValue(this, 255);
}

void TForm1::FormClose()
{
    if (const int step = blendStep())
        BlendForm(this, uint8_t(step), false);
}

void TForm1::setVisible(bool visible)
{
    if (visible && !m_placed && !isVisible()) {
        // Centred with the size the skin gave it, before the window system has the window:
        // placed later, the toolkit may keep the place the window was made at, and what the
        // pointer's drags and the popups are measured from would be off.
        m_placed = true;
        CenterOnDesktop(this);
    }
    QWidget::setVisible(visible);
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // The first showing fades in whether or not the desktop activates the window.
    m_lastFocus = nullptr;
    m_fadePending = true;
    m_exposeWait.start();
    QTimer::singleShot(0, this, &TForm1::firstFade);
}

void TForm1::firstFade()
{
    // Under a window manager the window reaches the screen a moment after it is shown; a
    // fade run before that would be spent unseen. The wait is bounded: a window that is
    // never exposed (offscreen, minimised at once) still ends opaque.
    constexpr qint64 kExposeWaitMs = 1000;
    if (windowHandle() && !windowHandle()->isExposed() && m_exposeWait.elapsed() < kExposeWaitMs) {
        QTimer::singleShot(10, this, &TForm1::firstFade);
        return;
    }
    m_fadePending = false;
    FormActivate();
}

void TForm1::focusWindowChanged(QWindow *now)
{
    // Focus that leaves the program, and popups, change nothing. Focus that comes back from
    // another window of the program (a dialog, a message box) activates the window anew; so
    // does a dialog that closes straight into the next one (the folder chooser's OK into
    // the question): the window was the active one between the two.
    if (!now || now->type() == Qt::Popup || now->type() == Qt::ToolTip)
        return;
    const QWindow *main = windowHandle();
    const bool back = now == main && m_lastFocus && m_lastFocus != now;
    const bool handedOver = now != main && m_lastFocus && m_lastFocus != main && m_lastFocus != now
                            && !m_lastFocus->isVisible();
    m_lastFocus = now;
    if ((back || handedOver) && isVisible() && !m_closing && !m_fadePending)
        QTimer::singleShot(0, this, &TForm1::FormActivate);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    FormClose();
    event->accept();
}

// ---- Commands --------------------------------------------------------------------------

void RunFile(const QString &path)
{
    Application().Services().Open(path, ExtractFilePath(path));
}

void TForm1::SetCommandWindows(TCommandWindows *windows)
{
    m_windows = windows ? windows : m_ownWindows.get();
}

void TForm1::Funkcja(uint8_t code, int32_t index)
{
    const bool selected = gMenu->selectionModel()->hasSelection();
    if (!selected && (code == cmdRun || code == cmdScreenshot || code == cmdCopy))
        return;
    const int i = selected ? SelectedIndex() : -1;
    const TMenuRec *rec = i >= 0 && size_t(i) < MenuRecs.size() ? &MenuRecs[size_t(i)] : nullptr;

    switch (code) {
    case cmdRun:
        if (rec && rec->Target != kBrak)
            RunFile(DiscPath(RootDir, FromAnsi(rec->Target)));
        break;
    case cmdScreenshot:
        if (rec && rec->Screenshot != kBrak)
            m_windows->Screenshot(DiscPath(RootDir, FromAnsi(rec->Screenshot)));
        break;
    case cmdCopy:
        if (rec && rec->Target != kBrak)
            m_windows->Copy(ExtractFileDir(DiscPath(RootDir, FromAnsi(rec->Target))));
        break;
    case cmdOpenRoot:
        RunFile(RootDir);
        break;
    case cmdLink: {
        // Indexes come from button tags; anything else has no target to open.
        if (index < 0 || size_t(index) >= ButtonRecs.size())
            break;
        const QString target = FromAnsi(ButtonRecs[size_t(index)].Target);
        RunFile(target.contains(QLatin1String("http:\\\\")) ? target : DiscPath(RootDir, target));
        break;
    }
    case cmdClose:
        close();
        break;
    case cmdAbout:
        m_windows->About();
        break;
    case cmdMinimize:
        Application().Minimize();
        break;
    case cmdMusic:
        Muzykuj(MP->FileName().isEmpty());
        break;
    default:
        break;
    }
}

void TForm1::BatonMouseUp(QObject *sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    auto *button = qobject_cast<TBatonG *>(sender);
    if (!button)
        return;
    const int index = button->Tag() - 4;
    if (index < 0 || size_t(index) >= ButtonRecs.size())
        return;
    Funkcja(ButtonRecs[size_t(index)].Action, index);
}

void TForm1::UruchomClick()
{
    Funkcja(cmdRun, 0);
}

void TForm1::Kopiuj1Click()
{
    Funkcja(cmdCopy, 0);
}

void TForm1::Screenshot1Click()
{
    Funkcja(cmdScreenshot, 0);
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
    if (i < 0 || size_t(i) >= MenuRecs.size())
        return;
    Konwersja(MenuRecs[size_t(i)].Description, gOpis);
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
    const int i = SelectedIndex();
    if (i >= 0)
        showDescription(i);
}

void TForm1::gMenuMouseDown(Qt::MouseButton button, QPoint pos, std::optional<QPoint> popupAt)
{
    const TTreeNode *node = m_model->NodeOf(gMenu->indexAt(pos));
    if (!node)
        return;
    const int i = node->AbsoluteIndex();
    showDescription(i);
    if (button != Qt::RightButton)
        return;
    const QModelIndex index = m_model->IndexOf(node);
    gMenu->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    const TMenuRec &rec = MenuRecs[size_t(i)];
    Uruchom->setEnabled(rec.Target != kBrak);
    Kopiuj1->setEnabled(rec.Target != kBrak);
    Screenshot1->setEnabled(rec.Screenshot != kBrak);
    PopMenu->popup(popupAt.value_or(QCursor::pos()));
}

void TForm1::gMenuDblClick(QPoint pos)
{
    if (gMenu->OnItem(pos))
        Funkcja(cmdRun, 0);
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

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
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

// ---- Music -----------------------------------------------------------------------------

void TForm1::Muzykuj(bool on)
{
    QRandomGenerator &random = *QRandomGenerator::global();
    if (!on) {
        if (MP->IsOpen())
            MP->Stop();
        MP->SetFileName(QString());
        return;
    }
    if (MusicList.isEmpty())
        return;
    MP->Close();
    MP->SetFileName(LocalPath(MusicList[int(random.bounded(quint32(MusicList.size())))]));
    try {
        MP->Open();
        MP->Play();
    } catch (...) {
        // A track that cannot be opened leaves the music off, so it is reported once.
        MP->SetFileName(QString());
        throw;
    }
}

void TForm1::Timer1Timer()
{
    if (MusicList.isEmpty() || MP->FileName().isEmpty())
        return;
    if (MP->Position() == MP->Length())
        Muzykuj(true);
}
