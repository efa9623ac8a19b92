/*
 * Builds the location row and keeps the remote tick box in step with the typed text. Every change
 * of the box text runs followText: by typing, by the chooser or by the tick box. followText ticks
 * the box and shows the note exactly when the trimmed text names the remote area, then emits
 * locationChanged.
 */
#include "cleanup/ui/CleanupLocationRow.h"

#include "engine/AppContext.h"
#include "engine/RemoteBackupPath.h"
#include "store/Setting.h"
#include "store/ui/ChooseFolder.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
const QString RemoteLocation = u"[Remote Backup]"_s;
}

CleanupLocationRow::CleanupLocationRow(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    m_box = new QLineEdit(this);
    m_box->setObjectName(u"txtPfad"_s);
    // The completer's model lists folders only, without "." and "..", starting at the file
    // system's root; the box owns it.
    auto* folders = new QFileSystemModel(m_box);
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders->setRootPath(QString());
    m_box->setCompleter(new QCompleter(folders, m_box));
    auto* label = new QLabel(ctx.tr(u"&Sicherungs-Ordner:"_s), this);
    label->setBuddy(m_box);
    auto* choose = new QPushButton(ctx.tr(u"&Auswählen..."_s), this);
    choose->setObjectName(u"cmdAuswaehlen"_s);
    choose->setAutoDefault(false);
    m_remote = new QCheckBox(ctx.tr(u"&FTP-Server verwenden"_s), this);
    m_remote->setObjectName(u"chkFTP"_s);
    m_remoteNote =
        new QLabel(ctx.tr(u"Diese Funktion ist in dieser Version von %Productname% noch nicht verfügbar."_s), this);
    m_remoteNote->setObjectName(u"lblFTPHinweis"_s);
    m_remoteNote->setWordWrap(true);
    QFont bold = m_remoteNote->font();
    bold.setBold(true);
    m_remoteNote->setFont(bold);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_box, 0, 1);
    layout->addWidget(choose, 0, 2);
    layout->addWidget(m_remote, 1, 1, 1, 2);
    layout->addWidget(m_remoteNote, 2, 1, 1, 2);

    connect(choose, &QPushButton::clicked, this, [this] {
        const QString folder = chooseFolder(m_ctx, this, m_ctx.tr(u"Ordner:"_s), m_box->text());
        // An empty answer from the chooser leaves the box as it was.
        if (!folder.isEmpty())
            m_box->setText(folder);
    });
    // clicked fires only on the user's own clicks, not on the setChecked in followText, so this
    // keep-and-restore does not run again when the text sets the tick.
    connect(m_remote, &QCheckBox::clicked, this, [this](bool remote) {
        if (remote) {
            m_keptLocation = m_box->text();
            m_box->setText(RemoteLocation);
        } else {
            m_box->setText(m_keptLocation);
        }
    });
    connect(m_box, &QLineEdit::textChanged, this, &CleanupLocationRow::followText);
    // Setting the text runs followText through textChanged, but not when the text stays the same,
    // such as an empty saved setting on an empty box; that is why followText is also called
    // directly.
    m_box->setText(ctx.settings.text(Setting::LastItemFolder));
    followText();
}

QString CleanupLocationRow::location() const
{
    // Surrounding spaces are dropped, both for callers and for the remote test.
    return m_box->text().trimmed();
}

void CleanupLocationRow::selectLocation()
{
    m_box->setFocus();
    m_box->selectAll();
}

void CleanupLocationRow::followText()
{
    const bool remote = isRemoteBackupPath(location());
    m_remote->setChecked(remote);
    m_remoteNote->setVisible(remote);
    emit locationChanged();
}
