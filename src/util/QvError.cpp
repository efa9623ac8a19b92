#include "util/QvError.h"

const char* QvError::what() const noexcept
{
    if (m_what.isEmpty())
        m_what = QString(u'[' + QString::number(m_number) + u"] " + m_description).toUtf8();
    return m_what.constData();
}
