/*
 * Builds fixture paths and wraps whole-file reads, writes and mode queries, folding failure into
 * the return value.
 */
#include "fixtures.h"

#include <QFile>
#include <QtGlobal>

#include <sys/stat.h>

QString fixturePath(const QString& name)
{
    return qEnvironmentVariable("KINOVUE_FIXTURES") + QLatin1Char('/') + name;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

mode_t modeOf(const QString& path)
{
    struct stat st;
    // The mask drops the file type, set-id and sticky bits, so a regular file gives exactly 0644.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : mode_t(-1);
}
