#include "Styles.h"

TcxStyle::TcxStyle(QObject *AOwner)
    : QObject(AOwner)
{
}

void TcxStyle::SetFont(const QFont &AFont)
{
    Font = AFont;
    HasFont = true;
}

QFont FuenteSegoe(int AHeight, QFont::Weight AWeight)
{
    [[maybe_unused]] static const bool substitutes = [] {
        QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                                   {QStringLiteral("Selawik"), QStringLiteral("Noto Sans"),
                                    QStringLiteral("DejaVu Sans Condensed")});
        return true;
    }();
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(AHeight);
    font.setWeight(AWeight);
    return font;
}

TcxStyleRepository::TcxStyleRepository(QObject *AOwner)
    : QObject(AOwner)
{
}

TcxStyle *TcxStyleRepository::CreateStyle(const QString &AName)
{
    auto *style = new TcxStyle(this);
    style->setObjectName(AName);
    return style;
}
