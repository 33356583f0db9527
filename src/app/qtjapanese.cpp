/*
 * Makes Japanese the default locale before trying the translation, so dates and numbers follow it
 * even when the load fails.
 */
#include "app/qtjapanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

bool installQtJapanese(QCoreApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ja"), folder)) {
        qWarning("Qt's Japanese translation (qtbase_ja.qm) is not in %s", qPrintable(folder));
        return false;
    }
    // The application owns it from here on, for the rest of the run.
    translator->setParent(&app);
    // release() gives up the pointer without deleting; on the early return above, the unique_ptr
    // still frees the translator.
    return app.installTranslator(translator.release());
}
