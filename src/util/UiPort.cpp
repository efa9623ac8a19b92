/*
 * Interprets message box codes: the low three bits pick the button set and the default-button
 * flags pick an answer within it. The base UiPort turns a drive-full question into a Retry/Cancel
 * box.
 */
#include "util/UiPort.h"

#include <QList>

namespace vb {

QList<int> possibleAnswers(int buttons)
{
    switch (buttons & 7) {
    case OKCancel:
        return {OK, Cancel};
    case AbortRetryIgnore:
        return {Abort, Retry, Ignore};
    case YesNoCancel:
        return {Yes, No, Cancel};
    case YesNo:
        return {Yes, No};
    case RetryCancel:
        return {Retry, Cancel};
    default:
        return {OK};
    }
}

int defaultAnswer(int buttons)
{
    const QList<int> answers = possibleAnswers(buttons);
    const int index = (buttons & DefaultButton3) ? 2 : (buttons & DefaultButton2) ? 1 : 0;
    // An index past the set falls back to the first answer: YesNo | DefaultButton3 has two answers
    // and gives Yes.
    return answers.value(index, answers.first());
}

} // namespace vb

DriveFullAnswer UiPort::askDriveFull(const DriveFullQuestion& question)
{
    switch (messageBox(question.text(), vb::RetryCancel | vb::Critical, question.title)) {
    case vb::Retry:
        return DriveFullAnswer::Retry;
    case vb::Cancel:
        return DriveFullAnswer::Stop;
    // Any other answer goes on with the next file.
    default:
        return DriveFullAnswer::GoOn;
    }
}
