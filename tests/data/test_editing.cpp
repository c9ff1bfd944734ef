// Editing through a dataset: event order, writing in one transaction, master-detail.
#include "app/data/dataset.h"
#include "app/data/datasource.h"
#include "app/data/error.h"
#include "tests/data/fixture.h"

#include <QSqlQuery>

using wexa::Dataset;
using wexa::DatasetState;
using wexa::UpdateKind;

namespace {

// Logs the events of ds in firing order. The handlers hold log by reference and stay on ds, so log
// must outlive the last event that ds fires.
void record(Dataset &ds, QStringList &log)
{
    // name is captured by value because the outer lambda's parameter is gone by the time the event
    // fires; the literal it points to lives on.
    auto on = [&log](const char *name) { return [&log, name](Dataset &) { log << QString::fromLatin1(name); }; };
    ds.beforeInsert.add(on("beforeInsert"));
    ds.afterInsert.add(on("afterInsert"));
    ds.onNewRecord.add(on("onNewRecord"));
    ds.beforeEdit.add(on("beforeEdit"));
    ds.afterEdit.add(on("afterEdit"));
    ds.beforePost.add(on("beforePost"));
    ds.afterPost.add(on("afterPost"));
    ds.beforeCancel.add(on("beforeCancel"));
    ds.afterCancel.add(on("afterCancel"));
    ds.beforeDelete.add(on("beforeDelete"));
    ds.afterDelete.add(on("afterDelete"));
    ds.beforeScroll.add(on("beforeScroll"));
    ds.afterScroll.add(on("afterScroll"));
    // The kind is logged as its number: the first test below sees 0 for an insert and 2 for a
    // delete.
    ds.beforeApply.add([&log](Dataset &, UpdateKind k) { log << QStringLiteral("beforeApply:%1").arg(int(k)); });
    ds.afterApply.add([&log](Dataset &, UpdateKind k) { log << QStringLiteral("afterApply:%1").arg(int(k)); });
}

} // namespace

// Gives each test a dataset over documentos, configured but still closed, so that a test can add
// its handlers before or after opening.
class EditTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        docs.setConnectionName(conn());
        // The order by matters: tests step with next() and expect dockey 1, 2, 3 in turn.
        docs.setSql(QStringLiteral("select dockey, numero, cliente, importe, alta from documentos order by dockey"));
        docs.setUpdateTable(QStringLiteral("documentos"), QStringLiteral("dockey"));
    }
    Dataset docs;
};

