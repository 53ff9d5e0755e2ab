#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <QtGlobal>

// Writes a number in Spanish words, with grammatical gender, a word after the
// integer part (Moneda) and one after the cents (Centavos). Integer parts of
// 10^19 or more give the mask "# # # # # # # # #".
class TLetras : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double Numero READ Numero WRITE SetNumero)
    Q_PROPERTY(bool Masculino READ Masculino WRITE SetMasculino)
    Q_PROPERTY(QChar Separador READ Separador WRITE SetSeparador)
    Q_PROPERTY(QString Moneda READ Moneda WRITE SetMoneda)
    Q_PROPERTY(QString Centavos READ Centavos WRITE SetCentavos)

public:
    // Separador is the current decimal separator at this moment.
    explicit TLetras(QObject *AOwner = nullptr);

    double Numero() const { return FNumero; }
    void SetNumero(double AValue) { FNumero = AValue; }
    bool Masculino() const { return FMasculino; }
    void SetMasculino(bool AValue) { FMasculino = AValue; }
    QChar Separador() const { return FSeparador; }
    void SetSeparador(QChar AValue) { FSeparador = AValue; }
    QString Moneda() const { return FMoneda; }
    void SetMoneda(const QString &AValue) { FMoneda = AValue; }
    QString Centavos() const { return FCentavos; }
    void SetCentavos(const QString &AValue) { FCentavos = AValue; }

    // The number in words, then Moneda, then " con " and the cents with
    // Centavos. Reading it replaces Numero by its absolute value. Zero gives
    // the empty text; an empty Moneda leaves one space at the end.
    QString AsString();
    // The two decimals of Numero in words followed by Moneda (not Centavos);
    // Numero is left as it was. Raises EConvertError when the text found
    // where the decimals should be is not a number.
    QString Centimos();

private:
    QString Unidades(int n) const;
    QString Decenas(int n) const;
    QString Centenas(int n) const;
    QString Miles(int n) const;
    QString Millones(quint64 x) const;
    QString Billones(quint64 x) const;
    QString Trillones(quint64 x) const;

    double FNumero = 0;
    bool FMasculino = true;
    QChar FSeparador;
    QString FMoneda;
    QString FCentavos;
};
