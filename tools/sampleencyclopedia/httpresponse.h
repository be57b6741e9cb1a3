#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// One answer of the sample encyclopedia's HTTP responder.
struct HttpResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Asked for afresh every time unless told otherwise: the random page must
    // never come from a cache.
    QByteArray cacheControl = "no-store";
    // No answer at all: the connection goes quiet, as behind a server that
    // hangs, and the client has to give up by itself.
    bool withheld = false;

    static HttpResponse html(int status, const QByteArray &body);
    static HttpResponse text(int status, const QByteArray &body);
    static HttpResponse json(int status, const QByteArray &body);
    static HttpResponse none();
    // A temporary redirect, so that the engine asks again every time.
    static HttpResponse redirect(const QByteArray &location);

    QByteArray reasonPhrase() const;
};
