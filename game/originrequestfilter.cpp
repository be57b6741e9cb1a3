/*
 * Blocks each web request whose scheme, host or port differs from those of the one origin given at
 * construction.
 */
#include "game/originrequestfilter.h"

OriginRequestFilter::OriginRequestFilter(const QUrl &origin, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_origin(origin)
{}

namespace {

// An https address without a port gets 443, so it matches one that spells out 443.
int effectivePort(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

bool OriginRequestFilter::sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && effectivePort(a) == effectivePort(b);
}

void OriginRequestFilter::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!sameOrigin(info.requestUrl(), m_origin))
        info.block(true);
}
