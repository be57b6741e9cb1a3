#pragma once

#include <thread>

// Starts fontconfig (its first start reads dozens of configuration files and
// the font caches, the largest part of the lobby's own start) on a thread of
// its own, so that it runs while the toolkit sets up the web engine's
// graphics. Qt's font database, on its first use, finds fontconfig started.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();

    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

    // Waits until fontconfig has started. Before the first font is used: Qt
    // would otherwise start it a second time beside this one.
    void wait();

private:
    std::thread m_thread;
};
