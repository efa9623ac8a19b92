/*
 * Implements UiPort with Qt dialogs. Boxes take their captions through an optional translator and
 * sit over the owner window, or over the active window when the owner is unset or gone. Run-time
 * questions go to callbacks installed by the windows that provide them, with fixed fallback
 * answers until then. Progress calls fan out to every registered view, and run messages go to the
 * installed sink or else to stderr.
 */
#include "store/ui/WidgetsUi.h"

#include "store/Translator.h"
#include "store/ui/YesNoCaption.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
QMessageBox::Icon iconOf(int buttons)
{
    // Only the bits under 0x70 are compared, so button-set and modality bits do not disturb the
    // match; any other combination shows no icon.
    switch (buttons & 0x70) {
    case vb::Critical:
        return QMessageBox::Critical;
    case vb::Question:
        return QMessageBox::Question;
    case vb::Exclamation:
        return QMessageBox::Warning;
    case vb::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::ButtonRole roleOf(int answer)
{
    // The role decides where Qt places a button; Retry accepts like OK, Ignore is a neutral
    // action.
    switch (answer) {
    case vb::OK:
    case vb::Retry:
        return QMessageBox::AcceptRole;
    case vb::Yes:
        return QMessageBox::YesRole;
    case vb::No:
        return QMessageBox::NoRole;
    case vb::Ignore:
        return QMessageBox::ActionRole;
    default: // Cancel, Abort
        return QMessageBox::RejectRole;
    }
}

// The answer of a box closed without a button (Escape, the window's close button).
int escapeAnswer(int buttons)
{
    // Cancel is preferred, then No, then Abort; otherwise the first offered answer is used. For
    // example, Yes/No escapes to No and an OK-only box to OK.
    const QList<int> answers = vb::possibleAnswers(buttons);
    for (int answer : {vb::Cancel, vb::No, vb::Abort})
        if (answers.contains(answer))
            return answer;
    return answers.first();
}
} // namespace

QString WidgetsUi::tr(const QString& text) const
{
    // Without a translator the text comes back unchanged, so the built-in captions stay German.
    return m_translator ? m_translator->translate(text) : text;
}

QWidget* WidgetsUi::dialogParent() const
{
    // m_owner is a QPointer, so a destroyed owner reads as null and the active window is used
    // instead.
    return m_owner ? m_owner.data() : QApplication::activeWindow();
}

void WidgetsUi::addProgressView(RunProgressView* view)
{
    // A view registered twice would get every update twice.
    if (!m_views.contains(view))
        m_views.append(view);
}

void WidgetsUi::removeProgressView(RunProgressView* view)
{
    m_views.removeAll(view);
}

int WidgetsUi::messageBox(const QString& text, int buttons, const QString& title)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(title.isEmpty() ? tr(u"%Productname%"_s) : title);
    // CRLF pairs become single line breaks.
    box.setText(QString(text).replace(u"\r\n"_s, u"\n"_s));
    box.setIcon(iconOf(buttons));
    // A system-modal request blocks the whole application and keeps the box above other windows.
    if (buttons & vb::SystemModal) {
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }

    const QList<int> answers = vb::possibleAnswers(buttons);
    QList<QPushButton*> pushButtons;
    // Buttons are added in the order of answers, so pushButtons[i] belongs to answers[i]; the
    // default, escape and result lookups below index on this.
    for (int answer : answers) {
        QString caption;
        switch (answer) {
        case vb::OK:
            caption = tr(u"&OK"_s);
            break;
        case vb::Cancel:
            caption = tr(u"&Abbrechen"_s);
            break;
        case vb::Abort:
            caption = tr(u"&Beenden"_s);
            break;
        case vb::Retry:
            caption = tr(u"&Wiederholen"_s);
            break;
        case vb::Ignore:
            caption = tr(u"&Ignorieren"_s);
            break;
        case vb::Yes:
            caption = m_translator ? yesNoCaption(*m_translator, true) : u"&Ja"_s;
            break;
        default:
            caption = m_translator ? yesNoCaption(*m_translator, false) : u"&Nein"_s;
            break;
        }
        pushButtons.append(box.addButton(caption, roleOf(answer)));
    }
    // defaultAnswer and escapeAnswer must name an offered answer, since the indexOf result indexes
    // pushButtons.
    box.setDefaultButton(pushButtons.at(answers.indexOf(vb::defaultAnswer(buttons))));
    box.setEscapeButton(pushButtons.at(answers.indexOf(escapeAnswer(buttons))));
    box.exec();
    // A box closed without one of these buttons gives -1 here and returns the escape answer, as
    // Escape would.
    const qsizetype clicked = pushButtons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return clicked < 0 ? escapeAnswer(buttons) : answers.at(clicked);
}

