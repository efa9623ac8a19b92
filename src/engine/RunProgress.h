#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <deque>
#include <optional>

// What the progress views show of a run at one moment.
struct RunFigures {
    int totalPercent = 0; // the whole run; never less than before
    int itemPercent = 0;  // the item in progress
    qint64 bytesCopied = 0;
    std::optional<double> bytesPerSecond; // unknown for the first seconds
    std::optional<qint64> secondsLeft;    // unknown for the first seconds, and while nothing moves
};

// The progress of a run over all its items: the files walked against the files expected (the items' counts),
// the bytes copied, the speed over the last seconds and the time left. The caller tells the time: the updates
// of the views follow the program's clock, at most ten a second.
class RunProgress {
public:
    static constexpr qint64 UpdateIntervalMs = 100;
    static constexpr qint64 RateWindowMs = 5000;  // the speed of the last five seconds, not since the start
    static constexpr qint64 MinimumDataMs = 3000; // no speed or time left before three seconds of data
    static constexpr int FilesBetweenLooks = 64;  // unchanged files pass in microseconds: the clock costs more

    // A run begins over its active items, in their order: each with its number of files where that is known
    // before the item starts (a remembered count), nothing where it is counted when the item starts.
    void start(const QDateTime& now, const QList<std::optional<qint64>>& itemCounts);
    // The next item begins (the previous one is done with the files it walked), and the item's files are counted.
    void nextItem(const QString& source);
    void itemCounted(qint64 files);
    // One file of the item was walked (copied, unchanged, excluded or failed). True when it is worth asking the
    // clock whether an update is due: after a copy, else after every FilesBetweenLooks files.
    bool fileWalked();
    // The copy of the current file has written transferred bytes so far; the whole file was copied with size
    // (the bytes its copy reported are not counted twice). copyReported: the copy of the file told its bytes.
    void copyProgress(qint64 transferred);
    void fileCopied(qint64 size);
    bool copyReported() const { return m_copyReported; }
    // The run ends: its bar is full when it went through all its items, else it stays where it was.
    void finish(bool completed);

    // True when the views are to be updated at now: the first time, then at most every UpdateIntervalMs.
    bool updateDue(const QDateTime& now);
    // The figures at the last due update.
    RunFigures figures() const;
    const QString& itemSource() const { return m_itemSource; }

private:
    struct Sample {
        qint64 msecs;
        qint64 files;
        qint64 bytes;
    };

    qint64 filesDone() const { return m_doneBefore + m_itemWalked; }
    qint64 filesExpected() const;
    // The files of an item whose count is not known yet: as many as the known items hold on average.
    qint64 guessedCount() const;

    QDateTime m_start;
    QDateTime m_lastUpdate;
    std::deque<Sample> m_samples;
    QList<std::optional<qint64>> m_pending; // the items not begun yet
    QList<qint64> m_known;                  // the counts known so far, for the guess
    qint64 m_doneBefore = 0;                // files of the items that are done
    std::optional<qint64> m_itemExpected;
    qint64 m_itemWalked = 0;
    bool m_itemBegun = false;
    qint64 m_bytes = 0;
    qint64 m_fileTransferred = 0;
    bool m_copyReported = false;
    bool m_copiedSinceLook = false;
    int m_filesSinceLook = 0;
    int m_shownPercent = 0;
    bool m_finished = false;
    bool m_completed = false;
    QString m_itemSource;
};
