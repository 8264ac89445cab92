/*
 * A modal folder chooser: a tree over a file-system model rooted at "/" that lists only folders
 * and drives, with only the name column shown. The first showing by the program opens the root,
 * selects the home folder and keeps that selection centred while the model reads folders in the
 * background. It stops doing so once a mouse press, key or wheel reaches the tree, its viewport or
 * its scroll bar, or once the window is hidden. Both buttons end the window through the fading
 * done, and resizing keeps the tree and buttons anchored to the right and bottom edges.
 */
#include "forms/U_Folder.h"

#include "ui_U_Folder.h"

#include "skin/Graphics.h"

#include <QDir>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

TF_Folder *F_Folder = nullptr;

namespace {

constexpr uint8_t kFadeStep = 4;
// Margins of the controls anchored to the right and bottom edges, as designed at 326 x 412.
constexpr int kTreeRight = 5;
constexpr int kTreeBottom = 38;
// At the designed 326 x 412 this puts Button1 at (165, 381) and Button2 at (245, 381).
constexpr int kButton1Right = 161;
constexpr int kButton2Right = 81;
constexpr int kButtonBottom = 31;

} // namespace

// Closing through the close box ends the window with mrCancel, the same result as Button2, so a
// caller cannot tell the two apart.
TF_Folder::TF_Folder(QWidget *parent)
    : TFadingWindow(parent,
                    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                        | Qt::WindowCloseButtonHint,
                    QStringLiteral("F_Folder"), kFadeStep, mrCancel)
    , m_ui(std::make_unique<Ui::TF_Folder>())
{
    m_ui->setupUi(this);
    setModal(true);
    QFont font;
    SetFontName(font, "MS Sans Serif");
    SetFontHeight(font, -11);
    setFont(font);

    Okno = m_ui->Okno;
    Button1 = m_ui->Button1;
    Button2 = m_ui->Button2;
    Label1 = m_ui->Label1;
    L_Folder = m_ui->L_Folder;
    L_Folder->setTextFormat(Qt::PlainText); // a folder's name is never markup
    Label1->adjustSize();
    Button1->setDefault(false);
    Button2->setDefault(false);

    m_model = new QFileSystemModel(this);
    m_model->setObjectName(QStringLiteral("OknoModel"));
    // NoDotAndDotDot keeps "." and ".." out of every branch; no files are listed.
    m_model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_model->setRootPath(QStringLiteral("/"));
    Okno->setModel(m_model);
    // Only column 0, the name, stays visible.
    for (int column = 1; column < m_model->columnCount(); ++column)
        Okno->hideColumn(column);
    Okno->setSelectionMode(QAbstractItemView::SingleSelection);
    Okno->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    Okno->setAccessibleName(QStringLiteral("Foldery"));
    // Folders are read in the background: each one read may move the selected folder
    // down, so the tree scrolls it back into view.
    // (Rows arrive, and are sorted, a while after each folder has been read.)
    const auto keepInView = [this] {
        // The scroll is deferred to the event loop so that it runs after the view has taken in the
        // new rows. The flag is checked only when it runs, so user input in between still cancels
        // it.
        QTimer::singleShot(0, this, [this] {
            if (m_keepInView && Okno->currentIndex().isValid())
                Okno->scrollTo(Okno->currentIndex(), QAbstractItemView::PositionAtCenter);
        });
    };
    connect(m_model, &QFileSystemModel::directoryLoaded, this, keepInView);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, keepInView);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, keepInView);
    // Presses and wheel turns land on the viewport and drags land on the scroll bar, so all three
    // objects are watched.
    Okno->installEventFilter(this);
    Okno->viewport()->installEventFilter(this);
    Okno->verticalScrollBar()->installEventFilter(this);

    connect(Button1, &QPushButton::clicked, this, &TF_Folder::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_Folder::Button2Click);
    resize(326, 412);
}

TF_Folder::~TF_Folder()
{
    if (F_Folder == this)
        F_Folder = nullptr;
}

QString TF_Folder::Path() const
{
    // Single selection gives at most one row, so an empty list yields an empty path.
    const QModelIndexList selected = Okno->selectionModel()->selectedRows();
    return selected.isEmpty() ? QString() : m_model->filePath(selected.first());
}

void TF_Folder::SetPath(const QString &path)
{
    // A path the model cannot find leaves the tree and its selection as they were.
    const QModelIndex index = m_model->index(QDir::cleanPath(path));
    if (!index.isValid())
        return;
    // Every ancestor is opened, walking up to the top level.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        Okno->expand(up);
    Okno->setCurrentIndex(index);
    Okno->scrollTo(index);
}

void TF_Folder::Button1Click()
{
    done(mrOk);
}

void TF_Folder::Button2Click()
{
    done(mrCancel);
}


void TF_Folder::showEvent(QShowEvent *event)
{
    // A spontaneous show, the window system restoring the window, never starts the first-showing
    // setup.
    if (!m_shown && !event->spontaneous()) {
        // Later showings keep where the user left the window and the tree.
        m_shown = true;
        Okno->expand(m_model->index(QStringLiteral("/")));
        SetPath(QDir::homePath());
        // This is set after SetPath, so it only affects rows that arrive later.
        m_keepInView = true;
        Okno->setFocus();
    }
    QDialog::showEvent(event);
}

void TF_Folder::setVisible(bool visible)
{
    // Showing the window again never turns this back on.
    if (!visible)
        m_keepInView = false;
    TFadingWindow::setVisible(visible);
}

bool TF_Folder::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        m_keepInView = false;
        break;
    default:
        break;
    }
    // The event always goes on to the watched object.
    return QDialog::eventFilter(watched, event);
}

void TF_Folder::keyPressEvent(QKeyEvent *event)
{
    // Neither button is the default one: Enter leaves the window open, as Esc does.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepting without calling the base stops QDialog from pressing a button on Enter.
        event->accept();
        return;
    default:
        TFadingWindow::keyPressEvent(event);
    }
}

void TF_Folder::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The tree keeps its left and top edges. For a tree at x 5 in a window 400 wide, the width is
    // 400 - 5 - 5 = 390, and it never goes below 0.
    Okno->setGeometry(Okno->x(), Okno->y(), std::max(0, w - kTreeRight - Okno->x()),
                      std::max(0, h - kTreeBottom - Okno->y()));
    Button1->move(w - kButton1Right, h - kButtonBottom);
    Button2->move(w - kButton2Right, h - kButtonBottom);
}
