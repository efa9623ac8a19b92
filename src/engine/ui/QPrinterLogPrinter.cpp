/*
 * Draws log lines as text onto a QPrinter with a QPainter. beginDocument checks there is a target,
 * starts the painter and measures the font against the printer; printLine puts each line one line
 * height below the last and starts a new page when it would not fit. endDocument or the destructor
 * finish the painter.
 */
#include "engine/ui/QPrinterLogPrinter.h"

#include <QFontMetrics>
#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::StringLiterals;

// m_ownPrinter is declared before m_printer, so it already exists when the reference binds to it.
QPrinterLogPrinter::QPrinterLogPrinter()
    : m_ownPrinter(std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter())), m_printer(*m_ownPrinter)
{
}

QPrinterLogPrinter::QPrinterLogPrinter(QPrinter& printer) : m_printer(printer) {}

QPrinterLogPrinter::~QPrinterLogPrinter()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool QPrinterLogPrinter::beginDocument()
{
    // Without a printer (no CUPS queue) QPrinter falls back to a PDF without a file: nothing is printed.
    const bool native = m_printer.outputFormat() == QPrinter::NativeFormat;
    if (native ? m_printer.printerName().isEmpty() : m_printer.outputFileName().isEmpty())
        return false;
    if (!m_painter.begin(&m_printer))
        return false;
    m_font = QFont(u"Courier New"_s, 10);
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setFixedPitch(true);
    m_font.setBold(false);
    m_font.setItalic(false);
    m_painter.setFont(m_font);
    // Measured on the printer device, so line height and ascent are in the printer's pixels, the
    // units drawText uses.
    const QFontMetrics metrics(m_font, &m_printer);
    m_lineHeight = metrics.lineSpacing();
    m_ascent = metrics.ascent();
    m_y = 0;
    return true;
}

void QPrinterLogPrinter::printLine(const QString& text)
{
    if (!m_painter.isActive())
        return;
    const int pageHeight = m_printer.pageLayout().paintRectPixels(m_printer.resolution()).height();
    // The m_y > 0 test keeps a line taller than the page from producing empty pages.
    if (m_y > 0 && m_y + m_lineHeight > pageHeight) {
        m_printer.newPage();
        m_y = 0;
    }
    m_painter.drawText(0, m_y + m_ascent, text);
    m_y += m_lineHeight;
}

void QPrinterLogPrinter::endDocument()
{
    if (m_painter.isActive())
        m_painter.end();
}
