#pragma once

#include "content/ContentFormat.h"
#include "content/MenuFile.h"
#include "content/SkinFile.h"
#include "controls/MenuTree.h"
#include "core/Paths.h"

#include <QPoint>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QTimer;
class TBatonG;
class TImage;
class TMediaPlayer;
class TMenuTreeModel;
class TPictureSource;
class TStartAhead;
namespace Ui {
class TForm1;
}

using TGBatonArray = std::vector<TBatonG *>;

// The windows that the commands open: the copy of an item's folder, the screenshot viewer and
// the about window. The main window opens its own unless it is given others (tests).
class TCommandWindows
{
public:
    virtual ~TCommandWindows() = default;
    virtual void Copy(const TContentPath &folder) = 0;
    virtual void Screenshot(const TContentPath &path) = 0;
    virtual void About() = 0;
};

// The main window: reads the disc's menu and skin at creation, wears the skin, and carries
// out what the user clicks. Its controls are stored in Unit1.ui, its handlers are in Unit1.cpp; start-up, the content
// files and LADUJ in Unit1Load.cpp; Funkcja, RunFile and Muzykuj in Unit1Commands.cpp; the
// fades and activation in Unit1Fade.cpp.
class TForm1 final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    // Runs the start-up sequence for the disc whose root is rootDir (ending with '/').
    explicit TForm1(const QString &rootDir, QWidget *parent = nullptr);
    ~TForm1() override;

    // The first showing places the window in the middle of the desktop.
    void setVisible(bool visible) override;

    // Start-up found no menu or skin file: the program ends at once, showing nothing.
    bool Abandoned() const { return m_abandoned; }
    // Why start-up abandoned or asked to end without a word on screen, naming the file; empty
    // otherwise.
    const QString &EndReason() const { return m_endReason; }

    // State filled once at start-up.
    QString RootDir;
    QString DataDir;
    TMenuArray MenuRecs;
    QList<TContentPath> MusicList;
    TTloRec Tlo;
    TBox MenuBox;
    TBox OpisBox;
    TBox NazwaBox;
    TEBatonArray ButtonRecs;
    TGBatonArray Buttons;

    // Controls, named as the stored window names them.
    TBatonG *gTlo = nullptr;
    TImage *Image1 = nullptr;
    QLabel *gNazwa = nullptr;
    TMenuTree *gMenu = nullptr;
    QPlainTextEdit *gOpis = nullptr;
    TMediaPlayer *MP = nullptr;
    QMenu *PopMenu = nullptr;
    QAction *Uruchom = nullptr;
    QAction *Kopiuj1 = nullptr;
    QAction *Screenshot1 = nullptr;
    QTimer *Timer1 = nullptr;

    void LoadMenu();
    void LoadSkin();
    template <typename Read, typename Keep>
    void readKeeping(const QString &path, Read read, Keep keep);
    void LADUJ();
    void Muzykuj(bool on);
    void Funkcja(uint8_t code, int32_t index);
    void Kopiuj(const TContentPath &folder);
    void Konwersja(const QByteArray &description, QPlainTextEdit *memo);
    // Who opens the commands' windows from now on; nullptr gives the window its own again.
    // The windows given must outlive the window or be replaced first.
    void SetCommandWindows(TCommandWindows *windows);

    // The lines of the description pane, for tests and tools.
    QStringList OpisLines() const;
    // The tree's node for a record index, and the selected node's index (-1 when none).
    QModelIndex NodeIndex(int absoluteIndex) const;
    int SelectedIndex() const;

public slots:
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
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void showDescription(int index);
    int blendStep() const;
    void buildControls();
    // The four steps of LADUJ.
    void showBackground();
    void applyOutline();
    void placeControls();
    void makeButtons();
    void orderTabs();
    // The skin's pictures decoded ahead, while the start-up lasts.
    TPictureSource *picturesAhead() const;

    std::unique_ptr<Ui::TForm1> m_ui;
    std::unique_ptr<TCommandWindows> m_ownWindows;
    TCommandWindows *m_windows = nullptr;
    TTreeNodes m_nodes;
    TMenuTreeModel *m_model = nullptr;
    // Work of the start-up begun ahead (the first track drawn and opened, the skin's pictures),
    // until the start-up is over.
    std::unique_ptr<TStartAhead> m_ahead;
    bool m_abandoned = false;
    QString m_endReason;
    bool m_placed = false;
    // The outline in device pixels from the mask's partner, on a screen of pixel ratio 2.
    std::optional<QRegion> m_deviceOutline;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

// What a command is called where the user hears or reads it (a button's accessible name).
QString CommandName(uint8_t code);

// Opens a path through the shell, with its folder as the parameters: a link or a local path
// as it is, a path of the disc as the content writes it.
void RunFile(const QString &path);
void RunFile(const TContentPath &path);
// Shows a screenshot picture in its own window.
void ShowScreenshot(const TContentPath &path);
// Shows the about window modally.
void ShowAbout();

// The program's windows, as the entry creates them.
extern TForm1 *Form1;

// The whole program: returns its exit code.
int VornelleMain(int argc, char **argv);
