#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>

// The translations of the program's own widget texts (navigator hints, card
// view texts...), read from an INI file such as cxsp.ini: one section per
// language, named by its numeric identifier (2058 for Spanish, Mexico),
// mapping each English text to its translation:
//
//   [2058]
//   Append record=Agregar registro
//
// Keys and values are read by TIniFile's rules (letter case of the English
// text ignored, first one wins). While active, the localizer is installed in
// the application as a translator; texts it lacks fall through to the
// translators installed before it.
class TcxLocalizer : public QTranslator
{
    Q_OBJECT

public:
    explicit TcxLocalizer(QObject *AOwner = nullptr);
    ~TcxLocalizer() override;

    // Reads every language of the file; a missing file gives none. Raises the
    // INI file's errors otherwise.
    void LoadFromFile(const QString &AFileName);

    // The program's file of translations of that name (cxsp.ini): the
    // settings folder's, else the copy shipped beside the executable; empty
    // when neither exists.
    static QString ArchivoDelPrograma(const QString &ANombre);
    // Loads that file, chooses ALocale and activates the translations, as
    // every program of the suite does at start; false, with nothing loaded,
    // when there is no such file.
    bool CargarDelPrograma(const QString &ANombre, int ALocale);
    const QString &FileName() const { return FFileName; }

    // The language whose texts are used; 0 until one is chosen.
    int Locale() const { return FLocale; }
    void SetLocale(int AValue) { FLocale = AValue; }
    bool HasLanguage(int ALocale) const { return FLanguages.contains(ALocale); }

    bool Active() const { return FActive; }
    void SetActive(bool AValue);

    // The translation of the chosen language, or an empty text.
    QString Translate(const QString &AText) const;

    QString translate(const char *AContext, const char *ASourceText, const char *ADisambiguation = nullptr,
                      int AN = -1) const override;
    bool isEmpty() const override;

private:
    QString FFileName;
    // Language -> case-folded English text -> translation.
    QHash<int, QHash<QString, QString>> FLanguages;
    int FLocale = 0;
    bool FActive = false;
};
