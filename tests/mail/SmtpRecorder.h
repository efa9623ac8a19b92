#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The test mail server (smtp_recorder.py on aiosmtpd) in a process of its own on 127.0.0.1 and a free port;
// ended when the object goes. Each message it took is one JSON record (see the script).
class SmtpRecorder {
public:
    explicit SmtpRecorder(const QStringList& options = {})
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(QV_SOURCE_DIR "/tests/mail/smtp_recorder.py"),
                                    QStringLiteral("--out"), m_folder.path()} +
                            options);
        while (m_port == 0 && m_process.waitForReadyRead(15000)) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT "))
                m_port = line.mid(5).toInt();
        }
        if (m_port == 0)
            m_error = QString::fromUtf8(m_process.readAllStandardError());
    }
    ~SmtpRecorder()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Whether the server listens; otherwise error() says why.
    bool isRunning() const { return m_port != 0; }
    QString error() const { return m_error; }
    int port() const { return m_port; }

    QList<QJsonObject> received() const
    {
        QList<QJsonObject> records;
        for (int n = 1;; ++n) {
            QFile file(m_folder.filePath(QString::number(n) + QStringLiteral(".json")));
            if (!file.open(QIODevice::ReadOnly))
                return records;
            records << QJsonDocument::fromJson(file.readAll()).object();
        }
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
