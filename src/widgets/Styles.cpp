#include "Styles.h"

#include <QStyleOptionButton>
#include <QWidget>

TcxStyle::TcxStyle(QObject *AOwner)
    : QObject(AOwner)
{
}

void TcxStyle::SetFont(const QFont &AFont)
{
    Font = AFont;
    HasFont = true;
}

const QList<TSustitutoSegoe> &SustitutosSegoe()
{
    static const QList<TSustitutoSegoe> list{
        {QStringLiteral("Selawik"), QString()},
        {QStringLiteral("Noto Sans"), QStringLiteral("fonts-noto-core")},
        {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("fonts-dejavu-extra")},
        {QStringLiteral("DejaVu Sans"), QStringLiteral("fonts-dejavu-core")},
    };
    return list;
}

QFont FuenteSegoe(int AHeight, QFont::Weight AWeight)
{
    [[maybe_unused]] static const bool substitutes = [] {
        QStringList families;
        for (const TSustitutoSegoe &s : SustitutosSegoe())
            families << s.Familia;
        QFont::insertSubstitutions(QStringLiteral("Segoe UI"), families);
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

void DrawCheckBox(QPainter *APainter, const QWidget *AWidget, const QRect &ARect, bool AChecked, bool AEnabled)
{
    QStyleOptionButton option;
    option.rect = ARect;
    option.state = (AChecked ? QStyle::State_On : QStyle::State_Off)
                   | (AEnabled ? QStyle::State_Enabled : QStyle::State_None);
    AWidget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, APainter, AWidget);
}
