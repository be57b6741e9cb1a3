// Writes <count> values named <prefix>0, <prefix>1, ... into a settings file,
// so that tests can run several writers at once.
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: settingswriter FILE PREFIX COUNT\n");
        return 2;
    }
    SettingsStore store(args.at(1));
    const int count = args.at(3).toInt();
    for (int i = 0; i < count; ++i)
        store.WriteRegistryValue(RegistryRoot::CurrentUser, QStringLiteral("\\Software\\QuorVane"),
                                 args.at(2) + QString::number(i), RegistryValue(qint32(i)),
                                 ValueKind::Integer);
    return 0;
}
