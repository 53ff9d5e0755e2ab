#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The platform's string list: ordered texts, each with an associated
// pointer-sized value (0 unless given). Indexes are 0-based; an index out of
// range raises EListError ("List index out of bounds (%d)").
class TStrings
{
public:
    int Count() const { return int(FItems.size()); }
    const QString &Strings(int AIndex) const;
    qintptr Objects(int AIndex) const;
    void SetObjects(int AIndex, qintptr AObject);

    int Add(const QString &AText) { return AddObject(AText, 0); }
    int AddObject(const QString &AText, qintptr AObject);
    void Insert(int AIndex, const QString &AText) { InsertObject(AIndex, AText, 0); }
    void InsertObject(int AIndex, const QString &AText, qintptr AObject);
    void Delete(int AIndex);
    void Clear() { FItems.clear(); }
    // 0-based position of the first equal text (case-sensitive), -1 when absent.
    int IndexOf(const QString &AText) const;
    QStringList ToStringList() const;

private:
    struct TItem
    {
        QString Text;
        qintptr Object = 0;
    };
    void CheckIndex(int AIndex, int AUpper) const;
    QList<TItem> FItems;
};

using TStringList = TStrings;