std::optional<QString> WidgetsUi::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(title.isEmpty() ? tr(u"%Productname%"_s) : title);
    dialog.setLabelText(QString(prompt).replace(u"\r\n"_s, u"\n"_s));
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(tr(u"&OK"_s));
    dialog.setCancelButtonText(tr(u"&Abbrechen"_s));
    // Cancelling gives nullopt, which is distinct from an accepted empty text.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QStringList WidgetsUi::nameFilters(const QString& filter)
{
    // Fields alternate between description and patterns; trailing empty fields are dropped, so a
    // filter ending in "|" still pairs up.
    QStringList parts = filter.split(u'|');
    while (!parts.isEmpty() && parts.last().trimmed().isEmpty())
        parts.removeLast();
    // For example, "*.txt" alone becomes the pair "*.txt"|"*.txt".
    if (parts.size() == 1)
        parts.append(parts.first()); // a bare pattern list describes itself

    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            patterns.append(trimmed == u"*.*"_s ? u"*"_s : trimmed); // every file, with or without a dot
        }
        QString description = parts.at(i).trimmed();
        // An existing "(...)" list is cut off the description and rebuilt from the patterns: "Text
        // (*.x)|*.x" gives "Text (*.x)".
        const qsizetype open = description.lastIndexOf(u'(');
        if (open >= 0 && description.endsWith(u')'))
            description = description.left(open).trimmed();
        const QString patternText = patterns.join(u' ');
        // A missing description, or one equal to its patterns, leaves only the patterns, so
        // "*.txt|*.txt" gives "*.txt" and not "*.txt (*.txt)".
        if (description.isEmpty() || description == parts.at(i + 1).trimmed())
            filters.append(patternText);
        else
            filters.append(description + u" ("_s + patternText + u')');
    }
    return filters;
}

QString WidgetsUi::fileDialog(const FileDialogRequest& request, bool save)
{
    constexpr int overwritePrompt = 0x2;
    QString title = request.title;
    if (title.isEmpty())
        title = save ? tr(u"Speichern unter"_s) : tr(u"Öffnen"_s);
    QFileDialog dialog(dialogParent(), title, request.initialFolder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Without the overwritePrompt flag, the dialog's own overwrite confirmation is turned off.
    if (save && !(request.flags & overwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.filter.isEmpty())
        dialog.setNameFilters(nameFilters(request.filter));
    QString suffix = request.defaultExtension;
    // Strips a leading "*." or "."; "*.txt" and ".txt" both give "txt". "*.*" leaves "*", a
    // wildcard, so no default suffix is set.
    suffix.remove(0, suffix.startsWith(u"*."_s) ? 2 : suffix.startsWith(u'.') ? 1 : 0);
    if (!suffix.contains(u'*'))
        dialog.setDefaultSuffix(suffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string when nothing was selected, the same as a cancel.
    return dialog.selectedFiles().value(0);
}

QString WidgetsUi::openFileDialog(const FileDialogRequest& request)
{
    return fileDialog(request, false);
}

QString WidgetsUi::saveFileDialog(const FileDialogRequest& request)
{
    return fileDialog(request, true);
}

QString WidgetsUi::chooseJob(const QString& jobFolder, bool allowEdit)
{
    return m_jobChooser ? m_jobChooser(jobFolder, allowEdit) : QString();
}

int WidgetsUi::askEncryptionPassword()
{
    return m_encryptionPassword ? m_encryptionPassword() : 2;
}

FilePasswordAnswer WidgetsUi::askFilePassword(const QString& file, const QString& question)
{
    if (m_filePassword)
        return m_filePassword(file, question);
    return {QString(), true, false};
}

CancelCopyChoice WidgetsUi::askCancelCopy(const QString& destinationFile)
{
    return m_cancelCopy ? m_cancelCopy(destinationFile) : CancelCopyChoice::DeleteFile;
}

DriveFullAnswer WidgetsUi::askDriveFull(const DriveFullQuestion& question)
{
    return m_driveFull ? m_driveFull(question) : UiPort::askDriveFull(question);
}

void WidgetsUi::setStatusText(const QString& text)
{
    // Each progress call forwards to every view in registration order; with none registered the
    // update is dropped.
    for (RunProgressView* view : m_views)
        view->setStatusText(text);
}

void WidgetsUi::setFileText(const QString& text)
{
    for (RunProgressView* view : m_views)
        view->setFileText(text);
}

void WidgetsUi::setItemPaths(const QString& source, const QString& destination)
{
    for (RunProgressView* view : m_views)
        view->setItemPaths(source, destination);
}

void WidgetsUi::setProgress(ProgressBar bar, int percent)
{
    for (RunProgressView* view : m_views)
        view->setProgress(bar, percent);
}

void WidgetsUi::setTimeLeftText(const QString& text)
{
    for (RunProgressView* view : m_views)
        view->setTimeLeftText(text);
}

void WidgetsUi::runStarted()
{
    for (RunProgressView* view : m_views)
        view->runStarted();
}

void WidgetsUi::runFinished()
{
    for (RunProgressView* view : m_views)
        view->runFinished();
}

void WidgetsUi::setTrayTip(const QString& text)
{
    for (RunProgressView* view : m_views)
        view->setTrayTip(text);
}

void WidgetsUi::addRunMessage(const RunMessage& message)
{
    // Once a sink is installed, it takes every message and nothing goes to stderr.
    if (m_runMessages) {
        m_runMessages(message);
        return;
    }
    // No message window yet: the message must not be lost.
    const QString line = message.time.toString(u"HH:mm:ss"_s) + u" ["_s + message.iconWord + u"] "_s +
                         QString(message.text).replace(u"\r\n"_s, u"\n"_s) + u'\n';
    std::fputs(line.toUtf8().constData(), stderr);
}
