/*
 * Prepares a directory and a command line that run ircd-hybrid from an unpacked package. prepare()
 * writes the configuration, the resolver file and the message of the day, hands them to the
 * server's user, and returns arguments for unshare, the program that program() names. A shell
 * inside the new mount namespace then sets up the mounts, drops root and becomes the server.
 * unavailable() checks the machine's side of this beforehand, and prepare() asks it again before
 * it touches the directory. The log path is remembered in prepare(), so log() has text to give
 * once a server has run.
 */
#include "tests/support/hybridserver.h"

#include "tests/support/nosuchnameserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// Used for the lookup in the user database, for the ownership of the files and for setpriv, so all
// three name the same account.
constexpr char ServerUser[] = "irc";

QString packageDir()
{
    // Empty when the variable is unset. The paths built on it would then point into the system's
    // own /usr, which is why unavailable() tests for that case separately.
    return qEnvironmentVariable("QUORVANE_IRCD_HYBRID_DIR");
}

QString binary()
{
    return packageDir() + QStringLiteral("/usr/sbin/ircd-hybrid");
}

QString moduleDir()
{
    return packageDir() + QStringLiteral("/usr/lib/ircd-hybrid/modules");
}

// True when the file could be opened and the text was accepted for writing. An existing file is
// emptied first, so a second start in the same directory leaves no remains of a longer text.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// Debian's /etc/ircd-hybrid/ircd.conf, cut to one server without operators
// or TLS. Every value is Debian's but those of the class's connection
// counts and of the general block's throttle, marked: with Debian's, a
// test's third client from 127.0.0.1, or its second within two seconds, is
// turned away. The core modules come from the compiled-in path under
// /usr/lib; the paths below serve the MODULE command.
QString configuration(const QString &dir, quint16 port)
{
    // %1 is the port, %2 the directory and %3 the module directory, which stands in two places.
    // The port is filled in first, by a call of its own; the two paths then go in together, so
    // that a percent sign followed by a digit in one path is not taken for a placeholder of the
    // other. With port 6667 the listen block reads "port = 6667;".
    return QStringLiteral(R"(serverinfo {
	name = "irc.test";
	description = "Quorvane test server";
	network_name = "Test";
	network_description = "Quorvane test network";
	hub = no;
	default_max_clients = 512;
	max_nick_length = 15;
	max_topic_length = 300;
};
admin {
	name = "test";
	description = "Quorvane test server";
	email = "<test@localhost>";
};
class {
	name = "users";
	ping_time = 90 seconds;
	number_per_ip_local = 1000;  # Debian: 2
	number_per_ip_global = 1000; # Debian: 8
	max_number = 1000;           # Debian: 100
	cidr_bitlen_ipv4 = 24;
	cidr_bitlen_ipv6 = 120;
	number_per_cidr = 1000;      # Debian: 16
	sendq = 100 kbytes;
	recvq = 2560 bytes;
};
motd {
	mask = "*";
	file = "%2/ircd.motd";
};
listen {
	host = "127.0.0.1";
	port = %1;
};
auth {
	user = "*@*";
	class = "users";
};
resv { mask = "clone*"; reason = "Clone bots"; };
resv { mask = "Global"; reason = "Reserved for services"; };
resv { mask = "ChanServ"; reason = "Reserved for services"; };
resv { mask = "NickServ"; reason = "Reserved for services"; };
resv { mask = "OperServ"; reason = "Reserved for services"; };
resv { mask = "MemoServ"; reason = "Reserved for services"; };
resv { mask = "BotServ"; reason = "Reserved for services"; };
resv { mask = "HelpServ"; reason = "Reserved for services"; };
resv { mask = "HostServ"; reason = "Reserved for services"; };
resv { mask = "StatServ"; reason = "Reserved for services"; };
resv { mask = "#*services*"; reason = "Reserved for services"; };
channel {
	enable_extbans = no;
	disable_fake_channels = yes;
	invite_client_count = 10;
	invite_client_time = 5 minutes;
	invite_delay_channel = 5 seconds;
	invite_expire_time = 1 hour;
	knock_client_count = 1;
	knock_client_time = 5 minutes;
	knock_delay_channel = 1 minute;
	max_channels = 25;
	max_invites = 20;
	max_bans = 100;
	max_bans_large = 500;
	default_join_flood_count = 18;
	default_join_flood_time = 6 seconds;
};
general {
	cycle_on_host_change = yes;
	max_monitor = 50;
	max_accept = 50;
	whowas_history_length = 15000;
	dline_min_cidr = 16;
	dline_min_cidr6 = 48;
	kline_min_cidr = 16;
	kline_min_cidr6 = 48;
	invisible_on_connect = yes;
	kill_chase_time_limit = 30 seconds;
	disable_auth = no;
	default_floodcount = 10;
	default_floodtime = 1 second;
	failed_oper_notice = yes;
	specials_in_ident = 2;
	min_nonwildcard = 4;
	min_nonwildcard_simple = 3;
	anti_nick_flood = yes;
	max_nick_changes = 5;
	max_nick_time = 20 seconds;
	away_count = 2;
	away_time = 10 seconds;
	anti_spam_exit_message_time = 5 minutes;
	ts_warn_delta = 3 seconds;
	ts_max_delta = 15 seconds;
	warn_no_connect_block = yes;
	stats_e_disabled = no;
	stats_m_oper_only = yes;
	stats_o_oper_only = yes;
	stats_P_oper_only = yes;
	stats_u_oper_only = no;
	stats_i_oper_only = yes;
	stats_k_oper_only = yes;
	caller_id_wait = 1 minute;
	opers_bypass_callerid = yes;
	pace_wait_simple = 1 second;
	pace_wait = 10 seconds;
	short_motd = no;
	ping_cookie = no;
	no_oper_flood = yes;
	max_targets = 4;
	throttle_count = 1000;       # Debian: 1
	throttle_time = 0;           # Debian: 2 seconds
	enable_owner = no;
	enable_admin = no;
};
modules {
	path = "%3";
	path = "%3/autoload";
};
log {
	use_logging = yes;
};
)")
        .arg(port)
        .arg(dir, moduleDir());
}

