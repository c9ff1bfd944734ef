// The pivot grid over a real query, driven as a user drives it: fields dragged between the
// areas, groups opened and closed from their captions, a field's values filtered in its
// dialog, "Expandir Todo", and the query run again.
#include "app/data/datasource.h"
#include "app/widgets/pivotgrid.h"
#include "tests/data/fixture.h"
#include "tests/support/printers.h"
#include "tests/support/espera.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>

using wexa::PivotArea;
using wexa::PivotFieldButton;
using wexa::PivotGrid;

namespace {

using Lines = std::vector<std::string>;

class PivotGridTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        db->exec(QStringLiteral(
            "create table dbo.ventas (aduana varchar(5) collate ci, cliente varchar(20) collate ci, mes int,"
            " importe numeric(18,2));"
            "insert into dbo.ventas values ('TIJ', 'Acme', 1, 1234.50), ('TIJ', 'Bolt', 2, 10), ('MXL', 'Acme', 1, 5.25),"
            " ('MXL', null, 2, 1)"));
        ventas.setConnectionName(conn());
        ventas.setSql(QStringLiteral("select aduana, cliente, mes, importe from ventas"));
        grid.cube().declareField({QStringLiteral("aduana"), PivotArea::Row});
        grid.cube().declareField({QStringLiteral("mes"), PivotArea::Column});
        grid.cube().declareField({QStringLiteral("importe"), PivotArea::Data});
        grid.setDataSource(&source);
        grid.resize(900, 500);
        grid.show();
        ventas.open();
        settle();
    }

    void settle() { QCoreApplication::processEvents(); }

    // The body as text, a line per row, cells joined by "|".
    Lines body() const
    {
        Lines out;
        const QAbstractItemModel *m = grid.bodyView()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList line;
            for (int c = 0; c < m->columnCount(); ++c)
                line << m->index(r, c).data().toString();
            out.push_back(line.join(QLatin1Char('|')).toStdString());
        }
        return out;
    }

    QStringList headerLine(int line) const
    {
        QStringList out;
        const QAbstractItemModel *m = grid.headerView()->model();
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->index(line, c).data().toString();
        return out;
    }

    PivotFieldButton *button(const QString &field) const
    {
        return grid.findChild<PivotFieldButton *>(QStringLiteral("campo_") + field);
    }

    // A field's button dropped on an area, at the area's right end.
    void drop(const QString &field, PivotArea area)
    {
        QWidget *bar = grid.areaBar(area);
        std::unique_ptr<QMimeData> mime(button(field)->mimeData());
        const QPoint at(bar->width() - 2, bar->height() / 2);
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &dropped);
        settle();
    }

    void click(QTableView *view, int row, int column)
    {
        const QRect r = view->visualRect(view->model()->index(row, column));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        settle();
    }

    wexa::Dataset ventas;
    wexa::DataSource source{&ventas};
    PivotGrid grid;
};

