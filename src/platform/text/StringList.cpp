/*
 * Implements TStrings over a list of text and integer pairs. Each indexed access calls CheckIndex
 * first, so an out-of-range index raises EListError before the list is touched.
 */
#include "StringList.h"

#include "Exceptions.h"

// AUpper is inclusive: reads pass Count()-1, so on an empty list every index fails, while inserts
// pass Count() so that adding at the end is allowed.
void TStrings::CheckIndex(int AIndex, int AUpper) const
{
    if (AIndex < 0 || AIndex > AUpper)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

const QString &TStrings::Strings(int AIndex) const
{
    CheckIndex(AIndex, Count() - 1);
    return FItems.at(AIndex).Text;
}

qintptr TStrings::Objects(int AIndex) const
{
    CheckIndex(AIndex, Count() - 1);
    return FItems.at(AIndex).Object;
}

void TStrings::SetObjects(int AIndex, qintptr AObject)
{
    CheckIndex(AIndex, Count() - 1);
    FItems[AIndex].Object = AObject;
}

int TStrings::AddObject(const QString &AText, qintptr AObject)
{
    FItems.append(TItem{AText, AObject});
    return Count() - 1;
}

void TStrings::InsertObject(int AIndex, const QString &AText, qintptr AObject)
{
    CheckIndex(AIndex, Count());
    FItems.insert(AIndex, TItem{AText, AObject});
}

void TStrings::Delete(int AIndex)
{
    CheckIndex(AIndex, Count() - 1);
    FItems.removeAt(AIndex);
}

// A linear scan that returns the first match, so with duplicate texts the later entries are never
// found.
int TStrings::IndexOf(const QString &AText) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems.at(i).Text == AText)
            return i;
    return -1;
}

QStringList TStrings::ToStringList() const
{
    QStringList out;
    out.reserve(FItems.size());
    for (const TItem &item : FItems)
        out << item.Text;
    return out;
}