// Gives the server's user the directory and what the test wrote there: a
// QTemporaryDir is for its owner alone, and the server writes its pid file
// and ban databases beside its configuration.
bool handOver(const QString &dir, const QStringList &files)
{
    // The entry lies in static storage that another getpwnam() call may overwrite; nothing in the
    // loop below makes one.
    const passwd *user = ::getpwnam(ServerUser);
    if (!user)
        return false;
    // The directory itself is in the list because the server creates new files in it, which takes
    // write permission on the directory and not just on the files.
    const QStringList paths = QStringList(files) << dir;
    for (const QString &path : paths) {
        // Giving a file to another user needs root. The first failure ends the loop, and paths
        // before it keep their new owner.
        if (::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) != 0)
            return false;
    }
    return true;
}

} // namespace

HybridServer::HybridServer() = default;

// Defined here, where NoSuchNameServer is a complete type: the unique_ptr member cannot delete it
// where it is merely declared.
HybridServer::~HybridServer() = default;

// Checks in the order root, user, unpacked program, and gives the first reason that applies.
QString HybridServer::unavailable()
{
    if (::geteuid() != 0)
        return QStringLiteral("ircd-hybrid runs as user irc in a mount namespace of its own, "
                              "which needs root");
    if (!::getpwnam(ServerUser))
        return QStringLiteral("there is no user irc to run ircd-hybrid as");
    if (packageDir().isEmpty() || !QFileInfo(binary()).isExecutable())
        return QStringLiteral("ircd-hybrid is not unpacked at \"%1\" (QUORVANE_IRCD_HYBRID_DIR): "
                              "tools/packages.sh's unpack_ircd_hybrid does it, as ./test.sh runs")
            .arg(packageDir());
    return QString();
}

QString HybridServer::log() const
{
    // Before the first successful setup the path is empty, the open fails and the result is an
    // empty string.
    QFile file(m_logFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

QString HybridServer::program() const
{
    return QStringLiteral("unshare");
}

QStringList HybridServer::prepare(const QString &dir, quint16 port)
{
    // A command line that ends at once, so that start() fails at once.
    const QStringList failed{QStringLiteral("false")};
    // The configuration has a plain text port and no other, so a request for TLS fails here
    // instead of starting a server that lacks it.
    if (hasTls() || !unavailable().isEmpty())
        return failed;
    // Made on first use and kept in the member: it has to answer for as long as the server runs,
    // and a later start uses the same one.
    if (!m_nameServer)
        m_nameServer = std::make_unique<NoSuchNameServer>();
    // Its address goes into the resolver file below, so without one there is nothing to write.
    if (m_nameServer->address().isEmpty())
        return failed;

    const QString config = dir + QStringLiteral("/ircd.conf");
    const QString resolver = dir + QStringLiteral("/resolv.conf");
    const QString motd = dir + QStringLiteral("/ircd.motd");
    const QString pidFile = dir + QStringLiteral("/ircd.pid");
    m_logFile = dir + QStringLiteral("/ircd.log");
    // A pid file left by a killed server would stop the next one starting.
    QFile::remove(pidFile);
    // The order matters: handOver() changes the owner of files that must exist by then, and the
    // first failure skips the rest.
    const bool written =
        writeFile(config, configuration(dir, port))
        && writeFile(resolver, QStringLiteral("nameserver %1\n").arg(m_nameServer->address()))
        && writeFile(motd, QStringLiteral("Welcome to the test server\n"))
        && handOver(dir, {config, resolver, motd});
    if (!written)
        return failed;

    // The mounts live as long as the namespace, which is the server's: each
    // command execs the next, so the process started is the server itself.
    const QString script =
        QStringLiteral("mount --bind \"$1\" /etc/resolv.conf"
                       " && mount -t overlay overlay -o lowerdir=\"$2\":/usr/lib /usr/lib"
                       " && shift 2"
                       " && exec setpriv --reuid=%1 --regid=%1 --init-groups -- \"$@\"")
            .arg(QLatin1String(ServerUser));
    // The second "sh" becomes $0 of the script, the resolver file $1 and the package's /usr/lib
    // $2. After "shift 2", "$@" starts at the server's binary and holds its whole command line.
    // Private propagation keeps the mounts from reaching the rest of the machine. In the overlay
    // the directory listed first lies on top, so the package's files win over the system's of the
    // same name. setpriv comes last because mounting needs root.
    return {QStringLiteral("--mount"),
            QStringLiteral("--propagation"),
            QStringLiteral("private"),
            QStringLiteral("--"),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            script,
            QStringLiteral("sh"),
            resolver,
            packageDir() + QStringLiteral("/usr/lib"),
            binary(),
            QStringLiteral("-foreground"),
            QStringLiteral("-configfile"),
            config,
            QStringLiteral("-pidfile"),
            pidFile,
            QStringLiteral("-logfile"),
            m_logFile,
            QStringLiteral("-klinefile"),
            dir + QStringLiteral("/kline.db"),
            QStringLiteral("-dlinefile"),
            dir + QStringLiteral("/dline.db"),
            QStringLiteral("-xlinefile"),
            dir + QStringLiteral("/xline.db"),
            QStringLiteral("-resvfile"),
            dir + QStringLiteral("/resv.db")};
}
