/*
 * Defines, once for the program, the logging category that irclog.h declares.
 */
#include "messaging/irclog.h"

Q_LOGGING_CATEGORY(lcIrc, "quorvane.irc")
