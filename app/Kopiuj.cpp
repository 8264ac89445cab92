#include "app/Unit1.h"

#include "forms/U_Folder.h"
#include "forms/U_Kopiowanie.h"
#include "desktop/Application.h"
#include "system/FolderCopy.h"
#include "core/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace {

// What the closing box says about a copy that did not end in full success: its cause, and
// how many files arrived where.
QString stoppedNote(const TCopyResult &result)
{
    QString text = QStringLiteral("Błąd podczas kopiowania");
    switch (result.Outcome) {
    case TCopyOutcome::Cancelled:
        text += QStringLiteral("\rKopiowanie anulowano.");
        break;
    default:
        text += QLatin1Char('\r') + result.Error;
        break;
    }
    if (result.FilesCopied == 0)
        text += QStringLiteral("\rNie skopiowano żadnego pliku.");
    else
        text += QStringLiteral("\rSkopiowane pliki: %1 z %2, w folderze:\r   \"%3\"")
                    .arg(result.FilesCopied)
                    .arg(result.FilesTotal)
                    .arg(result.Target);
    return text;
}

QString doneNote(const TCopyResult &result)
{
    QString text = QStringLiteral("Kopiowanie zakończone pomyslnie");
    if (result.FilesSkipped > 0)
        text += QStringLiteral("\rPominięte pliki, które już były w folderze docelowym: %1.").arg(result.FilesSkipped);
    if (result.LeftOut > 0)
        text += QStringLiteral("\rNie skopiowano dowiązań symbolicznych ani plików specjalnych: %1.").arg(result.LeftOut);
    return text;
}

} // namespace

void TForm1::Kopiuj(const TContentPath &contentFolder)
{
    const QString caption = ProgramTitle();
    // Shown and copied as the local folder it names, with the separators of this system.
    const QString folder = contentFolder.Local();
    // The chooser is made on first use and then kept with everything the user did in it.
    if (!F_Folder)
        F_Folder = new TF_Folder(this);
    F_Folder->L_Folder->setText(QLatin1Char('"') + folder + QLatin1Char('"'));
    F_Folder->L_Folder->adjustSize();
    if (F_Folder->exec() != mrOk)
        return;

    const QString chosen = F_Folder->Path();
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir()) {
        Application().MessageBox(QStringLiteral("To nie jest prawidłowy folder"), caption, MB_ICONWARNING);
        return;
    }
    const QString question = QStringLiteral("Na pewno skopiować folder:") + QLatin1Char('\r')
                             + QStringLiteral("   \"") + folder + QStringLiteral("\"\r")
                             + QStringLiteral("do folderu:") + QLatin1Char('\r')
                             + QStringLiteral("   \"") + chosen + QLatin1Char('"');
    if (Application().MessageBox(question, caption, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;

    const auto copy = std::make_shared<TFolderCopy>(QFile::encodeName(folder), QFile::encodeName(chosen));
    TF_Kopiowanie progress(this);
    const TCopyResult result = progress.Copy(copy);
    if (result.Outcome == TCopyOutcome::Done)
        Application().MessageBox(doneNote(result), caption, MB_ICONINFORMATION);
    else
        Application().MessageBox(stoppedNote(result), caption, MB_ICONWARNING);
}
