#pragma once

#include <QImage>

class QString;

// Reads a PNG picture bundled with the program. The format is known, so no
// image format plugin is looked at: probing them would load every one of
// them, and the libraries they need, into the process.
QImage readBundledPng(const QString &path);
