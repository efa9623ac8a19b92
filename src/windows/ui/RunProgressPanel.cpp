/*
 * Builds and drives the progress panel that replaces the item list during a run: labels for the
 * item counter, source, destination, current file and time left, and bars for the whole run, the
 * item and the current file. startRun resets every label and bar before a run, and the setters
 * then take the run's reports. tick, called by the window's status timer, compares the item bar
 * and file label with their values at the previous tick to decide whether the file bar shows
 * reported progress or a moving indicator. The full source path is kept in m_sourceText and
 * shortened again whenever it or the panel's size changes.
 */
#include "windows/ui/RunProgressPanel.h"

#include "engine/AppContext.h"

#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// All three bars share this setup: a 0 to 100 percentage range with no text drawn on the bar.
QProgressBar* newBar(QWidget* parent, const QString& name)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    return bar;
}
} // namespace

RunProgressPanel::RunProgressPanel(AppContext& ctx, QWidget* parent)
    : QFrame(parent), m_ctx(ctx), m_status(new QLabel(this)), m_source(new QLabel(this)),
      m_destination(new QLabel(this)), m_file(new QLabel(this)), m_timeLeft(new QLabel(this)),
      m_itemBar(newBar(this, u"ProgressBarItem"_s)), m_totalBar(newBar(this, u"ProgressBarTotal"_s)),
      m_fileBar(newBar(this, u"ProgressBarFile"_s))
{
    setObjectName(u"picbackup"_s);
    setFrameShape(QFrame::StyledPanel);
    m_status->setObjectName(u"lblAnzahlBackups"_s);
    m_source->setObjectName(u"lblBackupFrom"_s);
    m_destination->setObjectName(u"lblBackupTo"_s);
    m_file->setObjectName(u"lblFile"_s);
    // Plain text keeps characters in paths and file names from being read as rich-text markup. The
    // Ignored horizontal policy lets the layout shrink these labels below their text's width.
    for (QLabel* path : {m_source, m_destination, m_file}) {
        path->setTextFormat(Qt::PlainText);
        path->setMinimumWidth(1); // long paths must not widen the window
        path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    m_status->setTextFormat(Qt::PlainText);
    m_timeLeft->setObjectName(u"lblTimeLeft"_s);
    m_timeLeft->setTextFormat(Qt::PlainText);

    auto* form = new QFormLayout;
    form->addRow(ctx.tr(u"Anzahl Backups:"_s), m_status);
    form->addRow(ctx.tr(u"Aktueller Pfad:"_s), m_source);
    form->addRow(ctx.tr(u"Sichern nach:"_s), m_destination);
    form->addRow(m_file);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_totalBar);
    layout->addWidget(m_timeLeft);
    layout->addWidget(m_itemBar);
    layout->addWidget(m_fileBar);
    layout->addStretch();
    // At first only the total bar is visible; setProgress shows the item and file bars once the
    // run reports them.
    m_itemBar->hide();
    m_fileBar->hide();
}

void RunProgressPanel::startRun(int itemCount)
{
    m_itemBar->setValue(0);
    m_itemBar->hide();
    m_totalBar->setValue(0);
    m_fileBar->hide();
    m_fileBar->setValue(0);
    // The counter starts at item 1 of itemCount; for five active items it reads "1 von 5 in
    // Arbeit...".
    m_status->setText(m_ctx.tr(u"%1 von %2 in Arbeit..."_s, {u"1"_s, QString::number(itemCount)}));
    m_file->clear();
    m_timeLeft->clear();
    setItemPaths(QString(), QString());
    // The bars' range is 0..100, so -1 never equals a bar's value. The first tick after startRun
    // therefore always counts as movement and never starts the moving indicator.
    m_lastItemValue = -1;
    m_lastFileText.clear();
}

void RunProgressPanel::tick()
{
    // Movement means a new item percentage or a new file name since the last tick. On movement,
    // the file bar stays visible only if a real file percentage arrived in between. Without
    // movement, the bar is shown; unless real progress came in, it advances by 10 and wraps back
    // to 0 once it has reached 100 (for example 90, 100, 0, 10).
    const bool moved = m_itemBar->value() != m_lastItemValue || m_file->text() != m_lastFileText;
    m_lastItemValue = m_itemBar->value();
    m_lastFileText = m_file->text();
    if (moved) {
        m_fileBar->setVisible(m_fileProgressSinceTick);
    } else {
        m_fileBar->show();
        if (!m_fileProgressSinceTick)
            m_fileBar->setValue(m_fileBar->value() >= m_fileBar->maximum() ? 0 : m_fileBar->value() + 10);
    }
    // The flag is cleared on every tick, so it only covers reports that arrive between two ticks.
    m_fileProgressSinceTick = false;
}

void RunProgressPanel::setStatusText(const QString& text)
{
    m_status->setText(text);
}

void RunProgressPanel::setFileText(const QString& text)
{
    m_file->setText(text);
}

void RunProgressPanel::setItemPaths(const QString& source, const QString& destination)
{
    m_sourceText = source;
    m_source->setToolTip(source);
    showElidedSource();
    m_destination->setText(destination);
}

void RunProgressPanel::showElidedSource()
{
    // The text is shortened from the whole path in m_sourceText, not from the label's current
    // text, so a label that grows can show more of the path again.
    m_source->setText(m_source->fontMetrics().elidedText(m_sourceText, Qt::ElideMiddle, m_source->width()));
}

void RunProgressPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The label's width follows the panel's, so the path is shortened again on every resize, after
    // the base class has handled the event.
    showElidedSource();
}

void RunProgressPanel::setTimeLeftText(const QString& text)
{
    m_timeLeft->setText(text);
}

void RunProgressPanel::setProgress(ProgressBar bar, int percent)
{
    switch (bar) {
    case ProgressBar::Item:
        m_itemBar->setValue(percent);
        m_itemBar->show();
        break;
    case ProgressBar::Total:
        m_totalBar->setValue(percent);
        break;
    case ProgressBar::File:
        m_fileBar->setValue(percent);
        m_fileBar->show();
        // Tells the next tick that real file progress arrived, so tick neither advances the bar by
        // itself nor hides it.
        m_fileProgressSinceTick = true;
        break;
    // Silent reports change nothing on the panel.
    case ProgressBar::Silent:
        break;
    }
}
