/*
 * Shows a read-only two-column list, name and folder, of the entries of a StoredFilesList, with a
 * note that appears only when the list reports more files than it holds. showList builds the
 * dialog on the stack and runs it modally until it is closed.
 */
#include "engine/ui/StoredFilesWindow.h"

#include "engine/StoredFilesList.h"
#include "engine/AppContext.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

StoredFilesWindow::StoredFilesWindow(AppContext& ctx, const StoredFilesList& files, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"storedFilesWindow"_s);
    setWindowTitle(ctx.tr(u"Dateien, die gesichert wurden"_s));
    setWindowIcon(QIcon(u":/qvsafe/icons/qvsafe.svg"_s));

    auto* caption = new QLabel(ctx.tr(u"Folgende Dateien wurden gesichert:"_s), this);

    auto* list = new QTreeWidget(this);
    list->setObjectName(u"lvwFiles"_s);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels({ctx.tr(u"Dateiname"_s), ctx.tr(u"Ordner"_s)});
    // Items are collected first and handed to the tree in one addTopLevelItems call.
    QList<QTreeWidgetItem*> items;
    items.reserve(files.entries().size());
    for (const StoredFilesList::Entry& entry : files.entries())
        items << new QTreeWidgetItem(QStringList{entry.name, entry.folder});
    list->addTopLevelItems(items);
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    // %1 is filled with StoredFilesList::Limit, so the note names the same limit the list uses.
    auto* moreFiles = new QLabel(
        ctx.tr(
            u"Hinweis: Es wurden noch mehr Dateien gesichert, die hier nicht angezeigt werden. Diese Liste beschränkt sich auf %1 Dateien."_s,
            {QString::number(StoredFilesList::Limit)}),
        this);
    moreFiles->setObjectName(u"lblMoreFiles"_s);
    moreFiles->setWordWrap(true);
    // Hidden unless files.moreFiles() is true; the layout then closes the gap.
    moreFiles->setVisible(files.moreFiles());

    auto* buttons = new QDialogButtonBox(this);
    // RejectRole makes the button box emit rejected, which closes the dialog through reject, just
    // as Escape does.
    QPushButton* close = buttons->addButton(ctx.tr(u"&Schliessen"_s), QDialogButtonBox::RejectRole);
    close->setObjectName(u"cmdSchliessen"_s);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(list, 1);
    layout->addWidget(moreFiles);
    layout->addWidget(buttons);
    // The starting size follows the font: 90 average character widths by 28 line heights.
    resize(fontMetrics().averageCharWidth() * 90, fontMetrics().height() * 28);
}

void StoredFilesWindow::showList(AppContext& ctx, const StoredFilesList& files, QWidget* owner)
{
    StoredFilesWindow dialog(ctx, files, owner);
    dialog.exec();
}
