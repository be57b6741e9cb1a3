/*
 * Carries a chosen game across a restart as one compact JSON text in the settings store. keep()
 * overwrites the stored value; take() reads it, blanks it and only then judges what it held. Both
 * get the time in milliseconds from their caller, so the two times must come from the same clock.
 */
#include "app/nextgame.h"

#include "settings/settingsstore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString Key = QStringLiteral("\\Software\\QuorVane\\NextGame");
// The game and when it was kept, in one value: kept whole or not at all.
const QString Value = QStringLiteral("Game");

void write(SettingsStore &store, const QString &text)
{
    store.WriteRegistryValue(RegistryRoot::CurrentUser, Key, Value, text, ValueKind::String);
}

} // namespace

void NextGame::keep(SettingsStore &store, const GameChoice &game, qint64 now)
{
    // keptAt goes in as decimal text because take() reads it with toString(); a JSON number there
    // would come back as an empty string and the game would be refused.
    const QJsonObject kept{
        {QStringLiteral("nick"), game.nick},
        {QStringLiteral("channel"), game.channel},
        {QStringLiteral("target"), game.target},
        {QStringLiteral("start"), game.start},
        {QStringLiteral("host"), game.host},
        {QStringLiteral("setOut"), game.setOut},
        {QStringLiteral("followHost"), game.followHost},
        {QStringLiteral("keepsChannel"), game.keepsChannel},
        {QStringLiteral("keptAt"), QString::number(now)},
    };
    write(store, QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
}

std::optional<GameChoice> NextGame::take(SettingsStore &store, qint64 now)
{
    RegistryValue value;
    store.ReadRegistryValue(RegistryRoot::CurrentUser, Key, Value, value);
    const QString text = value.toText();
    if (text.isEmpty())
        return std::nullopt;
    // Blanked before parsing, so a stale or malformed game is used up as well.
    write(store, QString());
    const QJsonObject kept = QJsonDocument::fromJson(text.toUtf8()).object();
    bool isNumber = false;
    const qint64 keptAt = kept.value(QStringLiteral("keptAt")).toString().toLongLong(&isNumber);
    GameChoice game;
    game.nick = kept.value(QStringLiteral("nick")).toString();
    game.channel = kept.value(QStringLiteral("channel")).toString();
    game.target = kept.value(QStringLiteral("target")).toString();
    game.start = kept.value(QStringLiteral("start")).toString();
    game.host = kept.value(QStringLiteral("host")).toBool();
    game.setOut = kept.value(QStringLiteral("setOut")).toBool();
    game.followHost = kept.value(QStringLiteral("followHost")).toBool();
    game.keepsChannel = kept.value(QStringLiteral("keepsChannel")).toBool();
    // A game kept at 1,000,000 is accepted up to 1,060,000 and refused at 1,060,001, or at 999,999
    // if the clock was set back. Text that is no JSON object fails here too, having no keptAt.
    if (!isNumber || now < keptAt || now - keptAt > FreshForMs || game.nick.isEmpty()
        || !game.channel.startsWith(QLatin1Char('#')) || game.target.isEmpty())
        return std::nullopt;
    return game;
}
