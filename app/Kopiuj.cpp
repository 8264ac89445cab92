#include "app/Unit1.h"

#include "forms/U_Folder.h"
#include "platform/Application.h"
#include "platform/FolderCopy.h"
#include "platform/Paths.h"

#include <QLabel>

void TForm1::Kopiuj(const QString &contentFolder)
{
    const QString caption = QStringLiteral("Vornelle 3");
    // Shown and copied as the local folder it names, with the separators of this system.
    const QString folder = LocalPath(contentFolder);
    // The chooser is made on first use and then kept with everything the user did in it.
    if (!F_Folder)
        F_Folder = new TF_Folder(this);
    F_Folder->L_Folder->setText(QLatin1Char('"') + folder + QLatin1Char('"'));
    F_Folder->L_Folder->adjustSize();
    if (F_Folder->exec() != mrOk)
        return;

    const QString chosen = F_Folder->Path();
    if (!DirectoryExists(chosen)) {
        Application().MessageBox(QStringLiteral("To nie jest prawidłowy folder"), caption, MB_ICONWARNING);
        return;
    }
    const QString question = QStringLiteral("Na pewno skopiować folder:") + QLatin1Char('\r')
                             + QStringLiteral("   \"") + folder + QStringLiteral("\"\r")
                             + QStringLiteral("do folderu:") + QLatin1Char('\r')
                             + QStringLiteral("   \"") + chosen + QLatin1Char('"');
    if (Application().MessageBox(question, caption, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;

    if (CopyFolder(folder, LocalPath(chosen), QStringLiteral("Skopiuj plik...."), this) != 0)
        Application().MessageBox(QStringLiteral("Błąd podczas kopiowania"), caption, MB_ICONWARNING);
    else
        Application().MessageBox(QStringLiteral("Kopiowanie zakończone pomyslnie"), caption, MB_ICONINFORMATION);
}
