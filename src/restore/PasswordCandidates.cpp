/*
 * Hands out password candidates one at a time for each file, filling the list on the first call
 * only; a call for another file starts again at the first candidate.
 */
#include "restore/PasswordCandidates.h"

#include "platform/ProcessHardening.h"
#include "store/EncryptionPassword.h"
#include "engine/AppContext.h"

FilePasswordAnswer PasswordCandidates::askFilePassword(AppContext& ctx, const QString& file, const QString& question)
{
    if (!m_filled) {
        m_candidates = {EncryptionPassword::read(ctx.registry), QString(), QString()};
        m_filled = true;
    }
    if (file != m_lastFile) {
        m_lastFile = file;
        m_position = 0;
    }
    if (m_position < m_candidates.size())
        return {m_candidates.at(m_position++), false, false};

    // The position is reset, so if the typed answer fails too, the next call tries every candidate
    // again, the new one included.
    m_position = 0;
    const FilePasswordAnswer answer = ctx.ui.askFilePassword(file, question);
    if (!answer.cancel) {
        if (!answer.password.isEmpty())
            ProcessHardening::protectSecretsInMemory();
        m_candidates.append(answer.password);
    }
    return answer;
}
