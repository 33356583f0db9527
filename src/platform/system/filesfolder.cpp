#include "filesfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

namespace {

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(home))
        return home;
    // No usable $HOME (a service, a stripped environment): the account's home.
    if (const passwd* account = ::getpwuid(::geteuid()); account && account->pw_dir)
        return QFile::decodeName(account->pw_dir);
    return QDir::rootPath();
}

// Creates the missing folders of `path`, each with mode 0700; existing ones are left as they are.
void makeFolders(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    qsizetype from = 1;
    while (from <= clean.size()) {
        qsizetype end = clean.indexOf(QLatin1Char('/'), from);
        if (end < 0)
            end = clean.size();
        ::mkdir(QFile::encodeName(clean.left(end)).constData(), 0700);
        from = end + 1;
    }
}

} // namespace

bool canCreateFilesIn(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Only a file system without unnamed files leaves the question open.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return false;
    QTemporaryFile probe(withSlash(folder) + QStringLiteral(".kinovue-probe-XXXXXX"));
    return probe.open();
}

QString userFilesFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(base))
        base = homeFolder() + QStringLiteral("/.config");
    return withSlash(QDir::cleanPath(base + QStringLiteral("/kinovue")));
}

QString filesFolder(const QString& executableFolder)
{
    if (canCreateFilesIn(executableFolder))
        return withSlash(executableFolder);
    const QString folder = userFilesFolder();
    // A folder that cannot be made shows up at the first write, whose message names the file.
    makeFolders(folder);
    return folder;
}

} // namespace sys
