#pragma once

#include "app/data/connection.h"

#include <QSqlDatabase>
#include <QStringList>

namespace wexa::schema {

// Order in which the subsystems' folders of db/ are applied within each phase.
QStringList designFolders();
// Phases of the design, applied one after the other across all folders.
QStringList designPhases();
// Resource paths of the design's SQL files in the order they are applied.
QStringList designFiles();
// Resource paths of the demo company's SQL files, in order.
QStringList demoFiles();

// Applies the whole design (and the demo company when asked) on an open connection in one
// transaction: a failure leaves the database as it was. Re-running changes nothing.
void installDesign(QSqlDatabase db, bool demo);

struct InstallOptions {
    bool demo = false;
    bool recreate = false;   // drop an existing database of that name first
};

// Creates (when missing) the company database `name` on the server of `server` and installs
// the design in it. Returns true when the database was created by this call.
bool installCompanyDatabase(const ConnectionParams &server, const QString &name,
                            const InstallOptions &options);

} // namespace wexa::schema
