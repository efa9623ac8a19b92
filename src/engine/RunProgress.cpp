/*
 * Tracks a run's progress across its items. start queues each item's count, and nextItem moves the
 * finished item's walked files into m_doneBefore and takes the next expected count. The walk
 * reports files and bytes as it goes. updateDue samples files and bytes at most every
 * UpdateIntervalMs and raises the shown percent, and figures derives the speed and time left from
 * the oldest and newest samples in the rate window.
 */
#include "engine/RunProgress.h"

#include <cmath>
#include <numeric>

void RunProgress::start(const QDateTime& now, const QList<std::optional<qint64>>& itemCounts)
{
    *this = RunProgress();
    m_start = now;
    m_pending = itemCounts;
    for (const std::optional<qint64>& count : itemCounts)
        if (count)
            m_known.append(*count);
}

void RunProgress::nextItem(const QString& source)
{
    if (m_itemBegun) // the item is done with what it walked, whatever it was expected to hold
        m_doneBefore += m_itemWalked;
    m_itemBegun = true;
    m_itemWalked = 0;
    m_fileTransferred = 0;
    m_itemSource = source;
    // An item beyond the list given to start gets no expected count, so its bar stays at 0 until
    // itemCounted.
    m_itemExpected = m_pending.isEmpty() ? std::nullopt : m_pending.takeFirst();
}

void RunProgress::itemCounted(qint64 files)
{
    // Only a count that was not known in advance joins the average, so a remembered count is not
    // added twice.
    if (!m_itemExpected)
        m_known.append(files);
    m_itemExpected = files;
}

bool RunProgress::fileWalked()
{
    ++m_itemWalked;
    m_fileTransferred = 0;
    m_copyReported = false;
    // After a copy, the counter is not advanced and true is returned at once; otherwise true comes
    // on every 64th file.
    if (!m_copiedSinceLook && ++m_filesSinceLook < FilesBetweenLooks)
        return false;
    m_copiedSinceLook = false;
    m_filesSinceLook = 0;
    return true;
}

void RunProgress::copyProgress(qint64 transferred)
{
    m_copyReported = true;
    // Only growth counts. A report lower than the last adds nothing, and fileCopied(size) adds
    // just what the reports had not yet added: reports of 400 bytes, then a size of 1000, add 400
    // + 600.
    if (transferred > m_fileTransferred) {
        m_bytes += transferred - m_fileTransferred;
        m_fileTransferred = transferred;
    }
}

void RunProgress::fileCopied(qint64 size)
{
    copyProgress(size);
    m_fileTransferred = 0;
    m_copyReported = false;
    m_copiedSinceLook = true;
}

void RunProgress::finish(bool completed)
{
    m_finished = true;
    m_completed = completed;
    if (completed)
        m_shownPercent = 100;
}

qint64 RunProgress::guessedCount() const
{
    if (m_known.isEmpty())
        return 0;
    // An integer average: known counts of 10 and 15 give a guess of 12.
    return std::accumulate(m_known.begin(), m_known.end(), qint64(0)) / m_known.size();
}

qint64 RunProgress::filesExpected() const
{
    const qint64 guess = guessedCount();
    qint64 expected = m_doneBefore;
    if (m_itemBegun)
        expected += qMax(m_itemWalked, m_itemExpected.value_or(guess));
    for (const std::optional<qint64>& count : m_pending)
        expected += count.value_or(guess);
    return expected;
}

bool RunProgress::updateDue(const QDateTime& now)
{
    if (m_finished || !m_start.isValid())
        return false;
    if (m_lastUpdate.isValid() && m_lastUpdate.msecsTo(now) < UpdateIntervalMs)
        return false;
    m_lastUpdate = now;
    const qint64 msecs = m_start.msecsTo(now);
    m_samples.push_back({msecs, filesDone(), m_bytes});
    // The oldest sample kept is the last one at least a window old: the rates span the whole window.
    while (m_samples.size() >= 2 && m_samples[1].msecs <= msecs - RateWindowMs)
        m_samples.pop_front();
    // The percent never drops: 50 files done of 200 expected shows 25, and a larger guess later
    // cannot lower it.
    const qint64 expected = filesExpected();
    if (expected > 0)
        m_shownPercent = qMax(m_shownPercent, int(qMin<qint64>(100, filesDone() * 100 / expected)));
    return true;
}

RunFigures RunProgress::figures() const
{
    RunFigures figures;
    figures.totalPercent = m_shownPercent;
    figures.bytesCopied = m_bytes;
    if (m_completed)
        figures.itemPercent = 100;
    else if (m_itemExpected.value_or(0) > 0)
        figures.itemPercent = int(qMin<qint64>(100, m_itemWalked * 100 / *m_itemExpected));
    // No speed or time left until the newest sample lies at least MinimumDataMs after the start.
    if (m_finished || m_samples.empty() || m_samples.back().msecs < MinimumDataMs)
        return figures;
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const qint64 span = last.msecs - first.msecs;
    if (span <= 0)
        return figures;
    figures.bytesPerSecond = double(last.bytes - first.bytes) * 1000.0 / double(span);
    // Files a second lately; while one long file holds the walk, since the start.
    double filesPerSecond = double(last.files - first.files) * 1000.0 / double(span);
    if (filesPerSecond <= 0)
        filesPerSecond = double(last.files) * 1000.0 / double(last.msecs);
    // For example, 300 files left at 20 files a second gives 15 seconds; ceil turns 15.05 into 16.
    const qint64 remaining = qMax<qint64>(0, filesExpected() - filesDone());
    if (filesPerSecond > 0)
        figures.secondsLeft = qint64(std::ceil(double(remaining) / filesPerSecond));
    return figures;
}
