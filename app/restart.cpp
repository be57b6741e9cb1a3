#include "restart.h"

#include <QCoreApplication>
#include <QProcess>

bool startDetachedProcess(const QString &program)
{
    return QProcess::startDetached(program, QStringList());
}

void RestartApplication(const ProcessStarter &start)
{
    start(QCoreApplication::applicationFilePath());
    QCoreApplication::exit(0);
}
