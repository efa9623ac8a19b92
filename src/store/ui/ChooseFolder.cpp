#include "store/ui/ChooseFolder.h"

#include "store/StoreContext.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

QString chooseFolder(StoreContext& ctx, QWidget* owner, const QString& title, const QString& startFolder)
{
    for (;;) {
        QFileDialog dialog(owner, title);
        dialog.setObjectName(u"dlgChooseFolder"_s);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir())
            dialog.setDirectory(startFolder);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        const QList<QUrl> urls = dialog.selectedUrls();
        // A desktop's native dialog may offer places that are no folder of the file system (network
        // locations it mounts itself); the backup can only work with real paths.
        if (!urls.isEmpty() && urls.first().isLocalFile()) {
            const QString path = QDir::cleanPath(urls.first().toLocalFile());
            if (!path.isEmpty())
                return path;
        }
        const int answer = ctx.ui.messageBox(
            ctx.tr(u"Dieser Pfad wird nicht untersützt. Bitte wählen Sie ein anderes Verzeichnis aus!"_s),
            vb::OKCancel + vb::Information, ctx.tr(u"Pfad-Auswahl"_s));
        if (answer != vb::OK)
            return QString();
    }
}
