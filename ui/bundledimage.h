#pragma once

#include <QImage>

#include <future>

class QString;

// Reads a PNG picture bundled with the program. The format is known, so no
// image format plugin is looked at: probing them would load every one of
// them, and the libraries they need, into the process.
QImage readBundledPng(const QString &path);

// The same on a thread of its own, so that the caller goes on meanwhile (it
// reads there when no thread can be started). A picture is made in any
// thread; only its pixmap belongs to the GUI thread.
std::future<QImage> readBundledPngAside(const QString &path);
