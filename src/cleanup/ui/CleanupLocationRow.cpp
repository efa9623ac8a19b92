#include "cleanup/ui/CleanupLocationRow.h"

#include "engine/AppContext.h"
#include "engine/RemoteBackupPath.h"
#include "store/Setting.h"
#include "store/ui/ChooseFolder.h"
#include "store/ui/OpenLocation.h"
#include "store/ui/TranslateForm.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString RemoteLocation = u"[Remote Backup]"_s;
}

CleanupLocationRow::CleanupLocationRow(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    m_box = new QLineEdit(this);
    m_box->setObjectName(u"txtPfad"_s);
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
        if (!folder.isEmpty())
            m_box->setText(folder);
    });
    connect(m_remote, &QCheckBox::clicked, this, [this](bool remote) {
        if (remote) {
            m_keptLocation = m_box->text();
            m_box->setText(RemoteLocation);
        } else {
            m_box->setText(m_keptLocation);
        }
    });
    connect(m_box, &QLineEdit::textChanged, this, &CleanupLocationRow::followText);
    m_box->setText(ctx.settings.text(Setting::LastItemFolder));
    followText();
}

QString CleanupLocationRow::location() const
{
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

void showDeletionHelp(AppContext& ctx)
{
    QUrl page = QUrl::fromLocalFile(QDir(ctx.programFolder).filePath(u"help/qshelp_cleaner.htm"_s));
    page.setFragment(u"removedeletedfiles"_s);
    openLocation(ctx, page);
}

void uniqueAccessKeys(QWidget* window)
{
    for (QWidget* widget : window->findChildren<QWidget*>())
        checkAccessKey(window, widget);
}

WizardFrame buildWizardFrame(AppContext& ctx, QDialog* window)
{
    WizardFrame frame;
    frame.title = new QLabel(window);
    frame.title->setObjectName(u"lblTitel"_s);
    QFont bold = frame.title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    frame.title->setFont(bold);
    frame.pages = new QStackedWidget(window);
    const auto button = [&](const QString& caption, const QString& name) {
        auto* made = new QPushButton(ctx.tr(caption), window);
        made->setObjectName(name);
        made->setAutoDefault(false);
        return made;
    };
    frame.back = button(u"<< &Zurück"_s, u"cmdZurueck"_s);
    frame.next = button(u">> &Weiter"_s, u"cmdWeiter"_s);
    frame.next->setDefault(true);
    frame.cancel = button(u"&Abbrechen"_s, u"cmdAbbrechen"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(frame.back);
    buttons->addWidget(frame.next);
    buttons->addWidget(frame.cancel);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(frame.title);
    layout->addWidget(frame.pages, 1);
    layout->addLayout(buttons);
    window->setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));
    window->setSizeGripEnabled(true);
    return frame;
}

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QWidget* progressPage(const QString& explanation, AppContext& ctx, const QString& name, const QString& barName,
                      QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* status = new QLabel(page);
    status->setObjectName(name);
    auto* bar = new QProgressBar(page);
    bar->setObjectName(barName);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(ctx.tr(u"Status:"_s), page));
    row->addWidget(status, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrappedLabel(explanation, page));
    layout->addLayout(row);
    layout->addWidget(bar);
    layout->addStretch();
    return page;
}

void advance(QProgressBar* bar)
{
    bar->setValue(bar->value() >= bar->maximum() ? bar->minimum() : bar->value() + 1);
}
