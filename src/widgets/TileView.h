#pragma once

#include "platform/data/DataSet.h"

#include <QListView>
#include <QWidget>

class QLineEdit;
class QSortFilterProxyModel;
class TDataLink;

// Records of a data source as tiles, one under the other: each shows a text
// field in bold, a description field below it and a Boolean field as a check
// box (read only). Tiles are sorted by the text field, ascending. A find box
// above them, always shown, filters the tiles as one types to those whose
// text field contains what was typed (letter case ignored); the first
// remaining tile becomes current when the current one is filtered out. The
// current tile and the dataset's current record follow each other. Nothing
// is edited, inserted or deleted here. In the accessibility tree the tiles
// list holds one item per tile, named by its text field and described by
// its description field, checked as its check box; no other field of the
// records is listed.
class TDBTileView : public QWidget
{
    Q_OBJECT
public:
    explicit TDBTileView(QWidget *AParent = nullptr);

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *AValue);
    TDataSet *DataSet() const;
    void SetFields(const QString &AKeyField, const QString &ATextField, const QString &ADescriptionField,
                   const QString &ACheckField);
    const QString &TextField() const { return FTextField; }
    const QString &DescriptionField() const { return FDescriptionField; }
    const QString &CheckField() const { return FCheckField; }

    QLineEdit *FindBox() const { return FFind; }
    QListView *Tiles() const { return FTiles; }
    QSortFilterProxyModel *Proxy() const { return FProxy; }
    int Columna(const QString &AFieldName) const;
    // Sets the find text as typing does.
    void Buscar(const QString &AText);
    // What the tile shown at ARow (sorted, filtered order) shows: the text
    // field, the description field, the check box. These are also all that
    // the accessibility tree gives of a tile.
    QString TileText(int ARow) const;
    QString TileDescription(int ARow) const;
    bool TileChecked(int ARow) const;
    // Makes the tile shown at ARow current, as a click on it does.
    void ElegirTile(int ARow);

private:
    QVariant TileValue(int ARow, const QString &AField, int ARole) const;
    void DataSetChanged();
    void Reenlazar();
    void Sincronizar();
    void TileElegido(const QModelIndex &ACurrent);

    TDataLink *FLink;
    QString FKeyField;
    QString FTextField;
    QString FDescriptionField;
    QString FCheckField;
    QLineEdit *FFind;
    QListView *FTiles;
    QSortFilterProxyModel *FProxy;
    bool FSincronizando = false;
};
