#include "app/nextgame.h"

#include "settings/settingsstore.h"

namespace {

const QString Key = QStringLiteral("\\Software\\QuorVane\\NextGame");

QString read(const SettingsStore &store, const QString &name)
{
    RegistryValue value;
    store.ReadRegistryValue(RegistryRoot::CurrentUser, Key, name, value);
    return value.toText();
}

void write(SettingsStore &store, const QString &name, const QString &text)
{
    store.WriteRegistryValue(RegistryRoot::CurrentUser, Key, name, text, ValueKind::String);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void NextGame::keep(SettingsStore &store, const GameChoice &game, qint64 now)
{
    write(store, QStringLiteral("Nick"), game.nick);
    write(store, QStringLiteral("Channel"), game.channel);
    write(store, QStringLiteral("Target"), game.target);
    write(store, QStringLiteral("Start"), game.start);
    write(store, QStringLiteral("Host"), flag(game.host));
    write(store, QStringLiteral("SetOut"), flag(game.setOut));
    write(store, QStringLiteral("FollowHost"), flag(game.followHost));
    write(store, QStringLiteral("KeepsChannel"), flag(game.keepsChannel));
    // Written last: a game is kept whole or not at all.
    write(store, QStringLiteral("KeptAt"), QString::number(now));
}

std::optional<GameChoice> NextGame::take(SettingsStore &store, qint64 now)
{
    bool isNumber = false;
    const qint64 keptAt = read(store, QStringLiteral("KeptAt")).toLongLong(&isNumber);
    if (!isNumber)
        return std::nullopt;
    write(store, QStringLiteral("KeptAt"), QString());
    GameChoice game;
    game.nick = read(store, QStringLiteral("Nick"));
    game.channel = read(store, QStringLiteral("Channel"));
    game.target = read(store, QStringLiteral("Target"));
    game.start = read(store, QStringLiteral("Start"));
    game.host = read(store, QStringLiteral("Host")) == flag(true);
    game.setOut = read(store, QStringLiteral("SetOut")) == flag(true);
    game.followHost = read(store, QStringLiteral("FollowHost")) == flag(true);
    game.keepsChannel = read(store, QStringLiteral("KeepsChannel")) == flag(true);
    if (now < keptAt || now - keptAt > FreshForMs || game.nick.isEmpty()
        || !game.channel.startsWith(QLatin1Char('#')) || game.target.isEmpty())
        return std::nullopt;
    return game;
}
