/*
 * Finds a per-user directory for runtime files, builds file paths inside it and checks who is at
 * the other end of a socket. Paths depend only on the directory, kind and name, so processes that
 * agree on these meet at the same file.
 */
#include "runtimedir.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace {

// lstat does not follow a final symlink, so a link fails the directory test. Any group or other
// bit fails too: 0750 & 077 is 050.
bool isPrivateDirectory(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString encodeName(const QString& name)
{
    QString out;
    const QByteArray utf8 = name.toUtf8();
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           u == '.' || u == '_' || u == '-';
        if (plain)
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    // A Unix socket path is limited to 107 bytes; keep names well below that.
    if (out.size() > 48)
        out = QLatin1Char('~') +
              QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha1).toHex());
    return out;
}

} // namespace

bool ensurePrivateDirectory(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Creating first and examining only on EEXIST leaves no gap between a check and the creation.
    if (::mkdir(native.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString runtimeDirectory()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    // An unsuitable directory from the environment is passed over and left unchanged; only the
    // fallback has its mode corrected.
    if (!xdg.isEmpty() && isPrivateDirectory(xdg))
        return QFile::decodeName(xdg);
    const QString fallback = QStringLiteral("/tmp/runtime-%1").arg(::geteuid());
    return ensurePrivateDirectory(fallback) ? fallback : QString();
}

QString runtimeFilePath(const QString& kind, const QString& name)
{
    const QString dir = runtimeDirectory();
    if (dir.isEmpty())
        return {};
    return dir + QLatin1Char('/') + kind + QLatin1Char('-') + encodeName(name);
}

bool peerIsSameUser(qintptr socketDescriptor)
{
    struct ucred cred;
    socklen_t size = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return false;
    return cred.uid == ::geteuid();
}

} // namespace sys
