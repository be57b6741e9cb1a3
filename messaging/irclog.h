#pragma once

#include <QLoggingCategory>

// What the IRC client reports for maintainers: dropped lines, failed
// connections, handlers that threw. Never shown to players.
Q_DECLARE_LOGGING_CATEGORY(lcIrc)
