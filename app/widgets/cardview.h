#pragma once

#include "app/data/datasetmodel.h"

#include <QListView>

namespace wexa {

// The records of a dataset as cards: each card lists the columns' captions and values.
// It shares the grid's model (columns, formats, reading in blocks) and its cursor.
class CardView : public QListView {
    Q_OBJECT
public:
    explicit CardView(QWidget *parent = nullptr);
    void setDataSource(DataSource *source);
    DatasetModel *datasetModel() { return &model_; }
    void setColumns(const QList<ModelColumn> &columns) { model_.setColumns(columns); }
    void setCardWidth(int w);
    int cardWidth() const { return cardWidth_; }
    // The lines of one card as the view paints them ("caption: value").
    QStringList cardLines(int row) const;

private:
    Subscription current_;
    void sync();
    DatasetModel model_;
    int cardWidth_ = 260;
    bool syncing_ = false;
};

} // namespace wexa
