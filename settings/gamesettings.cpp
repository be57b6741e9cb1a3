#include "settings/gamesettings.h"

#include <QStringList>

namespace {

const QString PlainPort = QStringLiteral("6667");
const QString TlsPort = QStringLiteral("6697");

// Only an explicit "no" turns encryption off: a value mistyped must not send
// the player's traffic in clear.
bool isOff(const QString &value)
{
    static const QStringList off{QStringLiteral("0"), QStringLiteral("no"), QStringLiteral("false"),
                                 QStringLiteral("off")};
    return off.contains(value.trimmed(), Qt::CaseInsensitive);
}

} // namespace

GameSettings GameSettings::defaults()
{
    return {
        // A network whose rules let clients like ours meet in channels of
        // their own (they ask only that such channels be secret, which the
        // game makes them), over TLS with certificates that verify.
        QStringLiteral("irc.oftc.net"),
        TlsPort,
        true,
        QString(),
        // The encyclopedia redirects every http address to https, so only an
        // https base is ever seen in a finished navigation.
        QStringLiteral("https://en.wikipedia.org/wiki/"),
        QStringLiteral("qrc:/pages/win.html"),
        QStringLiteral("qrc:/pages/gameover.html"),
        // A reserved name: it can never lead to somebody else's site.
        QStringLiteral("http://quorvane.example"),
    };
}

GameSettings GameSettings::fromEnvironment(const QProcessEnvironment &env)
{
    GameSettings s = defaults();
    const auto take = [&env](const char *name, QString &field) {
        const QString value = env.value(QLatin1String(name));
        if (!value.isEmpty())
            field = value;
    };
    take("QUORVANE_IRC_SERVER", s.ServerHost);
    s.Tls = !isOff(env.value(QStringLiteral("QUORVANE_IRC_TLS")));
    s.ServerPort = s.Tls ? TlsPort : PlainPort;
    take("QUORVANE_IRC_PORT", s.ServerPort);
    take("QUORVANE_IRC_CA_FILE", s.CaFile);
    take("QUORVANE_ARTICLE_BASE_URL", s.ArticleBaseUrl);
    take("QUORVANE_WIN_PAGE_URL", s.WinPageUrl);
    take("QUORVANE_GAME_OVER_PAGE_URL", s.GameOverPageUrl);
    take("QUORVANE_MAKER_URL", s.MakerWebAddress);
    return s;
}
