// Writes the list file and the settings file through the player's own routines, generation after
// generation, until it is killed. Usage: robust_writer <folder> <first generation>
// Prints "started" once it is about to write.
#include "generations.h"
#include "platform/system/atomicfile.h"
#include "platform/system/listfile.h"
#include "platform/system/profilefile.h"

#include <QDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    sys::ProfileFile ini(folder.filePath(QStringLiteral("kinovue.ini")));
    const QString listPath = folder.filePath(QStringLiteral("kinovueCOMBO.txt"));
    std::fputs("started\n", stdout);
    std::fflush(stdout);
    for (int g = std::atoi(argv[2]);; ++g) {
        // As when an entry is added and the window then closed: the list, then the settings one
        // value at a time.
        const sys::EncodedList list = sys::encodeList(gen::listEntries(g), sys::TextEncoding::Utf8);
        if (const sys::FileResult<void> saved = sys::saveAtomically(listPath, list.bytes); !saved) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(listPath), qPrintable(saved.error().reason));
            return 1;
        }
        for (size_t k = 0; k < gen::Keys.size(); ++k) {
            const auto& key = gen::Keys[k];
            const sys::FileResult<void> written = ini.writeInteger(
                QString::fromLatin1(key.section), QString::fromLatin1(key.name), gen::value(g, int(k)));
            if (!written) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(ini.path()), qPrintable(written.error().reason));
                return 1;
            }
        }
    }
}
