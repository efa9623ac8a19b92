/*
 * Implements the mailer for runs that are set to mail their log: instead of sending anything, it
 * shows an exclamation message naming the recipient and ignores the body and subject.
 */
#include "app/UnavailableLogMailer.h"

#include "engine/ShowMessage.h"
#include "engine/AppContext.h"

using namespace Qt::StringLiterals;

void UnavailableLogMailer::sendMail(const QString&, const QString&, const QString& mailTo)
{
    MessageRequest request;
    request.text = m_ctx.tr(u"Das Protokoll kann nicht an %1 gesendet werden: Der E-Mail-Versand ist in dieser "
                            u"Version noch nicht verfügbar."_s,
                            {mailTo});
    request.buttons = vb::Exclamation;
    showMessage(m_ctx, request);
}
