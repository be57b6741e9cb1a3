#include "ui/bundledimage.h"

#include <QImageReader>

QImage readBundledPng(const QString &path)
{
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
