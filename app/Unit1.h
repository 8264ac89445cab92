#pragma once

#include "app/Commands.h"
#include "content/ContentFormat.h"
#include "content/MenuFile.h"
#include "content/SkinFile.h"
#include "controls/MenuTree.h"
#include "core/Paths.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class TBackgroundMusic;
class TBatonG;
class TImage;
class TMenuTreeModel;
class TStartAhead;
class TWindowSkin;
namespace Ui {
class TForm1;
}

// The main window: reads the disc's menu and skin at creation, wears the skin, and carries
// out what the user clicks. Its controls are stored in Unit1.ui, its handlers are in Unit1.cpp;
// start-up and the content files in Unit1Load.cpp; the fades and activation in Unit1Fade.cpp.
// Its jobs are objects of their own, each reached from here by the system's name: LADUJ puts
// the skin on (TWindowSkin, WindowSkin.h), Funkcja carries out a command (TCommands,
// Commands.h), Muzykuj and Timer1Timer are the background music (TBackgroundMusic,
// BackgroundMusic.h).
class TForm1 final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    // Runs the start-up sequence for the disc whose root is rootDir (ending with '/').
    explicit TForm1(const QString &rootDir, QWidget *parent = nullptr);
    ~TForm1() override;

    // The first showing places the window in the middle of the desktop, or where the file
    // KeepPlaceIn names keeps it.
    void setVisible(bool visible) override;

    // Keeps the window's place in the file between runs (the author's preview); nothing for
    // an empty name.
    void KeepPlaceIn(const QString &file);

signals:
    // The window's first frame has reached the screen; then its music begins to open.
    void FirstFrameShown();

public:

    // Start-up found no menu or skin file: the program ends at once, showing nothing.
    bool Abandoned() const { return m_abandoned; }
    // Why start-up abandoned or asked to end without a word on screen, naming the file; empty
    // otherwise.
    const QString &EndReason() const { return m_endReason; }

    // The disc's root, ending with '/', and the menu's records as read at start-up.
    const QString &RootDir() const { return m_rootDir; }
    const TMenuArray &MenuRecs() const { return m_menuRecs; }
    // The window's jobs.
    TBackgroundMusic &Music() const { return *m_music; }
    const TWindowSkin &Skin() const { return *m_skin; }

    // Switches the music on or off (TBackgroundMusic::Muzykuj).
    void Muzykuj(bool on);
    // Carries out a command on the tree's selected item (TCommands::Funkcja).
    void Funkcja(uint8_t code, int32_t index);
    // The copy command: asks where to, then copies the folder with its progress window.
    void Kopiuj(const TContentPath &folder);
    // Who opens the commands' windows from now on; nullptr gives the window its own again.
    // The windows given must outlive the window or be replaced first.
    void SetCommandWindows(TCommandWindows *windows);

    // The lines of the description pane, for tests and tools.
    QStringList OpisLines() const;
    // The tree's node for a record index, and the selected node's index (-1 when none).
    QModelIndex NodeIndex(int absoluteIndex) const;
    int SelectedIndex() const;

public slots:
    // Entries from Qt: each hands what it throws to the application's error handler.
    void FormActivate();
    void BatonMouseUp(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void UruchomClick();
    void Kopiuj1Click();
    void Screenshot1Click();
    void gMenuChange();
    // The popup of a right click opens where the pointer is, unless a place is given.
    void gMenuMouseDown(Qt::MouseButton button, QPoint pos, std::optional<QPoint> popupAt = {});
    void gMenuDblClick(QPoint pos);
    void gTloMouseDown(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void firstPaint();
    void FormCreate();
    void FormClose();
    void LoadMenu();
    void LoadSkin();
    template <typename Read, typename Keep>
    void readKeeping(const QString &path, Read read, Keep keep);
    // Puts the skin on the window (TWindowSkin::LADUJ), with the pictures decoded ahead.
    void LADUJ();
    void Konwersja(const QByteArray &description, QPlainTextEdit *memo);
    void showDescription(int index);
    // The tree's selected record; null when none is selected.
    const TMenuRec *selectedRec() const;
    void buildControls();

    std::unique_ptr<Ui::TForm1> m_ui;
    QString m_rootDir;
    QString m_dataDir;
    TMenuArray m_menuRecs;

    // Controls, named as the stored window names them.
    TBatonG *gTlo = nullptr;
    TImage *Image1 = nullptr;
    QLabel *gNazwa = nullptr;
    TMenuTree *gMenu = nullptr;
    QPlainTextEdit *gOpis = nullptr;
    QMenu *PopMenu = nullptr;
    QAction *Uruchom = nullptr;
    QAction *Kopiuj1 = nullptr;
    QAction *Screenshot1 = nullptr;

    // The jobs: the music and the skin belong to the window as its children.
    TBackgroundMusic *m_music = nullptr;
    TWindowSkin *m_skin = nullptr;
    std::unique_ptr<TCommands> m_commands;
    std::unique_ptr<TCommandWindows> m_ownWindows;

    TTreeNodes m_nodes;
    TMenuTreeModel *m_model = nullptr;
    // Work of the start-up begun ahead (the first track drawn and opened, the skin's pictures),
    // until the start-up is over.
    std::unique_ptr<TStartAhead> m_ahead;
    bool m_abandoned = false;
    QString m_endReason;
    bool m_placed = false;
    QString m_placeFile;
    bool m_painted = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

// Shows a screenshot picture in its own window.
void ShowScreenshot(const TContentPath &path);
// Shows the about window modally.
void ShowAbout();

// The program's windows, as the entry creates them.
extern TForm1 *Form1;
