#pragma once

#include <QString>

// Where a run's log is printed: one document of lines in Courier New 10. The program prints to the default
// printer; tests print elsewhere.
class LogPrinter {
public:
    static constexpr qsizetype PieceLength = 90;

    virtual ~LogPrinter() = default;

    // Starts the document; false when there is no printer to take it (nothing is printed then).
    virtual bool beginDocument() = 0;
    // Prints one line of text on a line of its own, starting a new page when the page is full.
    virtual void printLine(const QString& text) = 0;
    virtual void endDocument() = 0;

    // Prints a log line in pieces of PieceLength characters, each without leading blanks on a line of its own.
    void printWrapped(const QString& line)
    {
        qsizetype start = 0;
        do {
            const QString piece = line.mid(start, PieceLength);
            qsizetype blanks = 0;
            while (blanks < piece.size() && piece[blanks] == u' ')
                ++blanks;
            printLine(piece.mid(blanks));
            start += PieceLength;
        } while (start < line.size());
    }
};
