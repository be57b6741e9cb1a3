#pragma once

#include <QString>

// Names that the system's name look-up answers the way a test needs.
// Linking this into a test puts its getaddrinfo() in front of the system's
// for the whole process; every other name goes to the system.
namespace TestNameServer {

// A name server that does not answer, without one: a look-up of this name
// is held up until release() (or a minute has gone), then fails.
QString heldUpHost();
// How many look-ups of it have begun.
int heldUpLookups();
// Lets every held look-up fail now, and those to come at once.
void release();

// A server with two addresses on loopback, of which the first (127.0.0.2)
// refuses every connection to a server that listens on 127.0.0.1 alone.
QString twoAddressHost();

} // namespace TestNameServer
