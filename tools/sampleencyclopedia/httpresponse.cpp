/*
 * Builds the responder's answers, each factory filling the fields in their declared order, so
 * reordering the struct's members would break these lists. The connection later asks reasonPhrase
 * for the words of the status line.
 */
#include "tools/sampleencyclopedia/httpresponse.h"

HttpResponse HttpResponse::html(int status, const QByteArray &body)
{
    return {status, "text/html; charset=utf-8", body, {}, "no-store"};
}

HttpResponse HttpResponse::text(int status, const QByteArray &body)
{
    return {status, "text/plain; charset=utf-8", body, {}, "no-store"};
}

HttpResponse HttpResponse::json(int status, const QByteArray &body)
{
    return {status, "application/json; charset=utf-8", body, {}, "no-store"};
}

HttpResponse HttpResponse::none()
{
    // The other fields keep their defaults, status 200 included, so a caller has to look at
    // withheld before sending.
    HttpResponse response;
    response.withheld = true;
    return response;
}

HttpResponse HttpResponse::redirect(const QByteArray &location)
{
    return {302, "text/plain; charset=utf-8", "Found", {{"Location", location}}, "no-store"};
}

QByteArray HttpResponse::reasonPhrase() const
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    // A status not listed above is still sent, with this phrase.
    default:
        return "Unknown";
    }
}
