/*
 * Loads an INI file of translations into a table of languages, each mapping case-folded English
 * texts to translations, and serves them to Qt as a translator for the chosen locale.
 * CargarDelPrograma ties the steps together: it finds the file, loads it, chooses the locale, then
 * installs the translator. SetActive keeps the active flag and the application's list of
 * translators in step, and the destructor deactivates so that the application no longer holds this
 * object.
 */
#include "Localizer.h"

#include "Application.h"
#include "IniFiles.h"
#include "platform/text/Exceptions.h"

#include <QCoreApplication>
#include <QFileInfo>

TcxLocalizer::TcxLocalizer(QObject *AOwner)
    : QTranslator(AOwner)
{
}

TcxLocalizer::~TcxLocalizer()
{
    // Deactivating here removes the translator from the application if it was installed.
    SetActive(false);
}

void TcxLocalizer::LoadFromFile(const QString &AFileName)
{
    FFileName = AFileName;
    // The table is cleared before the read, so a file that cannot be read leaves no languages
    // rather than those of a file loaded before.
    FLanguages.clear();
    const TIniFile ini(AFileName);
    // One read of the file for every text.
    const TIniFile::TReadBatch lectura;
    QStringList sections;
    try {
        sections = ini.ReadSections();
    } catch (const EIniFileException &) {
        return; // not a regular file, or too large: the English texts stay
    }
    for (const QString &section : std::as_const(sections)) {
        bool ok = false;
        const int locale = section.toInt(&ok);
        // Only sections whose names read as numbers are languages. A later section with a number
        // already seen is skipped, so the first one wins.
        if (!ok || FLanguages.contains(locale))
            continue;
        // The language's entry is made before any text is read, so a section whose translations
        // are all empty still counts for HasLanguage.
        QHash<QString, QString> &texts = FLanguages[locale];
        for (const QString &key : ini.ReadSection(section)) {
            // Folding makes "Append Record" and "append record" the same key, and the first one
            // read keeps its translation.
            const QString folded = key.toCaseFolded();
            if (texts.contains(folded))
                continue;
            // An empty translation leaves the English text.
            const QString text = ini.ReadString(section, key, QString());
            if (!text.isEmpty())
                texts.insert(folded, text);
        }
    }
}

QString TcxLocalizer::ArchivoDelPrograma(const QString &ANombre)
{
    // A settings folder made by the command line or by hand has none: then the
    // copy shipped with the program (an installed program's data folder, else
    // the executable's folder) serves.
    const QString shipped = Application::ShippedDataDir().isEmpty() ? Application::ExeDir()
                                                                    : Application::ShippedDataDir();
    for (const QString &carpeta : {Application::SettingsDir(), shipped}) {
        const QFileInfo archivo(carpeta + ANombre);
        if (archivo.isFile())
            return archivo.filePath();
    }
    return QString();
}

bool TcxLocalizer::CargarDelPrograma(const QString &ANombre, int ALocale)
{
    const QString archivo = ArchivoDelPrograma(ANombre);
    if (archivo.isEmpty())
        return false;
    LoadFromFile(archivo);
    SetLocale(ALocale);
    SetActive(true);
    return true;
}

void TcxLocalizer::SetActive(bool AValue)
{
    if (AValue == FActive)
        return;
    FActive = AValue;
    // With no application there is nothing to install into; the flag still records the request.
    if (QCoreApplication::instance() == nullptr)
        return;
    if (AValue)
        QCoreApplication::installTranslator(this);
    else
        QCoreApplication::removeTranslator(this);
}

QString TcxLocalizer::Translate(const QString &AText) const
{
    const auto language = FLanguages.constFind(FLocale);
    if (language == FLanguages.constEnd())
        return QString();
    return language->value(AText.toCaseFolded());
}

// Context and disambiguation are ignored, so an English text has the same translation wherever it
// appears.
QString TcxLocalizer::translate(const char *, const char *ASourceText, const char *, int) const
{
    if (ASourceText == nullptr)
        return QString();
    return Translate(QString::fromUtf8(ASourceText));
}

bool TcxLocalizer::isEmpty() const
{
    // Also true when the chosen locale was never loaded, since value() then gives an empty table.
    return FLanguages.value(FLocale).isEmpty();
}
