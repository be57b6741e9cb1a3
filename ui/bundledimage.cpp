/*
 * Decodes PNG pictures, either at once or behind a future; a picture that cannot be read comes
 * back as a null image.
 */
#include "ui/bundledimage.h"

#include <QImageReader>

#include <system_error>

QImage readBundledPng(const QString &path)
{
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

std::future<QImage> readBundledPngAside(const QString &path)
{
    try {
        return std::async(std::launch::async, readBundledPng, path);
    } catch (const std::system_error &) {
        // Deferred reading starts only when the future is waited on.
        return std::async(std::launch::deferred, readBundledPng, path);
    }
}
