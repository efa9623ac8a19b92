/*
 * Builds what() text on demand and rethrows a plain QvError as the subclass its number names, so
 * typed catch handlers still see it.
 */
#include "util/QvError.h"

const char* QvError::what() const noexcept
{
    // Cached in m_what so the pointer stays valid while the error lives; 112 with "No space" gives
    // "[112] No space".
    if (m_what.isEmpty())
        m_what = QString(u'[' + QString::number(m_number) + u"] " + m_description).toUtf8();
    return m_what.constData();
}

void throwTyped(QvError error)
{
    switch (error.number()) {
    case QvErr::UserCancelled:
        throw RunCancelledError(error.description());
    case QvErr::DiskFull:
    case QvErr::DiskFullOld:
        throw DiskFullError(error.description(), error.number());
    case QvErr::SharingViolation:
    case QvErr::FileInUse:
        throw FileInUseError(error.description(), error.number());
    default:
        throw error;
    }
}
