#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

// Runs action on the next modal dialog with this object name once it is shown (the code under test is then
// blocked in the dialog's exec()); an empty name takes the next modal dialog of any name. Call before the step
// that opens the dialog. When no such dialog shows within timeoutMs the test fails and whatever modal window is
// open is closed, and a dialog that a failed check in action left open is closed too, so that a test never waits
// for ever on a dialog that did not come (or on another one).
inline void onNextModal(const QString& objectName, std::function<void(QDialog*)> action, int timeoutMs = 20000)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(
        timer, &QTimer::timeout, timer, [timer, objectName, waited, timeoutMs, action = std::move(action)] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (dialog && (objectName.isEmpty() || dialog->objectName() == objectName) && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                const QPointer<QDialog> shown(dialog);
                action(dialog);
                if (shown && shown->isVisible() && QTest::currentTestFailed())
                    shown->reject();
                return;
            }
            if (waited.elapsed() < timeoutMs)
                return;
            timer->stop();
            timer->deleteLater();
            QTest::qFail(qPrintable(QStringLiteral("The dialog %1 did not show; open instead: %2")
                                        .arg(objectName, modal ? modal->objectName() : QStringLiteral("none"))),
                         __FILE__, __LINE__);
            if (dialog)
                dialog->reject();
            else if (modal)
                modal->close();
        });
    timer->start();
}
