/*
 * Each test gets a new TestDatabase, created and filled in SetUp before the body runs and released
 * with the fixture object. Tests reach it two ways: conn() gives a Dataset the connection name,
 * while db runs statements directly, so what a dataset did can be checked against the tables
 * themselves. Counts and values in the tests rest on the rows inserted here.
 */
#pragma once

#include "app/data/connection.h"
#include "app/data/dataset.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>
#include <memory>

// A fresh database with two small tables: documentos (header) and renglones (lines).
class DataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<wexa::test::TestDatabase>();
        db->exec(QStringLiteral(
            "create table dbo.documentos (dockey bigint primary key, numero varchar(20) collate ci not null,"
            " fecha timestamp(3), cliente varchar(40) collate ci, clave char(5) collate ci,"
            " importe numeric(18,2), activo boolean default true, notas text collate ci,"
            " alta timestamp(3) default localtimestamp(3))"));
        db->exec(QStringLiteral(
            "create table dbo.renglones (renglonkey bigint primary key, doclink bigint not null,"
            " descripcion varchar(60) collate ci, cantidad numeric(18,6), precio numeric(18,4))"));
        // activo and alta are left to their defaults. The apostrophe in one cliente serves the
        // search test, and the null notas of dockey 1 the field test.
        db->exec(QStringLiteral(
            "insert into dbo.documentos (dockey, numero, fecha, cliente, clave, importe, notas) values"
            " (1, 'A-001', '2024-01-05 10:00', 'Aceros del Norte', 'AC', 1500.50, null),"
            " (2, 'A-002', '2024-01-20 12:30', 'O''Brien 100%', 'OB', 20.00, 'nota'),"
            " (3, 'B-001', '2024-02-01 08:15', 'Baterias SA', 'BA', null, null)"));
        db->exec(QStringLiteral(
            "insert into dbo.renglones values (10, 1, 'Lamina', 2, 100), (11, 1, 'Tornillo', 100, 0.5),"
            " (20, 2, 'Pintura', 3, 6.6667)"));
    }

    QString conn() const { return db->connectionName(); }

    std::unique_ptr<wexa::test::TestDatabase> db;
};
