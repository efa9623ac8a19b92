#pragma once

#include "engine/LogPrinter.h"

#include <QFont>
#include <QPainter>
#include <memory>

class QPrinter;

// Prints a log through QPrinter: to the default printer, or to the printer set up by the caller (a PDF file
// in tests). Courier New 10 (or the system's fixed-pitch font in its place), top to bottom, page after page.
class QPrinterLogPrinter final : public LogPrinter {
public:
    // The default printer.
    QPrinterLogPrinter();
    // A printer the caller owns and keeps alive while printing.
    explicit QPrinterLogPrinter(QPrinter& printer);
    ~QPrinterLogPrinter() override;

    bool beginDocument() override;
    void printLine(const QString& text) override;
    void endDocument() override;

private:
    std::unique_ptr<QPrinter> m_ownPrinter;
    QPrinter& m_printer;
    QPainter m_painter;
    QFont m_font;
    int m_lineHeight = 0;
    int m_ascent = 0;
    int m_y = 0;
};