TEST_F(EditTest, EventOrderOfInsertPostCancelAndDelete)
{
    docs.open();
    QStringList log;
    record(docs, log);

    docs.insert();
    EXPECT_EQ(docs.state(), DatasetState::Insert);
    // An insert leaves the current record, so the scroll events are nested between beforeInsert
    // and the end of the sequence, and onNewRecord runs before afterInsert.
    EXPECT_EQ(log, (QStringList{"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}));
    log.clear();
    docs.field(QStringLiteral("dockey")).setValue(4);
    docs.field(QStringLiteral("numero")).setValue(QStringLiteral("C-001"));
    docs.post();
    // The write happens inside post: the apply pair sits between beforePost and afterPost. No
    // scroll is reported, as the record stays current.
    EXPECT_EQ(log, (QStringList{"beforePost", "beforeApply:0", "afterApply:0", "afterPost"}));
    EXPECT_EQ(docs.state(), DatasetState::Browse);
    log.clear();

    docs.edit();
    docs.field(QStringLiteral("cliente")).setValue(QStringLiteral("Nuevo"));
    docs.cancel();
    EXPECT_EQ(log, (QStringList{"beforeEdit", "afterEdit", "beforeCancel", "afterCancel"}));
    // cliente was left unset when row 4 was inserted, so cancelling brings back an empty text.
    EXPECT_EQ(docs.field(QStringLiteral("cliente")).asString(), QString());
    log.clear();

    docs.insert();
    docs.cancel();
    // Dropping the new row adds no scroll events, although the current record changes back.
    EXPECT_EQ(log, (QStringList{"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll",
                                "beforeCancel", "afterCancel"}));
    log.clear();

    // ASSERT, because remove() deletes whatever row is current; going on after a failed locate
    // would delete the wrong one.
    ASSERT_TRUE(docs.locate(QStringLiteral("dockey"), 4));
    // locate itself moves the record and so may log scroll events, which do not belong to the
    // delete.
    log.clear();
    docs.remove();
    EXPECT_EQ(log, (QStringList{"beforeDelete", "beforeScroll", "beforeApply:2", "afterApply:2", "afterDelete",
                                "afterScroll"}));
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from documentos")).toInt(), 3);
    EXPECT_EQ(docs.recordCount(), 3);
}

TEST_F(EditTest, InsertAndModifyWriteAtOnceTrimmedWithDefaults)
{
    docs.open();
    docs.append();
    docs.field(QStringLiteral("dockey")).setValue(QStringLiteral("7"));   // text is read into the field's type
    docs.field(QStringLiteral("numero")).setValue(QStringLiteral("D-7   "));
    docs.post();
    // With three rows already there the appended one is the fourth, so recNo counts from zero.
    EXPECT_EQ(docs.recNo(), 3);
    // The bar marks the end of the text, so blanks left behind it would show up in the comparison.
    EXPECT_EQ(db->scalar(QStringLiteral("select numero || '|' from documentos where dockey = 7")).toString(),
              QStringLiteral("D-7|"));
    // The row as the table holds it came back: the default of alta is there.
    EXPECT_FALSE(docs.field(QStringLiteral("alta")).isNull());
    EXPECT_EQ(docs.field(QStringLiteral("numero")).asString(), QStringLiteral("D-7"));

    docs.edit();
    docs.field(QStringLiteral("importe")).setValue(10.25);
    // oldValue is what the record held before this edit. importe was not given at the insert, so
    // it is still null although the new value is set.
    EXPECT_TRUE(docs.field(QStringLiteral("importe")).oldValue().isNull());
    docs.post();
    // Cast to text in the database, so the stored digits are compared without passing through a
    // double.
    EXPECT_EQ(db->scalar(QStringLiteral("select importe::text from documentos where dockey = 7")).toString(),
              QStringLiteral("10.25"));
}

TEST_F(EditTest, FailingStepLeavesDatabaseAsBeforeAndRowInEdit)
{
    docs.open();
    ASSERT_TRUE(docs.locate(QStringLiteral("dockey"), 2));
    // The screen's own step runs first, in the same transaction as the record's update.
    wexa::Subscription step = docs.beforeApply.subscribe([](Dataset &d, UpdateKind) {
        // The query has to use the dataset's own connection: on another one it would be outside
        // the transaction and survive the rollback checked below.
        QSqlQuery q(d.database());
        q.exec(QStringLiteral("update renglones set descripcion = 'cambiado' where doclink = 2"));
    });
    docs.edit();
    docs.field(QStringLiteral("numero")).setValue(QStringLiteral("A-001"));   // unique? not yet: make it fail
    // Typed, so large an amount is refused at once; set by the screen, numeric(18,2) overflows.
    EXPECT_THROW(docs.field(QStringLiteral("importe")).setValue(QStringLiteral("1e30")), wexa::Error);
    // A ready Decimal passes setValue where the same amount as text did not, so the failure comes
    // from the database during post: numeric(18,2) has room for 16 integer digits and 1e30 has 31.
    docs.field(QStringLiteral("importe")).setValue(QVariant::fromValue(wexa::Decimal::fromString(u"1e30")));
    EXPECT_THROW(docs.post(), wexa::Error);
    // The failed post leaves the typed values in place, so the user can correct them and post
    // again.
    EXPECT_EQ(docs.state(), DatasetState::Edit);
    EXPECT_EQ(docs.field(QStringLiteral("numero")).asString(), QStringLiteral("A-001"));
    // The step's own update had succeeded before the record's failed; the old text shows that both
    // were undone together.
    EXPECT_EQ(db->scalar(QStringLiteral("select descripcion from renglones where renglonkey = 20")).toString(),
              QStringLiteral("Pintura"));
    EXPECT_EQ(db->scalar(QStringLiteral("select numero from documentos where dockey = 2")).toString(),
              QStringLiteral("A-002"));

    // A failing step itself rolls back too; fixed, the same edit goes through.
    step = docs.beforeApply.subscribe([](Dataset &, UpdateKind) { throw wexa::Error(QStringLiteral("paso fallido")); });
    // A valid amount now, so that the throwing step is the sole reason left for post to fail.
    docs.field(QStringLiteral("importe")).setValue(5);
    EXPECT_THROW(docs.post(), wexa::Error);
    EXPECT_EQ(docs.state(), DatasetState::Edit);
    // Ends the step's subscription; the post that follows runs without it and writes the edit kept
    // since the first attempt.
    step.reset();
    docs.post();
    EXPECT_EQ(db->scalar(QStringLiteral("select numero from documentos where dockey = 2")).toString(),
              QStringLiteral("A-001"));

    // A failed delete keeps the row.
    db->exec(QStringLiteral("create function dbo.no_borrar() returns trigger language plpgsql as"
                            " $$ begin raise exception 'No se puede borrar'; end $$"));
    db->exec(QStringLiteral("create trigger t before delete on documentos for each row execute function dbo.no_borrar()"));
    const int before = docs.recordCount();
    // Caught by hand instead of with EXPECT_THROW because the message is checked too: mensaje()
    // gives the trigger's text alone.
    try {
        docs.remove();
        FAIL();
    } catch (const wexa::Error &e) {
        EXPECT_EQ(e.mensaje(), QStringLiteral("No se puede borrar"));
    }
    EXPECT_EQ(docs.recordCount(), before);
    EXPECT_EQ(docs.field(QStringLiteral("dockey")).asInt(), 2);
}

TEST_F(EditTest, AbortInBeforePostKeepsTheRecordOpen)
{
    docs.open();
    // Abort refuses the post before anything is written, and it reaches the caller of post() as an
    // exception of its own type.
    docs.beforePost.add([](Dataset &d) {
        if (d.field(QStringLiteral("numero")).asString().isEmpty())
            throw wexa::Abort();
    });
    docs.insert();
    // numero stays empty on purpose; that is what the handler refuses.
    docs.field(QStringLiteral("dockey")).setValue(8);
    EXPECT_THROW(docs.post(), wexa::Abort);
    EXPECT_EQ(docs.state(), DatasetState::Insert);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from documentos")).toInt(), 3);
}

TEST_F(EditTest, GivenUpdateStatementsUseNewAndOldValues)
{
    Dataset r;
    r.setConnectionName(conn());
    r.setSql(QStringLiteral("select renglonkey, doclink, descripcion from renglones order by renglonkey"));
    // Statements go in the order insert, update, delete. A plain parameter takes the field's new
    // value, one starting with old_ the value from before the edit.
    r.setUpdateStatements({QStringLiteral("insert into renglones (renglonkey, doclink, descripcion)"
                                          " values (:renglonkey, :doclink, :descripcion)"),
                           QStringLiteral("update renglones set renglonkey = :renglonkey, descripcion = :descripcion"
                                          " where renglonkey = :old_renglonkey"),
                           QStringLiteral("delete from renglones where renglonkey = :old_renglonkey"),
                           {}});
    r.open();
    r.edit();
    // Changes the key itself, from 10 to 12. The update finds its row through :old_renglonkey;
    // with the new value in the where clause it would match nothing.
    r.field(QStringLiteral("renglonkey")).setValue(12);
    r.field(QStringLiteral("descripcion")).setValue(QStringLiteral("Lámina  "));
    r.post();
    EXPECT_EQ(db->scalar(QStringLiteral("select descripcion || '|' from renglones where renglonkey = 12")).toString(),
              QStringLiteral("Lámina|"));
    // No row is left under the old key, so the line was changed in place rather than added a
    // second time.
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from renglones where renglonkey = 10")).toInt(), 0);

    // A row changed meanwhile by someone else is not silently lost.
    db->exec(QStringLiteral("delete from renglones where renglonkey = 11"));
    r.next();
    r.edit();
    r.field(QStringLiteral("descripcion")).setValue(QStringLiteral("x"));
    // The update runs without an SQL error but touches no row, and post must report that as a
    // failure.
    EXPECT_THROW(r.post(), wexa::Error);
    r.cancel();

    // Without statements the dataset is read-only.
    Dataset ro;
    ro.setConnectionName(conn());
    ro.setSql(QStringLiteral("select * from renglones"));
    ro.open();
    EXPECT_THROW(ro.edit(), wexa::Error);
}

TEST_F(EditTest, DetailReopensWithTheMastersCurrentValues)
{
    docs.open();
    // Declared before the detail datasets that point to it, so it is destroyed after them.
    wexa::DataSource src(&docs);
    Dataset lines;
    lines.setConnectionName(conn());
    // No pairs are given for this detail, so :dockey is filled from the master field of the same
    // name.
    lines.setSql(QStringLiteral("select * from renglones where doclink = :dockey order by renglonkey"));
    lines.setUpdateTable(QStringLiteral("renglones"));
    // Counts the reopenings, which tells a detail that was reread from one that merely shows the
    // same rows.
    int opens = 0;
    lines.afterOpen.add([&](Dataset &) { ++opens; });
    lines.setMasterSource(&src);
    lines.open();
    EXPECT_EQ(lines.recordCount(), 2);
    docs.next();
    EXPECT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(lines.field(QStringLiteral("descripcion")).asString(), QStringLiteral("Pintura"));
    docs.next();
    EXPECT_TRUE(lines.isEmpty());
    const int opensBefore = opens;
    docs.next();   // at the end: the same record, no reopen
    EXPECT_EQ(opens, opensBefore);

    // A new master has no lines; once posted with its key the detail follows it.
    docs.insert();
    // The new master has no dockey yet, and a comparison with null matches no line.
    EXPECT_TRUE(lines.isEmpty());
    docs.field(QStringLiteral("dockey")).setValue(5);
    docs.field(QStringLiteral("numero")).setValue(QStringLiteral("E-1"));
    docs.post();
    lines.insert();
    lines.field(QStringLiteral("renglonkey")).setValue(50);
    // The link to the master is set by hand here, from the key just posted.
    lines.field(QStringLiteral("doclink")).setValue(docs.field(QStringLiteral("dockey")).value());
    lines.post();
    docs.first();
    ASSERT_TRUE(docs.locate(QStringLiteral("dockey"), 5));
    EXPECT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(lines.field(QStringLiteral("renglonkey")).asInt(), 50);

    // Explicit pairs, and closing the master closes the detail.
    Dataset other;
    other.setConnectionName(conn());
    other.setSql(QStringLiteral("select * from renglones where doclink = :doc"));
    // Parameter on the left, master field on the right; needed because the master has no field
    // called doc.
    other.setMasterSource(&src, QStringLiteral("doc=dockey"));
    docs.first();
    other.open();
    EXPECT_EQ(other.recordCount(), 2);
    // Both details follow the one source, so a single close has to reach them both.
    docs.close();
    EXPECT_FALSE(lines.isActive());
    EXPECT_FALSE(other.isActive());
}

TEST_F(EditTest, BookmarksLocateFilterAndOrder)
{
    docs.open();
    docs.next();
    const wexa::Bookmark b = docs.bookmark();
    docs.first();
    EXPECT_TRUE(docs.gotoBookmark(b));
    EXPECT_EQ(docs.field(QStringLiteral("dockey")).asInt(), 2);

    // Finds the row although the case differs and the text is just the beginning of the value;
    // without the two options, the same search fails below.
    EXPECT_TRUE(docs.locate(QStringLiteral("cliente"), QStringLiteral("baterias"),
                            Dataset::CaseInsensitive | Dataset::PartialKey));
    EXPECT_EQ(docs.field(QStringLiteral("dockey")).asInt(), 3);
    EXPECT_FALSE(docs.locate(QStringLiteral("cliente"), QStringLiteral("baterias")));
    EXPECT_EQ(docs.field(QStringLiteral("dockey")).asInt(), 3);   // a failed locate does not move
    // Several fields are separated by semicolons, with the values listed in the same order.
    EXPECT_TRUE(docs.locate(QStringLiteral("numero;dockey"), QVariantList{QStringLiteral("A-002"), 2}));
    // lookup reads from another row without moving: the record found just above is still current
    // when the filter is switched on.
    EXPECT_EQ(docs.lookup(QStringLiteral("dockey"), {1}, QStringLiteral("numero")).toString(), QStringLiteral("A-001"));

    // Keeps A-001 and A-002 and hides B-001. The predicate reads the tested row through the
    // dataset's own fields.
    docs.setFilter([](Dataset &d) { return d.field(QStringLiteral("numero")).asString().startsWith(QLatin1Char('A')); });
    docs.setFiltered(true);
    EXPECT_EQ(docs.recordCount(), 2);
    EXPECT_EQ(docs.field(QStringLiteral("dockey")).asInt(), 2);   // stays on its record
    docs.setFiltered(false);
    EXPECT_EQ(docs.recordCount(), 3);

    docs.sortBy(QStringLiteral("cliente desc"));
    QStringList order;
    for (docs.first(); !docs.eof(); docs.next())
        order << docs.field(QStringLiteral("numero")).asString();
    EXPECT_EQ(order, (QStringList{"A-002", "B-001", "A-001"}));
    // The bookmark was taken before filtering and sorting and still leads to its record, so it
    // cannot be a plain row position.
    EXPECT_TRUE(docs.bookmarkValid(b));
    EXPECT_TRUE(docs.gotoBookmark(b));
    EXPECT_EQ(docs.field(QStringLiteral("dockey")).asInt(), 2);

    // Refresh rereads and comes back to the same record by its key.
    db->exec(QStringLiteral("update documentos set cliente = 'Zeta' where dockey = 2"));
    docs.sortBy(QString());
    docs.refresh();
    EXPECT_EQ(docs.field(QStringLiteral("dockey")).asInt(), 2);
    EXPECT_EQ(docs.field(QStringLiteral("cliente")).asString(), QStringLiteral("Zeta"));
}

TEST_F(EditTest, CalculatedAndLookupFields)
{
    Dataset lines;
    lines.setConnectionName(conn());
    lines.setSql(QStringLiteral("select * from renglones order by renglonkey"));
    // The lookup field reads its values from docs, so docs is open before lines needs them.
    docs.open();
    lines.addCalculatedField(QStringLiteral("total"), wexa::FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.00"));
    // The doclink of a line is searched as dockey in docs, and numero of the row found becomes the
    // value.
    lines.addLookupField(QStringLiteral("numero"), wexa::FieldType::String, QStringLiteral("doclink"), &docs,
                         QStringLiteral("dockey"), QStringLiteral("numero"));
    int calcs = 0;
    // Fills total for the row being calculated; the counter shows how often that happens.
    lines.onCalcFields.add([&](Dataset &d) {
        ++calcs;
        d.field(QStringLiteral("total")).setValue(d.field(QStringLiteral("cantidad")).asFloat()
                                                  * d.field(QStringLiteral("precio")).asFloat());
    });
    lines.open();
    EXPECT_EQ(lines.field(QStringLiteral("total")).displayText(), QStringLiteral("200.00"));
    EXPECT_EQ(lines.field(QStringLiteral("numero")).asString(), QStringLiteral("A-001"));
    // valueAt reads the third row, counted from zero, while the first stays current, so calculated
    // values must be worked out for rows other than the current one too.
    EXPECT_DOUBLE_EQ(lines.valueAt(2, lines.field(QStringLiteral("total")).index()).toDouble(), 3 * 6.6667);
    EXPECT_EQ(lines.valueAt(2, lines.field(QStringLiteral("numero")).index()).toString(), QStringLiteral("A-002"));
    const int once = calcs;
    lines.field(QStringLiteral("total")).value();
    EXPECT_EQ(calcs, once);   // calculated once per record
    // A calculated field takes values inside onCalcFields; set from outside, it refuses.
    EXPECT_THROW(lines.field(QStringLiteral("total")).setValue(1), wexa::Error);
}

TEST_F(EditTest, EveryListenerOfAnEventRunsUntilItsSubscriptionEnds)
{
    docs.open();
    QStringList log;
    // The screen's own handler and a listener of its own lifetime: neither replaces the other.
    docs.afterScroll.add([&](Dataset &) { log << QStringLiteral("pantalla"); });
    {
        wexa::Subscription grid = docs.afterScroll.subscribe([&](Dataset &) { log << QStringLiteral("grid"); });
        docs.next();
        // Handlers run in the order they were added.
        EXPECT_EQ(log, (QStringList{"pantalla", "grid"}));
    }
    log.clear();
    docs.next();
    EXPECT_EQ(log, QStringList{"pantalla"});   // the grid went, its handler with it

    // A "before" handler that refuses stops the handlers after it and the post itself.
    docs.beforePost.add([](Dataset &) { throw wexa::Abort(); });
    bool later = false;
    // Added after the refusing handler, so it would set the flag if the exception did not end the
    // round.
    docs.beforePost.add([&](Dataset &) { later = true; });
    docs.edit();
    docs.field(QStringLiteral("cliente")).setValue(QStringLiteral("Otro"));
    EXPECT_THROW(docs.post(), wexa::Abort);
    EXPECT_FALSE(later);
    EXPECT_EQ(docs.state(), DatasetState::Edit);
    // The refused post left the record in edit; cancelling lets the moves below start from
    // browsing.
    docs.cancel();

    // A handler added while the event runs waits for the next time.
    wexa::Subscription added;
    // Declared before adder, as is added, so that both still exist when adder's subscription ends.
    int runs = 0;
    wexa::Subscription adder = docs.afterScroll.subscribe([&](Dataset &d) {
        // Without this check every further scroll would subscribe again and replace the handler
        // being counted.
        if (!added.isActive())
            added = d.afterScroll.subscribe([&](Dataset &) { ++runs; });
    });
    // This scroll adds the counting handler but does not yet run it, so runs stays 0; the next()
    // below brings it to 1.
    docs.first();
    EXPECT_EQ(runs, 0);
    docs.next();
    EXPECT_EQ(runs, 1);
}