TEST_F(PivotGridTest, AreasGroupsFiltersAndARunAgain)
{
    QAbstractItemModelTester bodyTester(grid.bodyView()->model());
    QAbstractItemModelTester headerTester(grid.headerView()->model());
    EXPECT_EQ(headerLine(0), (QStringList{"aduana", "1", "2", "Total general"}));
    EXPECT_EQ(body(), (Lines{"MXL|5.25|1.00|6.25", "TIJ|1,234.50|10.00|1,244.50", "Total general|1,239.75|11.00|1,250.75"}));

    // The customer, dragged from the filter area to the rows, groups inside the offices.
    ASSERT_TRUE(grid.areaBar(PivotArea::Filter)->buttons().contains(button("cliente")));
    drop(QStringLiteral("cliente"), PivotArea::Row);
    EXPECT_EQ(grid.cube().fieldsIn(PivotArea::Row), (QStringList{"aduana", "cliente"}));
    EXPECT_EQ(body(), (Lines{"− MXL|||1.00|1.00", "|Acme|5.25||5.25", "MXL Total||5.25|1.00|6.25",
                             "− TIJ|Acme|1,234.50||1,234.50", "|Bolt||10.00|10.00", "TIJ Total||1,234.50|10.00|1,244.50",
                             "Total general||1,239.75|11.00|1,250.75"}));

    // A click on an office's caption closes its group, another opens it again.
    click(grid.bodyView(), 0, 0);
    EXPECT_EQ(body().front(), "+ MXL||5.25|1.00|6.25");
    EXPECT_EQ(body().size(), 5);
    click(grid.bodyView(), 0, 0);
    EXPECT_EQ(body().size(), 7);

    // Closing every office at once, then "Expandir Todo".
    grid.cube().setFieldExpanded(QStringLiteral("aduana"), false);
    settle();
    EXPECT_EQ(body().size(), 3);
    grid.expandAll();
    settle();
    EXPECT_EQ(body().size(), 7);

    // The month's filter, through its button's dialog: month 2 left out.
    QTimer::singleShot(0, &grid, [&] {
        auto *dialog = grid.findChild<QDialog *>(QStringLiteral("filtroCubo"));
        ASSERT_TRUE(dialog);
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("valores"));
        ASSERT_EQ(list->count(), 2);
        list->item(1)->setCheckState(Qt::Unchecked);
        dialog->accept();
    });
    QTest::mouseClick(button("mes"), Qt::LeftButton);
    settle();
    EXPECT_EQ(headerLine(0), (QStringList{"aduana", "cliente", "1", "Total general"}));
    EXPECT_TRUE(button("mes")->text().endsWith(" *"));

    // The data moved back to the filter area by dragging its button there.
    drop(QStringLiteral("importe"), PivotArea::Filter);
    EXPECT_TRUE(grid.cube().fieldsIn(PivotArea::Data).isEmpty());
    drop(QStringLiteral("importe"), PivotArea::Data);

    // The query run again with a new row: the arrangement and the filter stay.
    db->exec(QStringLiteral("insert into dbo.ventas values ('ENS', 'Zeta', 1, 3), ('ENS', 'Zeta', 2, 99)"));
    ventas.close();
    ventas.open();
    settle();
    EXPECT_EQ(grid.cube().fieldsIn(PivotArea::Row), (QStringList{"aduana", "cliente"}));
    EXPECT_EQ(body().front(), "− ENS|Zeta|3.00|3.00");
    EXPECT_EQ(body().back(), "Total general||1,242.75|1,242.75");

    // A closed query leaves the grid empty.
    ventas.close();
    settle();
    EXPECT_EQ(body(), (Lines{"Total general|"}));
}

// A caption too long for its cell shows whole when the pointer rests on it; one shown whole,
// no tip.
TEST_F(PivotGridTest, ACaptionCutShortShowsWholeOnHover)
{
    const QString largo = QStringLiteral("MAZO DE CABLES CON CONECTORES PARA EL TABLERO DE CONTROL");
    db->exec(QStringLiteral("update dbo.ventas set aduana = 'X' where aduana = 'TIJ'"));
    db->exec(QStringLiteral("alter table dbo.ventas alter column aduana type varchar(80)"));
    db->exec(QStringLiteral("update dbo.ventas set aduana = '%1' where aduana = 'X'").arg(largo));
    ventas.close();
    ventas.open();
    settle();
    QTableView *v = grid.bodyView();
    const auto tip = [&](int row) {
        const QPoint p = v->visualRect(v->model()->index(row, 0)).center();
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, wexa::test::kAtascado));
        QHelpEvent he(QEvent::ToolTip, p, v->viewport()->mapToGlobal(p));
        QApplication::sendEvent(v->viewport(), &he);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    int corto = -1, cortado = -1;
    for (int r = 0; r < v->model()->rowCount(); ++r) {
        const QString t = v->model()->index(r, 0).data().toString();
        if (t == largo)
            cortado = r;
        else if (t == QStringLiteral("MXL"))
            corto = r;
    }
    ASSERT_GE(cortado, 0);
    ASSERT_GE(corto, 0);
    ASSERT_LT(v->columnWidth(0), v->fontMetrics().horizontalAdvance(largo));
    EXPECT_EQ(tip(cortado), largo);
    EXPECT_EQ(tip(corto), QString());
    QToolTip::hideText();
}

} // namespace
